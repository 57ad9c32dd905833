// The operator's operations of the main window and the state changes they
// share with the cycle: starting and stopping detection, the manual
// snapshot, re-sampling the templates and the return from teaching, the end
// of the result display, the ROI page, the user levels and the no-input
// warning.
#include "mainwindow/mojuwizard.h"

#include "cameras/camerainfo.h"
#include "cameras/camerainterface.h"
#include "views/cameraserialsave.h"
#include "views/cammerwidget.h"
#include "publish/communicatemanager.h"
#include "control/controlport.h"
#include "control/cycle/cyclerules.h"
#include "detection/engine/detectengine.h"
#include "views/drawroiwidget.h"
#include "views/imagepickform.h"
#include "views/camerawgtbox.h"
#include "views/camerawgtdatawidget.h"
#include "views/camerawgttitle.h"
#include "widgets/dialogs/inputbox.h"
#include "control/mainwindowtexts.h"
#include "control/modbusserver.h"
#include "params/parametermanager.h"
#include "resultscreens/screenparts.h"
#include "resultscreens/statisticswidget.h"
#include "app/systemfunctions.h"
#include "settings/systemparamdialog.h"
#include "results/temperaturechartdata.h"
#include "resultscreens/temperaturechartwidget.h"
#include "base/texttable.h"
#include "widgets/dialogs/tipbox.h"
#include "views/cameraviewhost.h"
#include "widgets/dialogs/warnbox.h"

#include <QTimer>

using namespace CycleRules;

namespace {

constexpr int kLoginEditFlags = 1;
constexpr int kTwoButtons = 2;
constexpr int kConfirmResampleRow = 137;  // "确定要重新进行模板采样？"
constexpr int kResampledRow = 139;        // "重新进行模板采样"
constexpr int kConfirmStopRow = 140;      // "确定要停止检测吗？"
constexpr int kStoppedRow = 141;          // "手动设置停止检测"
constexpr int kStartedRow = 142;          // "手动设置开始检测"
constexpr int kProductOffRow = 145;       // "警告：成品检测没有启用！"
constexpr int kOneButton = 1;

}  // namespace

void MoJuWizard::SlotStartStop()
{
    // The teaching page owns the screen while the operator teaches. The
    // panel also answers an NG hold, but a stop asked for then is the
    // engine's to refuse, with its reason, on the state it holds.
    if (pDrawROIWidget->isVisible() && cycleHere().screenMode == ScreenEditPage)
        return;
    // Whether this is a start or a stop is the engine's to say, on the
    // state it has, not on the copy this window shows.
    CycleEngine::StartStopAnswer answer;
    inCycle([&] { answer = engine->pressStartStop(); });
    QString refusal = answer.refusal;
    if (answer.action == CycleEngine::StartStop::Started) {
        InsertRecord(textRow(kStartedRow));
        showCycleState();
        return;
    }
    if (answer.action == CycleEngine::StartStop::StopToConfirm) {
        if (!stopConfirmed())
            return;
        // The cycle ran on while the operator answered: the engine decides
        // on the state it has now.
        inCycle([&] { refusal = engine->stopDetection(); });
    }
    showCycleState();
    if (!refusal.isEmpty()) {
        Warnbox refused;
        refused.setText(refusal);
        refused.exec();
        return;
    }
    InsertRecord(textRow(kStoppedRow));
}

// The login the settings ask for before a stop, then the operator's yes.
bool MoJuWizard::stopConfirmed()
{
    const SystemParam &p = params();
    if (isSet(p.pswStopDetect) && !isSet(p.isPswUsed)) {
        inputbox login(kLoginEditFlags);
        if (login.exec() == 0 || userLevel <= UserNotLoggedIn)
            return false;
    } else if (CheckUserLevel() <= UserNotLoggedIn) {
        return false;
    }
    tipbox confirm(kTwoButtons);
    confirm.setText(textRow(kConfirmStopRow));
    return confirm.exec() == 1 && !(pDrawROIWidget->isVisible() && cycleHere().screenMode == ScreenEditPage);
}

// The request is taken by the next cycle step; a simulated camera makes
// its next frame only now.
void MoJuWizard::SlotManualTrig(int detect)
{
    if (pDrawROIWidget->isVisible())
        return;
    if (detect == kProductKind && params().productDetect == 0) {
        Warnbox warning;
        warning.setText(textRow(kProductOffRow));
        warning.exec();
        return;
    }
    inCycle([&] { engine->manualTrigger(detect); });
}

void MoJuWizard::SlotReTrain()
{
    if (pDrawROIWidget->isVisible() || CheckUserLevel() == UserNotLoggedIn)
        return;
    // Asked first so the operator is not asked to confirm what is refused.
    QString refusal;
    inCycle([&] { refusal = engine->learningRefusal(); });
    if (refusal.isEmpty()) {
        tipbox confirm(kTwoButtons);
        confirm.setText(textRow(kConfirmResampleRow));
        if (confirm.exec() != 1 || pDrawROIWidget->isVisible())
            return;
        // The cycle ran on while the operator answered: the engine deletes
        // the samples and starts learning in one command, or refuses and
        // keeps them, on the state it has now.
        inCycle([&] { refusal = engine->startLearning(); });
    }
    if (!refusal.isEmpty()) {
        Warnbox refused;
        refused.setText(refusal);
        refused.exec();
        return;
    }
    pDrawROIWidget->allSamplesDeleted();
    InsertRecord(textRow(kResampledRow));
    QStringList serials;
    for (int c = 0; c < qMin(runLayout().cameraCount, int(kCameraSlots)); ++c)
        serials.append(cameras[c] ? QString::fromLatin1(cameras[c]->station().serial) : QString());
    saveCameraSerials(false, serials, [this](const QString &line) { InsertRecord(line); });
    update();
}

