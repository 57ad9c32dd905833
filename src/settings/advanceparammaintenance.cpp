// The maintenance operations of the advanced page. Each runs when its
// button is pressed; none is available in this build yet, so each only
// says so in the log.
#include "advanceparamwidget.h"

namespace {

void notAvailable(const char *operation)
{
    qInfo("AdvanceParamWidget: %s is not available in this build yet", operation);
}

}  // namespace

void AdvanceParamWidget::SlotParaGroupBackup()
{
    notAvailable("the parameter group backup");
}

void AdvanceParamWidget::SlotParaGroupRestore()
{
    notAvailable("the parameter group restore");
}

void AdvanceParamWidget::SlotParaGroupDelete()
{
    notAvailable("the parameter group delete");
}

void AdvanceParamWidget::SlotExportData()
{
    notAvailable("the export to a USB disk");
}

void AdvanceParamWidget::SlotUpdateApp()
{
    notAvailable("the update from a USB disk");
}

void AdvanceParamWidget::SlotExit()
{
    notAvailable("the exit");
}

void AdvanceParamWidget::SlotModifyTime()
{
    notAvailable("the clock change");
}

void AdvanceParamWidget::SlotCalibration()
{
    notAvailable("the touch calibration");
}

void AdvanceParamWidget::ChangePwd()
{
    notAvailable("the password change");
}

void AdvanceParamWidget::SlotRestoreFactorySet()
{
    notAvailable("the factory reset");
}

void AdvanceParamWidget::SlotToVerion()
{
    notAvailable("the program versions");
}
