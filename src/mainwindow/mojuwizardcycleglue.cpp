#include "mainwindow/mojuwizardcycleglue.h"

#include "cameras/cameradiscovery.h"
#include "stations/camerastations.h"
#include "views/cammerwidget.h"
#include "control/cycle/cyclerules.h"
#include "views/drawroiwidget.h"
#include "mainwindow/mojuwizard.h"
#include "app/systemfunctions.h"
#include "widgets/dialogs/warnbox.h"

#include <QDateTime>
#include <QTimer>

using namespace CycleRules;

namespace {

constexpr int kAlarmBlinkMs = 1000;
constexpr int kMsPerSecondUi = 1000;

}  // namespace

MoJuWizardCycleGlue::MoJuWizardCycleGlue(MoJuWizard &window)
    : main(window)
{
}

// --- the screen ---

void MoJuWizardCycleGlue::showNotice(const QString &text)
{
    if (!gpNoticeBox)
        return;
    // The cycle asks again at every pass while the cause lasts; the log
    // says when the operator was first shown it.
    if (!gpNoticeBox->isVisible() || gpNoticeBox->text() != text)
        qInfo("notice shown: %s", qUtf8Printable(text));
    gpNoticeBox->setText(text);
    gpNoticeBox->show();
}

void MoJuWizardCycleGlue::hideNotice()
{
    if (gpNoticeBox)
        gpNoticeBox->hide();
}

void MoJuWizardCycleGlue::holdEntered()
{
    main.showNgHold();
    main.showCycleState();
}

void MoJuWizardCycleGlue::holdLeft()
{
    main.leaveNgHold();
    main.showCycleState();
}

void MoJuWizardCycleGlue::recheckHold()
{
    main.pDrawROIWidget->SlotReCheck();
}

void MoJuWizardCycleGlue::learningEnded()
{
    main.finishLearning();
}

void MoJuWizardCycleGlue::verdictShown(quint32 ngCameras)
{
    for (int c = 0; c < main.cameraStations().count(); ++c) {
        if ((ngCameras & (1u << c)) != 0 && main.cameras[c])
            main.cameras[c]->alarmTimer->start(kAlarmBlinkMs);
    }
    main.UpdateReportForms();
    main.showCycleState();
}

// Every cycle pass says so. The views are opaque and repaint only their own
// rectangles; everything else on the window repaints itself when its own
// content changes, so the window as a whole is not asked to.
void MoJuWizardCycleGlue::viewsChanged()
{
    for (CammerWidget *view : main.cameras) {
        if (view)
            view->update();
    }
    main.showCycleState();
}

void MoJuWizardCycleGlue::wake()
{
    if (!main.screenOff)
        return;
    setBacklight(1);
    if (main.params().screenOffTime > 0)
        main.pTimerLCD->start(timerMs(main.params().screenOffTime, kMsPerSecondUi));
}

void MoJuWizardCycleGlue::resultsReset()
{
    main.UpdateReportForms();
}

QString MoJuWizardCycleGlue::operatorName() const
{
    return MoJuWizard::userLevelName(main.userLevel);
}
