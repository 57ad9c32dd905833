// The detection positions: the delay tick of a position, one camera's
// detection (or template sample while learning), the reset of the results,
// and the cameras whose frames cannot be judged: a camera that is lost,
// delivers frames of another size, stopped delivering or has no engine is
// NG with its result row, and a camera that is gone makes the detections it
// still owes NG at once rather than when it comes back.
#include "control/cycle/cycleengine.h"

#include "control/controlport.h"
#include "control/cycle/cyclecameras.h"
#include "control/cycle/cyclerules.h"
#include "control/cycle/cyclescreen.h"
#include "base/failimagestate.h"
#include "base/texttable.h"

#include <QTimer>

#include <exception>

using namespace CycleRules;

namespace {

// A delay has run out when at most this much is left (float tenths).
constexpr float kDelayDone = 0.11f;
constexpr float kTickSeconds = 0.1f;
constexpr int kCameraLostRow = 39;  // "警告：相机丢失，请检查连线！"
constexpr int kCavityTrigger = 1;

}  // namespace

void CycleEngine::ResetRun()
{
    cams.resetResults(positions());
    std::fill(delayLeft, delayLeft + positions(), 0.0f);
}

void CycleEngine::TimerUp(int value)
{
    if (value < 0 || value >= kDetectPositions)
        return;
    runGuarded("detection position", [this, value] {
        const SystemParam &p = params();
        const int k = value;
        if (k == kCavityTrigger)
            blockBeforeCavity();
        currentDetect = positionOfTrigger(k);

        if (delayLeft[k] > kDelayDone) {
            delayLeft[k] -= kTickSeconds;
            screen.viewsChanged();
            return;
        }

        pTimerDelay[k]->stop();
        if (positionKind(currentDetect) == kCavityKind)
            cavityOwed = false;
        registerValues.clear();
        judgeFramesFrom(triggerUs[k]);
        checkAhead(allCameras(), currentDetect);
        for (int c = 0; c < cameraCount(); ++c)
            RunAlgorithm(c, currentDetect);
        WriteListRegisters();
        bool allOk = true;
        for (int c = 0; c < cameraCount(); ++c) {
            if (cams.exists(c) && !cams.verdict(c).ok)
                allOk = false;
        }
        CheckNG(false);
        stepPhase = PhaseDetected;
        if (screenMode != ScreenNgHold && allOk && k == kCavityTrigger && !recheckPending
            && isSet(p.templateAutoUpdate)) {
            templateAutoUpdated = true;
            for (int c = 0; c < cameraCount(); ++c)
                cams.takeUpdateSample(c, kCavityTrigger);
        }
    });
}

bool CycleEngine::samplesStillDue() const
{
    const SystemParam &p = params();
    for (int c = 0; c < cameraCount(); ++c) {
        for (int j = 0; j < positions(); ++j) {
            if (cams.sampleDue(c, j) && isSet(p.detectEnable[j]))
                return true;
        }
    }
    return false;
}

quint32 CycleEngine::allCameras() const
{
    return (1u << cameraCount()) - 1u;
}

// The cameras that RunAlgorithm will inspect at `detect` are checked side
// by side before it runs for the first of them; it then hands each outcome
// on in its turn.
void CycleEngine::checkAhead(quint32 candidates, int detect)
{
    if (detect < 0 || detect >= kDetectPositions || runState == RunLearning)
        return;
    quint32 ahead = 0;
    for (int c = 0; c < cameraCount(); ++c) {
        if ((candidates & (1u << c)) != 0 && cams.exists(c)
            && cams.whyUninspected(c, staleFrameMs) == CameraWatch::Uninspected::None)
            ahead |= 1u << c;
    }
    if (ahead != 0)
        cams.checkAhead(ahead, detect);
}

void CycleEngine::RunAlgorithm(int camera, int detect)
{
    if (camera < 0 || camera >= kCameraSlots || detect < 0 || detect >= kDetectPositions)
        return;
    const SystemParam &p = params();
    const int kind = detect % 2;
    pendingCameras[kind] &= ~(1 << camera);
    if (!cams.exists(camera))
        return;

    cams.saveRawFrame(camera, detect);

    if (runState == RunLearning) {
        if (!cams.sampleDue(camera, detect))
            return;
        cams.takeSample(camera, detect);
        if (samplesStillDue())
            return;
        blockForLearningReview();
        runState = RunLearning;
        // Verdicts wait for the operator, who reviews the samples; the login
        // runs from the event loop, not inside the cycle step, and no cycle
        // starts meanwhile.
        learningReview = true;
        learningPromptPending = true;
        QTimer::singleShot(0, this, [this] { runGuarded("end of template learning", [this] { endOfLearning(); }); });
        return;
    }

    // A camera that cannot be asked, or whose detection fails in any way,
    // is NG with its result row: nothing here ever passes a position it did
    // not see.
    const CameraWatch::Uninspected why = cams.whyUninspected(camera, staleFrameMs);
    bool inspected = false;
    if (why != CameraWatch::Uninspected::None) {
        qWarning("camera %d %s: NG at position %d", camera + 1, CameraWatch::describe(why), detect + 1);
    } else {
        inspected = cams.inspect(camera, detect);
    }
    if (!inspected) {
        cams.judgeUninspected(camera, detect);
        lossesAnswered |= 1 << camera;
    }

    if (!cams.verdict(camera).ok) {
        blockForCameraNg(kind);
        if (kind == kProductKind && isSet(p.productNgPulse)) {
            for (int output : cams.failedRoiOutputs(camera, kProductKind)) {
                if (output >= 0 && output < kMachineOutputs)
                    roiAlarmRaised[output] = true;
            }
        }
        if (failImageState[camera][detect] == FailImageDue && recheckLeft[kind] == 0)
            cams.storeRecentNg(camera, detect);
    }
}

