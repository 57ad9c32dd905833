// The operator's commands to the cycle and the state changes they share
// with it: starting and stopping detection, the manual snapshot, template
// learning and the return from teaching, the end of the result display and
// the no-input warning. The screen asked and confirmed before it sends one.
#include "control/cycle/cycleengine.h"

#include "control/controlport.h"
#include "control/cycle/cyclecameras.h"
#include "control/cycle/cyclerecords.h"
#include "control/cycle/cyclerules.h"
#include "control/cycle/cyclescreen.h"
#include "base/failimagestate.h"
#include "base/monotonicclock.h"
#include "control/modbusserver.h"
#include "control/statuslamps.h"
#include "base/texttable.h"

#include <QTimer>

#include <utility>

using namespace CycleRules;

namespace {

constexpr int kNoInputRow = 335;  // "警告：长时间没有输入信号！"
constexpr int kOpenDoorFirstRow = 195;  // "先开安全门才能解除警报"

}  // namespace

void CycleEngine::StopDetect()
{
    records.cycleEnded();
    outputsWhenStopped();
    SetStopDetect();
}

void CycleEngine::SetStopDetect()
{
    // Nothing is checked while stopped or held: neither a release that did
    // not go out nor a cycle that had not reached its cavity.
    releaseRecheckDetect = -1;
    cavityOwed = false;
    pendingCameras[positionKind(currentDetect)] = 0;
    for (int k = 0; k < positions(); ++k) {
        if (pTimerDelay[k]->isActive()) {
            pTimerDelay[k]->stop();
            delayLeft[k] = 0;
        }
    }
    runState = RunStopped;
}

void CycleEngine::startDetection()
{
    if (modbus)
        modbus->setReadData(ModbusRegisterMap::kRunStateRegister, 1);
    startByOperator();
    lamps->showDetecting(true);
}

QString CycleEngine::stopDetection()
{
    const QString refusal = stopRefusal();
    if (!refusal.isEmpty()) {
        qInfo("stop of detection refused: an NG hold is in force");
        return refusal;
    }
    if (modbus)
        modbus->setReadData(ModbusRegisterMap::kRunStateRegister, 0);
    StopDetect();
    lamps->showDetecting(false);
    return QString();
}

QString CycleEngine::stopRefusal() const
{
    if (screenMode != ScreenNgHold)
        return QString();
    return tr("NG报警保持中，不能停止检测：请先在示教面板上复检或放行");
}

CycleEngine::StartStopAnswer CycleEngine::pressStartStop()
{
    if (!detectionShownRunning(runState, screenMode)) {
        startDetection();
        return {StartStop::Started, QString()};
    }
    const QString refusal = stopRefusal();
    if (!refusal.isEmpty()) {
        qInfo("stop of detection refused: an NG hold is in force");
        return {StartStop::Refused, refusal};
    }
    return {StartStop::StopToConfirm, QString()};
}

// The settings change what the held mould is judged by and how it is let
// go: the hold is answered first.
QString CycleEngine::settingsRefusal() const
{
    if (screenMode != ScreenNgHold)
        return QString();
    return tr("NG报警保持中，不能修改参数：请先在示教面板上复检或放行");
}

// Asked here, in the one command that applies them: a hold may have begun
// while the operator edited the settings.
QString CycleEngine::applySettings(const SystemParam &applied, int newStation, int newLanguage)
{
    const QString refusal = settingsRefusal();
    if (!refusal.isEmpty()) {
        qInfo("settings refused: an NG hold is in force");
        return refusal;
    }
    applyParams(applied, newStation, newLanguage);
    return QString();
}

// The request is taken by the next cycle step; a simulated camera makes
// its next frame only now.
void CycleEngine::manualTrigger(int detect)
{
    manualTrigDetect = detect;
    for (int c = 0; c < cameraCount(); ++c)
        cams.clearPositionMarks(c);
    cams.triggerSimulated();
}

QString CycleEngine::startLearning()
{
    const QString refusal = learningRefusal();
    if (!refusal.isEmpty()) {
        qInfo("template learning refused: an NG hold is in force");
        return refusal;
    }
    const SystemParam &p = params();
    screenMode = ScreenNormal;
    cams.resetResults(positions());
    if (runState == RunStopped) {
        startByOperator();
        lamps->showStarted();
    }
    runState = RunLearning;
    quint32 enabled = 0;
    for (int j = 0; j < positions(); ++j) {
        if (isSet(p.detectEnable[j]))
            enabled |= 1u << j;
    }
    for (int c = 0; c < cameraCount(); ++c)
        cams.startSampling(c, enabled);
    return QString();
}

QString CycleEngine::learningRefusal() const
{
    if (screenMode != ScreenNgHold)
        return QString();
    return tr("NG报警保持中，不能重新采样模板：请先在示教面板上复检或放行");
}

void CycleEngine::BackTrain()
{
    releaseAfterTeaching();
    runState = RunDetecting;
    CheckNG(true);
    stepPhase = PhaseDetected;
    retrainAll = true;
}