void MoJuWizard::SlotAdjustArea()
{
    if (pDrawROIWidget->isVisible())
        return;
    QString refusal;
    inCycle([&] { refusal = engine->editPageRefusal(); });
    if (refusal.isEmpty()) {
        if (CheckUserLevel() == UserNotLoggedIn)
            return;
        inCycle([&] { refusal = engine->setEditPage(true); });
    }
    if (!refusal.isEmpty()) {
        Warnbox refused;
        refused.setText(refusal);
        refused.exec();
        return;
    }
    pImgForm->selectSource(SourceTemplate);
    pImgForm->selectCamera(shownCamera);
    pDrawROIWidget->InitTeaching(false);
    ApplyScreenMode(ScreenEditPage);
}

void MoJuWizard::SlotSystemPara()
{
    if (pDrawROIWidget->isVisible() || !gpSystemParam || !gpSystemParamEdit)
        return;
    // The dialog always opens at primary level: an advanced login does not
    // carry over into it.
    if (userLevel == UserAdvanced)
        userLevel = isSet(params().isPswUsed) ? UserPrimary : UserNotLoggedIn;
    // Asked again after the login box: the cycle ran on meanwhile.
    QString refusal;
    inCycle([&] { refusal = engine->settingsRefusal(); });
    if (refusal.isEmpty()) {
        if (CheckUserLevel() == UserNotLoggedIn)
            return;
        inCycle([&] { refusal = engine->settingsRefusal(); });
    }
    if (!refusal.isEmpty()) {
        Warnbox refused;
        refused.setText(refusal);
        refused.exec();
        return;
    }
    // Every opening starts from the active settings with fresh pages.
    *gpSystemParamEdit = *gpSystemParam;
    SystemParamDialog dialog;
    dialog.exec();
}

// The statistics and chart screens read today's results from the result
// store; until it has loaded them they stay shut.
bool MoJuWizard::resultScreenAllowed(bool enabled, const QString &disabledText)
{
    if (!enabled) {
        Warnbox warning;
        warning.setText(disabledText);
        warning.exec();
        return false;
    }
    if (!TemperatureChartData::GetInstance()->isReady()) {
        tipbox notYetLoaded(kOneButton);
        notYetLoaded.setText(tr("数据还未加载完成.."));
        notYetLoaded.exec();
        return false;
    }
    return true;
}

void MoJuWizard::SlotShowStatisticsWidget()
{
    if (!resultScreenAllowed(isSet(params().resultStatistics), tr("生产统计未启用\n请前往高级参数设置")))
        return;
    if (!gpStatisticsWidget) {
        gpStatisticsWidget = new StatisticsWidget(TemperatureChartData::GetInstance(),
                                                  qMin(runLayout().cameraCount, int(kCameraSlots)),
                                                  runLayout().positionCount);
        centreOver(gpStatisticsWidget, this);
    }
    gpStatisticsWidget->resetToToday();
    gpStatisticsWidget->exec();
}

void MoJuWizard::SlotTemperatureChart()
{
    if (!resultScreenAllowed(isSet(params().tempChart), tr("温度波形图未启用\n请前往高级参数设置")))
        return;
    TemperatureChartData *store = TemperatureChartData::GetInstance();
    store->setChartMode(TemperatureChartData::ChartLive);
    if (!gpTemperatureChartWidget) {
        ChartScreenSettings settings;
        settings.cameraCount = qMin(runLayout().cameraCount, int(kCameraSlots));
        settings.detectCount = runLayout().positionCount;
        settings.record = gpSystemParam;
        settings.saveRecord = [](SystemParam *record) {
            return SystemParam::SaveToDb(record, ParameterManager::GetInstance()->paramQuery());
        };
        gpTemperatureChartWidget = new TemperatureChartWidget(store, settings);
        centreOver(gpTemperatureChartWidget, this);
    }
    gpTemperatureChartWidget->startRealTime();
    gpTemperatureChartWidget->show();
}

int MoJuWizard::CheckUserLevel()
{
    if (!isSet(params().isPswUsed))
        return UserAdvanced;
    if (userLevel == UserNotLoggedIn) {
        inputbox login(kLoginEditFlags);
        login.exec();
    }
    return userLevel;
}

void MoJuWizard::TimerLogout()
{
    pTimerLogout->stop();
    userLevel = UserNotLoggedIn;
}

void MoJuWizard::ClearRecord()
{
}

// The teaching panel's line on the picture it shows goes to the teaching
// title of the camera shown, or of every camera in the grid.
void MoJuWizard::onRecentNgImg(QString imgInfo)
{
    const bool all = shownCamera == runLayout().cameraCount;
    for (int k = 0; k < pCameraBox->panelCount(); ++k) {
        if (!all && k != shownCamera)
            continue;
        if (CameraWgt_DataWidget_Title_SetROI *title = pCameraBox->dataWidget(k)->showSetRoiTitle())
            title->setImageInfo(imgInfo);
    }
}
