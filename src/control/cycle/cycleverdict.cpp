// The verdict of a detection position over every camera: Modbus result
// registers, interlock and alarm outputs, release, automatic re-check or NG
// hold, the result display, counting, the result images for the alarm-image
// writer, and the output timers that end the timed outputs.
#include "control/cycle/cycleengine.h"

#include "control/controlport.h"
#include "control/cycle/cyclecameras.h"
#include "control/cycle/cyclerecords.h"
#include "control/cycle/cyclerules.h"
#include "control/cycle/cyclescreen.h"
#include "base/failimagestate.h"
#include "control/modbusserver.h"
#include "control/productioncounters.h"
#include "control/statuslamps.h"
#include "base/texttable.h"
#include "base/monotonicclock.h"

#include <QTimer>

#include <utility>

using namespace CycleRules;

namespace {

constexpr int kNgCameraRow = 151;  // "%1号相机、"
constexpr int kNgAlarmRow = 152;   // " 报警"

}  // namespace

void CycleEngine::CheckNG(bool isClearNG)
{
    // The moment a release this verdict earns counts from, taken before
    // anything that could keep the thread (a log line, the hold's file).
    verdictUs = monotonicUs();
    verdictFromUs = std::exchange(checkFromUs, 0);
    if (learningReview)
        return;
    const SystemParam &p = params();
    const int kind = positionKind(currentDetect);
    const bool pulseMode = isSet(p.okNgPulse);

    // Every camera's result to the Modbus master.
    ModbusVerdicts verdicts;
    bool verdictNg = false;
    bool temperatureNg = false;
    quint32 ngCameras = 0;
    for (int c = 0; c < cameraCount(); ++c) {
        const bool exists = cams.exists(c);
        const CycleCameras::Verdict result = exists ? cams.verdict(c) : CycleCameras::Verdict{false, false, false};
        ModbusVerdicts::Camera camera;
        camera.ok = result.ok;
        camera.visualOk = result.visualOk;
        camera.temperatureOk = result.temperatureOk;
        if (!camera.ok) {
            verdictNg = true;
            ngCameras |= 1u << c;
        }
        verdicts.anyNg |= !camera.ok;
        verdicts.anyVisualNg |= !camera.visualOk;
        verdicts.anyTemperatureNg |= !camera.temperatureOk;
        temperatureNg |= !camera.temperatureOk;
        verdicts.cameras.append(camera);
    }
    if (modbus)
        modbus->registers().setVerdicts(verdicts);
    lastVerdictNg = verdictNg;
    const bool verdictOk = !verdictNg;
    qInfo("verdict of position %d (%s): %s", currentDetect + 1, kind == kProductKind ? "product" : "cavity",
          verdictOk ? "OK" : "NG");

    if (verdictOk)
        endDelayedOutput();

    bool display = false;
    if (pulseMode) {
        // Pulses, never a hold or a re-check.
        pulseVerdict(verdictOk);
        display = true;
    } else if (verdictOk) {
        // A verdict reached while the board cannot be told leaves the
        // interlocks as they are: the link's return must not release them.
        const bool release = linkUp() && !linkInterrupted;
        if (!release)
            qWarning("OK verdict while the IO link is down or was interrupted during the cycle: the interlocks stay "
                     "set and the machine is held");
        recheckPending = 0;
        releaseAfterGoodCheck(kind, release);
        if (screenMode == ScreenNgHold && (p.productNgPulse == 0 || kind != kProductKind)) {
            forgetStoredNgHold();
            if (linkHoldNoticeShown) {
                screen.hideNotice();
                linkHoldNoticeShown = false;
            }
            if (modbus)
                modbus->setReadData(ModbusRegisterMap::kNgHoldRegister, 0);
            screenMode = ScreenNormal;
            heldCameras = 0;
            if (kind == kProductKind) {
                releaseProductHold(release);
                screenMode = ScreenNormal;
                ResetRun();
                runState = RunDetecting;
                if (p.machineType == MachineStandard && !isSet(p.semiAutomatic)) {
                    // The cavity detection follows with its own delay.
                    softTrigger = 1;
                    nextDetectRequest = 1;
                }
            } else {
                releaseCavityHold(release);
            }
            // Told once detection runs again: the state the screen gets with
            // it never shows a stop between the hold and the detection.
            screen.holdLeft();
        }
        display = true;
    } else if (kind == kProductKind && isSet(p.productNgPulse)) {
        display = true;
    } else if (screenMode == ScreenNgHold) {
        // Still held, by the cameras that failed again.
        if (ngCameras != 0)
            heldCameras = ngCameras;
    } else if (recheckLeft[kind] > 0) {
        recheckPending = 1;
    } else {
        enterNgHold(kind);
    }

    if (verdictOk && isSet(p.tempAlarmNoStop) && temperatureNg)
        pulseTemperatureAlarm();

    bool skipEjectorCut = false;
    if (display && screenMode != ScreenNgHold && screenMode != ScreenEditPage) {
        screenMode = ScreenShowResult;
        pTimerShow->start(kShowResultMs);
        resultDetect = currentDetect;
        screen.viewsChanged();
        if (pulseMode && verdictNg) {
            lamps->showVerdict(0, 1);
            skipEjectorCut = true;
        } else {
            lamps->showVerdict(1, 0);
        }
    }

    if (!skipEjectorCut && verdictOk && kind == kCavityKind)
        blockEjectorAfterCavity();

    countVerdict(kind, verdictOk, isClearNG);
    pulseAfterVerdict(kind, verdictOk);
    decideResultImages(kind, verdictOk, pulseMode);
    manualSnapshot = false;
    // Whatever led here (a detection, a re-check, the operator's decision),
    // every panel now shows this verdict; the NG cameras blink.
    screen.verdictShown(ngCameras);
    // A good check that cannot release because the link broke (it is down
    // after having worked, or was down while the cycle ran) holds the machine
    // instead of leaving it blocked unsaid. Before the link ever worked the
    // verdict only leaves mould close blocked: the link's first word says so.
    const bool linkBroken = linkInterrupted || (!linkUp() && linkWatch.everOpened());
    if (verdictOk && !pulseMode && !isClearNG && linkBroken && screenMode != ScreenNgHold)
        holdForInterruptedLink();
}

