#include "mojuwizardhost.h"

#include "camerawgtbox.h"
#include "camerawgtdatawidget.h"
#include "mojuwizard.h"
#include "systemparam.h"

MoJuWizardHost::MoJuWizardHost(MoJuWizard &window)
    : main(window)
{
    registerMainWindow(this);
    setWidgetHost(this);
}

MoJuWizardHost::~MoJuWizardHost()
{
    if (registeredMainWindow() == this)
        registerMainWindow(nullptr);
    if (widgetHost() == this)
        setWidgetHost(nullptr);
}

QWidget *MoJuWizardHost::window()
{
    return &main;
}

QTimer *MoJuWizardHost::logoutTimer()
{
    return main.pTimerLogout;
}

QTimer *MoJuWizardHost::screenOffTimer()
{
    return main.pTimerLCD;
}

std::optional<MainWindowLink::IdleTimes> MoJuWizardHost::idleTimes() const
{
    if (!gpSystemParam)
        return std::nullopt;
    return IdleTimes{gpSystemParam->autoLogoutTime, gpSystemParam->screenOffTime};
}

int MoJuWizardHost::screenOff() const
{
    return main.screenOff;
}

void MoJuWizardHost::setScreenOff(int off)
{
    main.screenOff = off;
}

QList<QWidget *> MoJuWizardHost::cameraPanels()
{
    QList<QWidget *> panels;
    if (main.pCameraBox) {
        for (CameraWgt_DataWidget *panel : main.pCameraBox->dataWidgets())
            panels << panel;
    }
    return panels;
}

void MoJuWizardHost::updatePanelTitle(QWidget *)
{
    // The title bars have no status line yet.
}

Edit *MoJuWizardHost::currentEdit() const
{
    return main.currentEdit;
}

void MoJuWizardHost::setCurrentEdit(Edit *edit)
{
    main.currentEdit = edit;
}

int MoJuWizardHost::userLevel() const
{
    return main.userLevel;
}

void MoJuWizardHost::setUserLevel(int level)
{
    main.userLevel = level;
}
