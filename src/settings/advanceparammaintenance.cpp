// The maintenance buttons of the advanced page: each hands over to the
// operation it names, which asks, acts and reports itself.
#include "settings/advanceparamwidget.h"

#include "widgets/controls/colorbutton.h"
#include "widgets/controls/combobox.h"
#include "widgets/controls/edit.h"
#include "settings/maintenanceactions.h"
#include "settings/paramgroupactions.h"
#include "params/systemparam.h"
#include "settings/systemparamdialog.h"
#include "settings/usbactions.h"
#include "settings/versiondownloaddialog.h"

// backup returns the new group's index, or a negative value when none was made, in which case the
// list is left as it is.
void AdvanceParamWidget::SlotParaGroupBackup()
{
    const int index = ParamGroupActions::backup(this, settingsDialog(), pEditGroupName->text());
    if (index < 0)
        return;
    ParaGroupUpdateList();
    // The list shows the group just made; the name field keeps its text.
    const QSignalBlocker quiet(pComboGroup);
    // Blocked, so selecting the new group does not run the combo's change handlers.
    pComboGroup->setCurrentIndex(index);
}

void AdvanceParamWidget::SlotParaGroupRestore()
{
    // Works on the group the combo shows; the list is not refreshed, because restoring leaves the
    // groups unchanged.
    ParamGroupActions::restore(this, pComboGroup->currentText());
}

void AdvanceParamWidget::SlotParaGroupDelete()
{
    // The list is refreshed only when remove reports success.
    if (ParamGroupActions::remove(this, pComboGroup->currentText()))
        ParaGroupUpdateList();
}

void AdvanceParamWidget::SlotExportData()
{
    UsbActions::exportData(this);
}

void AdvanceParamWidget::SlotUpdateApp()
{
    UsbActions::updateFromUsb(this);
}

void AdvanceParamWidget::SlotExit()
{
    // Nothing happens when the page is not inside a settings dialog.
    if (SystemParamDialog *owner = settingsDialog())
        Maintenance::exitMonitor(*owner);
}

void AdvanceParamWidget::SlotModifyTime()
{
    Maintenance::openClockDialog(this);
}

void AdvanceParamWidget::SlotCalibration()
{
    Maintenance::calibrateTouch();
}

void AdvanceParamWidget::ChangePwd()
{
    // Without the edited parameter set there is nothing to change, so the press is ignored.
    if (!gpSystemParamEdit)
        return;
    // Both fields are passed exactly as typed; checking them is left to changePassword.
    Maintenance::changePassword(this, pEditNewPassword->text(), pEditConfirmPassword->text(), *gpSystemParamEdit);
}

void AdvanceParamWidget::SlotRestoreFactorySet()
{
    UsbActions::factoryReset(this);
}

void AdvanceParamWidget::SlotToVerion()
{
    VersionDownloadDialog::openLibrary(this, pBtnVersion);
}
