// Operations of the main window that the detection positions, the verdict,
// the teaching page, the settings, the statistics screens and the Modbus
// server bring with them. Until then each does the least that keeps the
// window, its timers and its menus sound: timers stop at their first tick,
// screens that do not exist yet say so in the log.
#include "mojuwizard.h"

#include "camerainfo.h"
#include "camerainterface.h"
#include "cammerwidget.h"
#include "drawroiwidget.h"
#include "texttable.h"
#include "warnbox.h"

#include <QTimer>

namespace {

constexpr int kProductPosition = 0;
constexpr int kProductOffRow = 145;  // "警告：成品检测没有启用！"

void notYet(const char *what)
{
    qInfo("%s is not available in this build yet", what);
}

}  // namespace

void MoJuWizard::ResetRun()
{
    for (CammerWidget *view : cameras) {
        if (!view)
            continue;
        view->resultOk = true;
        view->visualOk = true;
        view->temperatureOk = true;
        for (int d = 0; d < kDetectPositions; ++d) {
            std::fill(std::begin(view->roiOk[d]), std::end(view->roiOk[d]), true);
            std::fill(std::begin(view->roiValue[d]), std::end(view->roiValue[d]), 0);
        }
    }
    std::fill(std::begin(delayLeft), std::end(delayLeft), 0.0f);
}

void MoJuWizard::RunAlgorithm(int, int)
{
    notYet("detection");
}

void MoJuWizard::TimerUp(int value)
{
    if (value >= 0 && value < kDetectPositions) {
        pTimerDelay[value]->stop();
        delayLeft[value] = 0;
    }
}

void MoJuWizard::CheckNG(bool)
{
}

void MoJuWizard::CheckNG()
{
    CheckNG(false);
}

void MoJuWizard::TimerShow()
{
    pTimerShow->stop();
    stepPhase = PhaseShown;
    if (screenMode == ScreenShowResult)
        screenMode = ScreenNormal;
    update();
}

void MoJuWizard::OutTimerOutNG()
{
    pTimerOutNG->stop();
}

void MoJuWizard::OutTimerNotAllowClose()
{
    pTimerNotAllowClose->stop();
}

void MoJuWizard::OutTimerNotAllowThimble()
{
    pTimerNotAllowThimble->stop();
}

void MoJuWizard::OutTimerAlarmPulse()
{
}

void MoJuWizard::OutTimerOutput5(int index)
{
    if (index >= 0 && index < kDetectPositions)
        pTimerOutput5[index]->stop();
}

void MoJuWizard::InCheck()
{
    pTimerInCheck->stop();
}

void MoJuWizard::SlotReTrain()
{
    notYet("template re-sampling");
}

void MoJuWizard::SlotAdjustArea()
{
    notYet("the ROI page");
}

// The request is taken by the cycle step; a simulated camera makes its next
// frame only now.
void MoJuWizard::SlotManualTrig(int detect)
{
    if (pDrawROIWidget->isVisible())
        return;
    if (detect == kProductPosition && gpSystemParam && gpSystemParam->productDetect == 0) {
        Warnbox warning;
        warning.setText(textRow(kProductOffRow));
        warning.exec();
        return;
    }
    manualTrigDetect = detect;
    for (CammerWidget *view : cameras) {
        if (view && view->camera && view->camera->cameraType() == CameraTypeSimulated)
            view->camera->softTrigger();
    }
}

void MoJuWizard::SlotSystemPara()
{
    notYet("the settings dialog");
}

void MoJuWizard::SlotShowStatisticsWidget()
{
    notYet("the statistics screen");
}

void MoJuWizard::SlotTemperatureChart()
{
    notYet("the temperature chart");
}

void MoJuWizard::BackTrain()
{
    notYet("the return from teaching");
}

void MoJuWizard::ClearRecord()
{
}

void MoJuWizard::onRecentNgImg(QString)
{
}