void CycleEngine::enterNgHold(int kind)
{
    QString line;
    quint32 ngCameras = 0;
    for (int c = 0; c < cameraCount(); ++c) {
        if (!cams.exists(c) || !cams.verdict(c).ok) {
            line += text(kNgCameraRow).arg(c + 1);
            ngCameras |= 1u << c;
        }
    }

    if (doorTriggered)
        blockForDoorHold();
    screen.wake();
    if (modbus)
        modbus->setReadData(ModbusRegisterMap::kNgHoldRegister, static_cast<quint16>(kind + 1));
    SetStopDetect();
    screenMode = ScreenNgHold;
    heldCameras = ngCameras;
    screen.holdEntered();
    recheckPending = 0;
    lamps->showVerdict(0, 1);

    storeNgHold(kind, ngCameras);
    // A restored hold had its alarm line from the run that began it; a hold
    // of the link has its reason written by its caller.
    if (restoringHold || ngCameras == 0)
        return;
    line.chop(1);
    line += text(kNgAlarmRow);
    records.record(line);
}

void CycleEngine::countVerdict(int kind, bool verdictOk, bool isClearNG)
{
    if (!(recheckLeft[kind] == 0 || verdictOk) || isClearNG || manualSnapshot)
        return;
    for (int c = 0; c < cameraCount(); ++c) {
        if (!cams.exists(c) || !cams.verdict(c).ok)
            cycleNg[c] = true;
    }
    if (kind != kCavityKind)
        return;
    bool anyNg = false;
    for (int c = 0; c < cameraCount(); ++c) {
        countUp(cycleCounters.cameraTotal[c]);
        if (cycleNg[c]) {
            countUp(cycleCounters.cameraNg[c]);
            anyNg = true;
        }
    }
    if (anyNg)
        countUp(cycleCounters.ng);
    countUp(cycleCounters.total);
    // Handed to the writer at once (an NG hold of this verdict was handed
    // over just before): a hold may wait for hours, and a monitor that dies
    // meanwhile must not lose the cycle. The registers and the screen follow
    // once it is durable.
    storeCounts();
    records.cycleCounted();
}

void CycleEngine::decideResultImages(int kind, bool verdictOk, bool pulseMode)
{
    const SystemParam &p = params();
    const int d = currentDetect;
    if (d < 0 || d >= kDetectPositions)
        return;
    for (int c = 0; c < cameraCount(); ++c) {
        if (!cams.exists(c))
            continue;
        int &state = failImageState[c][d];
        const bool cameraOk = cams.verdict(c).ok;
        if (state == FailImageDue) {
            if (!cameraOk) {
                if (startup.ngImageKeep == 0) {
                    state = FailImageNone;
                } else if (recheckLeft[kind] == 0) {
                    state = pulseMode || (kind == kProductKind && isSet(p.productNgPulse)) ? FailImageNgReady
                                                                                            : FailImageHeld;
                    cams.saveResultImage(c, d, false, doorTriggered != 0);
                }
            } else if (startup.okImageKeep == 0) {
                state = FailImageNone;
            } else {
                state = FailImageOkReady;
                cams.saveResultImage(c, d, true, doorTriggered != 0);
            }
        }
        if (state >= FailImageDontDetect && state <= FailImageRecheckToCavity) {
            markResultImage(c, d, false);
        } else if (state == FailImageRecheck) {
            if (cameraOk) {
                markResultImage(c, d, false);
                cams.saveResultImage(c, d, true, doorTriggered != 0);
                markResultImage(c, d, true);
            } else {
                state = FailImageHeld;
            }
        }
    }

    if (!verdictOk && !pulseMode)
        return;
    for (int c = 0; c < cameraCount(); ++c) {
        for (int j = 0; j < positions(); ++j) {
            int &state = failImageState[c][j];
            const bool okReady = state == FailImageOkReady || state == FailImageNgAndOkReady;
            const bool ngReady = state == FailImageNgReady || state == FailImageNgAndOkReady;
            if (!okReady && !ngReady)
                continue;
            cams.handOverResultImages(c, j, ngReady, okReady);
            state = FailImageNone;
        }
    }
}

void CycleEngine::markResultImage(int camera, int detect, bool ok)
{
    // The picture says how the operator let the hold go, and its state moves
    // on only when there was a picture to say it on.
    int &state = failImageState[camera][detect];
    const FailImageUpdate step = failImageUpdate(state);
    if (cams.updateResultImage(camera, detect, ok, releaseLine(step, language)))
        state = step.nextState;
}