void CycleEngine::TimerShow()
{
    pTimerShow->stop();
    const SystemParam &p = params();
    // A snapshot shown while stopped set no lamp and left the cycle where
    // it was (unless detection started meanwhile).
    const bool snapshotOnly = std::exchange(snapshotOnlyShown, false) && runState == RunStopped;
    if (screenMode != ScreenNgHold && !snapshotOnly) {
        lamps->showVerdict(1, 1);
        if (!recheckPending && resultDetect == currentDetect && positions() > 0) {
            currentDetect = (currentDetect + 1) % positions();
            if (positionKind(currentDetect) == kProductKind && !isSet(p.productDetect))
                currentDetect = (currentDetect + 1) % positions();
        }
    }
    stepPhase = PhaseShown;
    if (screenMode == ScreenShowResult)
        screenMode = ScreenNormal;
    screen.viewsChanged();

    // The models learn the new templates once the result has been shown.
    const auto retrain = [this](int position) {
        for (int c = 0; c < cameraCount(); ++c)
            cams.retrain(c, position);
    };
    if (retrainAll) {
        retrainAll = false;
        for (int j = 0; j < positions(); ++j) {
            if (isSet(p.detectEnable[j]))
                retrain(j);
        }
    } else if (templateAutoUpdated) {
        templateAutoUpdated = false;
        retrain(1);
    }
}

QString CycleEngine::setEditPage(bool open)
{
    if (open) {
        const QString refusal = editPageRefusal();
        if (!refusal.isEmpty()) {
            qInfo("teaching page refused: an NG hold is in force");
            return refusal;
        }
        screenMode = ScreenEditPage;
    } else if (screenMode == ScreenEditPage) {
        screenMode = ScreenNormal;
    }
    return QString();
}

QString CycleEngine::editPageRefusal() const
{
    if (screenMode != ScreenNgHold)
        return QString();
    return tr("NG报警保持中，不能进入示教：请先在示教面板上复检或放行");
}

// No input for inputTimeout seconds since the last cycle start.
void CycleEngine::InCheck()
{
    blockForNoInput();
    pTimerInCheck->stop();
    records.record(text(kNoInputRow));
    screen.showNotice(text(kNoInputRow));
    inCheckWarned = true;
}

// The held position checked again on the cameras the operator did not
// release one by one, under the position's interlock; its verdict decides
// whether the hold ends.
void CycleEngine::recheckHeldPosition()
{
    const SystemParam &p = params();
    ResetRun();
    const int detect = currentDetect;
    if (detect < 0 || detect >= kDetectPositions)
        return;
    const int kind = p.machineType == MachineStandard ? detect : detect % 2;
    if (kind != kProductKind && kind != kCavityKind)
        return;
    pendingCameras[kind] = 0;
    blockForHeldRecheck(kind);

    QVector<int> rerun;
    int mask = 0;
    for (int c = 0; c < cameraCount(); ++c) {
        if (!cams.exists(c) || cams.positionMark(c, detect) || !isSet(p.detectEnable[detect]))
            continue;
        rerun << c;
        mask |= 1 << c;
        if (failImageState[c][detect] == FailImageHeld)
            failImageState[c][detect] = FailImageRecheck;
    }
    pendingCameras[kind] = mask;
    judgeFramesFrom(monotonicUs());
    checkAhead(quint32(mask), detect);
    for (int c : qAsConst(rerun))
        RunAlgorithm(c, detect);
    CheckNG(true);
}

QString CycleEngine::skipRefusal() const
{
    if (safetyDoorOpened || !isSet(params().doorClearsAlarm))
        return QString();
    return text(kOpenDoorFirstRow);
}

// Only the frame a hold was judged on waits for the door; a recent NG
// picture, or any outside a hold, is the teaching's own.
QString CycleEngine::templateRefusal(bool livePicture) const
{
    if (!livePicture || screenMode != ScreenNgHold)
        return QString();
    return skipRefusal();
}

// The operator lets every camera go at the held position without a check.
QString CycleEngine::skipHeldPosition()
{
    const QString refusal = skipRefusal();
    if (!refusal.isEmpty()) {
        qInfo("letting the held mould go refused: the safety door has not opened");
        return refusal;
    }
    const int detect = currentDetect;
    ResetRun();
    if (detect >= 0 && detect < kDetectPositions) {
        for (int c = 0; c < cameraCount(); ++c) {
            if (failImageState[c][detect] == FailImageHeld)
                failImageState[c][detect] = FailImageDontDetect;
        }
    }
    CheckNG(true);
    return QString();
}

// One camera let go at the held position; the others are checked again.
QString CycleEngine::skipHeldCamera(int camera)
{
    const QString refusal = skipRefusal();
    if (!refusal.isEmpty()) {
        qInfo("letting camera %d go refused: the safety door has not opened", camera + 1);
        return refusal;
    }
    const int detect = currentDetect;
    if (camera < 0 || camera >= cameraCount() || detect < 0 || detect >= kDetectPositions)
        return QString();
    cams.setPositionMark(camera, detect);
    if (failImageState[camera][detect] == FailImageHeld)
        failImageState[camera][detect] = FailImageDontDetect;
    recheckHeldPosition();
    return QString();
}

void CycleEngine::moveFailImage(int camera, int detect, int from, int to)
{
    if (camera < 0 || camera >= kCameraSlots || detect < 0 || detect >= kDetectPositions)
        return;
    // The screen saw `from` in a snapshot; a newer cycle's state stands.
    if (failImageState[camera][detect] == from)
        failImageState[camera][detect] = to;
}