void CycleEngine::endOfLearning()
{
    // No cycle starts while the login and the ROI page are being asked.
    screen.learningEnded();
    learningPromptPending = false;
}

void CycleEngine::finishLearningReview()
{
    if (!learningReview)
        return;
    learningReview = false;
    BackTrain();
}

// A pass while a camera cannot be inspected: mould close stays blocked and
// the operator is told; no cycle starts, but nothing waits for the camera
// either. What it still owes in this cycle is NG now, and the release of an
// NG hold, a pending re-check, the door's detection and a manual snapshot
// run as usual, their check answering NG for the camera at once.
void CycleEngine::cameraLostPass(int uninspectable)
{
    whiteBalancePasses = 0;
    blockForLostCamera();
    screen.showNotice(text(kCameraLostRow));
    pTimerInCheck->stop();
    camerasOk = false;

    // A camera that is back is forgotten: its next loss is a new one.
    lossesAnswered &= uninspectable;
    judgePendingAtOnce(uninspectable);
    answerLosses(uninspectable & ~lossesAnswered, uninspectable);
    if (screenMode == ScreenNgHold) {
        releaseNgHold();
    } else if (recheckPending) {
        runPendingRecheck();
    } else {
        if (isSet(params().doorTriggersDetect) && runState != RunStopped)
            detectOnDoor();
        if (runState == RunDetecting && !learningPromptPending && screenMode != ScreenNgHold)
            takeManualSnapshot();
        else if (runState == RunStopped && !learningPromptPending)
            showSnapshotWhileStopped();
    }

    pTimerRun->start(kCameraLostRunMs);
    if (port)
        port->refreshHeartbeat();
}

void CycleEngine::judgePendingAtOnce(int uninspectable)
{
    if (runState != RunDetecting || screenMode == ScreenNgHold || screenMode == ScreenEditPage || learningReview)
        return;
    for (int kind : CameraWatch::kindsJudgedAtOnce(pendingCameras, uninspectable)) {
        // A hold on the product stops the cycle: the cavity is not reached.
        if (runState != RunDetecting)
            return;
        judgePositionWithout(kind, uninspectable);
    }
}

// A loss no verdict has answered yet. A cycle that owed the camera a
// position judged it just now; with nothing owed (between cycles, before the
// mould opens), nothing would ask the camera until the next cycle, which its
// loss keeps from starting: the press would wait blocked with no verdict, no
// alarm and no hold. So the loss is answered now, as a check of the camera
// would have answered it: in a hold, the camera is NG at the held position
// with its row and the alarm sounds again; while detecting, the cavity of
// the running station is decided, the camera NG with its row and the
// machine held with the alarm. Stopped, or while the operator teaches or a
// re-check is due, the loss waits for the first pass that can answer it.
void CycleEngine::answerLosses(int unanswered, int uninspectable)
{
    if (unanswered == 0)
        return;
    if (screenMode == ScreenNgHold) {
        qWarning("cameras 0x%x lost in the NG hold: NG at the held position %d", unsigned(unanswered),
                 currentDetect + 1);
        for (int c = 0; c < cameraCount(); ++c) {
            if (!cams.exists(c) || (unanswered & (1 << c)) == 0)
                continue;
            cams.judgeUninspected(c, currentDetect);
            heldCameras |= 1u << c;
        }
        lossesAnswered |= unanswered;
        holdWithAlarm();
        screen.verdictShown(heldCameras);
        return;
    }
    if (runState != RunDetecting || screenMode == ScreenEditPage || learningReview || learningPromptPending
        || recheckPending)
        return;
    judgePositionWithout(kCavityKind, uninspectable, false);
}

// The position of this kind is decided now: the cameras that cannot be
// inspected are NG with their rows; the others are not asked (the moment
// for their picture has not come) and count as passed, without a row or an
// image. A re-check would only ask the missing camera again.
void CycleEngine::judgePositionWithout(int kind, int uninspectable, bool cycleRuns)
{
    const int k = kind;  // the trigger of the kind's position
    pTimerDelay[k]->stop();
    delayLeft[k] = 0;
    currentDetect = positionOfTrigger(k);
    recheckLeft[kind] = 0;
    if (kind == kCavityKind)
        cavityOwed = false;
    qWarning("cameras 0x%x cannot be inspected: position %d is judged now%s", unsigned(uninspectable),
             currentDetect + 1, cycleRuns ? "" : ", between cycles");
    registerValues.clear();
    for (int c = 0; c < cameraCount(); ++c) {
        if (!cams.exists(c))
            continue;
        if (uninspectable & (1 << c)) {
            if (!cycleRuns) {
                // No frame was taken for this position: no picture of it.
                pendingCameras[kind] |= 1 << c;
                failImageState[c][currentDetect] = FailImageNone;
            }
            RunAlgorithm(c, currentDetect);
            continue;
        }
        pendingCameras[kind] &= ~(1 << c);
        failImageState[c][currentDetect] = FailImageNone;
        cams.pass(c, currentDetect);
    }
    WriteListRegisters();
    // A verdict of no cycle is not counted.
    CheckNG(!cycleRuns);
    stepPhase = PhaseDetected;
}
