// The cycle step: one pass reads the machine's inputs, has every camera
// take its newest frame, watches the cameras and, by the screen and run
// state, releases an NG hold, re-checks, starts a cycle, re-arms the cavity
// detection or starts the delay of a triggered detection position.
#include "control/cycle/cycleengine.h"

#include "control/controlport.h"
#include "control/cycle/cyclecameras.h"
#include "control/cycle/cyclerecords.h"
#include "control/cycle/cyclerules.h"
#include "control/cycle/cyclescreen.h"
#include "control/mainwindowtexts.h"
#include "base/failimagestate.h"
#include "base/monotonicclock.h"
#include "base/wallclock.h"

#include <QDateTime>
#include <QScopedValueRollback>
#include <QTimer>

#include <algorithm>
#include <exception>
#include <iterator>

using namespace CycleRules;

namespace {

constexpr int kEvaluatedInputs = 8;  // inputs 1..8 take part in the cycle
constexpr int kAnyStationInput = 255;
constexpr float kTenthsPerSecond = 10.0f;

// Input indexes (input n+1).
constexpr int kMouldOpenInput = 0;
constexpr int kDoorInput = 1;
constexpr int kInput3 = 2;
constexpr int kInput4 = 3;
constexpr int kInput5 = 4;

}  // namespace

void CycleEngine::Run()
{
    if (inStep) {
        // A prompt inside a pass runs the event loop; the pass that opened
        // it goes on when it closes. Meanwhile the board is kept talking.
        pTimerRun->start(kRunIntervalMs);
        if (port)
            port->refreshHeartbeat();
        return;
    }
    const QScopedValueRollback<bool> running(inStep, true);
    const quint32 inputsSeen = port ? port->sharedWords().sharedInputWord() : 0;
    runGuarded("cycle step", [this] { runPass(); });
    // The pass's output word is out; the frames it took are in before the
    // next command, so whatever reads them after a pass finds them. An
    // input that changes meanwhile cuts the wait short: its edge is handled
    // at once, and whatever reads the frames still coming waits for them.
    runGuarded("frames of the cycle step", [this, inputsSeen] {
        cams.waitForFrames([this, inputsSeen] { return port && port->sharedWords().sharedInputWord() != inputsSeen; });
    });
}

void CycleEngine::runGuarded(const char *where, const std::function<void()> &work)
{
    try {
        work();
    } catch (const std::exception &error) {
        stepFault(where, error.what());
    } catch (...) {
        stepFault(where, "unknown exception");
    }
}

void CycleEngine::stepFault(const char *where, const char *what)
{
    qCritical("%s failed (%s): mould close stays blocked and the alarm is on", where, what);
    blockForFault();
    if (!pTimerRun->isActive())
        pTimerRun->start(kRunIntervalMs);
    if (port)
        port->refreshHeartbeat();
}

void CycleEngine::endPass()
{
    publishAtPassEnd();
    pTimerRun->start(kRunIntervalMs);
    if (port)
        port->refreshHeartbeat();
}

// The safety door's input against its level at the last pass: the door
// opens when input 2 goes inactive (its raw bit falls, or rises when the
// input is inverted). The levels the board first reports are no edge.
void CycleEngine::followSafetyDoor()
{
    if (!port->inputLevelsKnown())
        return;
    const bool level = port->lastLevel(kDoorInput);
    const bool was = doorLevelKnown ? doorLevel : level;
    doorLevelKnown = true;
    doorLevel = level;
    const bool wentInactive = isSet(params().inputInvert[kDoorInput]) ? (!was && level) : (was && !level);
    if (wentInactive)
        alarmOffAtDoorOpening();
}

bool CycleEngine::delayRunning() const
{
    for (int k = 0; k < positions(); ++k) {
        if (pTimerDelay[k]->isActive())
            return true;
    }
    return false;
}

void CycleEngine::runPass()
{
    const SystemParam &p = params();
    ++passCount;

    // Counts up to the white balance and stays there until a camera loss.
    if (whiteBalancePasses < kWhiteBalancePass && ++whiteBalancePasses == kWhiteBalancePass)
        cams.whiteBalance();

    const bool delaying = delayRunning();
    if (delaying)
        softTrigger = -1;

    // An edge is confirmed at once, or after the debounce time if the input
    // is still active then. Edges during a detection delay are dropped, and
    // so are edges that came between two passes before the newest: a press
    // edge among them is a cycle no check will look at, and is told.
    if (port) {
        for (int n = 0; n < kEvaluatedInputs; ++n) {
            int edges = port->evalEdges(n);
            if (edges == 0)
                continue;
            // With a confirmation time, edges close together are one input
            // bouncing.
            if (p.debounceTime != 0)
                edges = 1;
            if (delaying) {
                tellUninspected(n, edges, "it came while a detection delay ran");
                continue;
            }
            if (edges > 1)
                tellUninspected(n, edges - 1, "a newer edge came before the cycle step looked");
            if (inputLatched[n])
                tellUninspected(n, 1, "a newer edge came before a cycle started for it");
            if (screenMode == ScreenNgHold && startsCycle(n) && !releasesHold(n)) {
                tellUninspected(n, 1, "the machine is held");
                continue;
            }
            pTimerCheckInput[n]->stop();
            if (p.debounceTime == 0)
                inputLatched[n] = true;
            else
                pTimerCheckInput[n]->start(timerMs(p.debounceTime, kMsPerTenth));
        }
        followSafetyDoor();
    }

    // The external-trigger frame mask is not kept: nothing would read it
    // (frames never start a cycle).
    cams.takeFrames();

    if (const int uninspectable = cams.uninspectable()) {
        cameraLostPass(uninspectable);
        return;
    }
    // Every camera can be inspected: a later loss is a new one.
    lossesAnswered = 0;
    if (!camerasOk) {
        camerasOk = true;
        screen.hideNotice();
    }

    // Every way out of a hold passes here within a pass; the stored hold
    // goes with it.
    if (holdStored && screenMode != ScreenNgHold)
        forgetStoredNgHold();

    if (screenMode == ScreenNgHold) {
        releaseNgHold();
        pTimerInCheck->stop();
        endPass();
        return;
    }

    if (recheckPending) {
        runPendingRecheck();
        pTimerInCheck->stop();
        endPass();
        return;
    }

    if (isSet(p.doorTriggersDetect) && runState != RunStopped)
        detectOnDoor();

    if (runState == RunStopped || learningPromptPending) {
        followStationWhileStopped();
        if (!learningPromptPending)
            showSnapshotWhileStopped();
        pTimerInCheck->stop();
        endPass();
        return;
    }

    if (isSet(p.continuousCapture) && !delaying && screenMode != ScreenNgHold)
        softTrigger = kMouldOpenInput;
    if (takeManualSnapshot()) {
        endPass();
        return;
    }
    delayOutput5();

    if (!delaying) {
        for (int n = 0; n < kEvaluatedInputs; ++n) {
            if (!inputLatched[n] && softTrigger != n)
                continue;
            const qint64 inputUs = momentOfInput(n, inputLatched[n]);
            inputLatched[n] = false;
            softTrigger = -1;
            if (startsCycle(n))
                startCycle(n);
            int newStation = station;
            if (pendingCameras[kCavityKind] != 0 && rearmsCavity(n, &newStation)) {
                station = newStation;
                rearmCavity(n);
            }
            if (pendingCameras[kCavityKind] != 0 && !runTriggers(n, inputUs)) {
                endPass();
                return;
            }
        }
        screen.viewsChanged();
    }
    // A release voided before this pass is checked again at its end, once
    // the edges that came meanwhile had their say (a newer press edge starts
    // a cycle of its own instead); one voided in this pass waits for the
    // next, whose edges come first.
    if (releaseRecheckDetect >= 0 && releaseRecheckAskedIn < passCount && !delayRunning())
        checkAgainForRelease();
    endPass();
}

void CycleEngine::recheckAfterVoidRelease()
{
    releaseRecheckDetect = positionOfTrigger(1);
    releaseRecheckAskedIn = passCount;
}

// The cavity whose release did not go out is checked again on frames taken
// from now; the cycle was counted with its first verdict.
void CycleEngine::checkAgainForRelease()
{
    const int detect = std::exchange(releaseRecheckDetect, -1);
    if (detect < 0 || detect >= kDetectPositions || runState != RunDetecting || screenMode == ScreenNgHold
        || recheckPending || learningReview)
        return;
    const int kind = positionKind(detect);
    qInfo("position %d checked again on fresh frames: its release of mould close did not go out", detect + 1);
    currentDetect = detect;
    recheckLeft[kind] = 0;
    pendingCameras[kind] = 0;
    if (isSet(params().detectEnable[detect])) {
        for (int c = 0; c < cameraCount(); ++c) {
            pendingCameras[kind] |= 1 << c;
            failImageState[c][detect] = FailImageDue;
        }
        judgeFramesFrom(monotonicUs());
        checkAhead(allCameras(), detect);
        for (int c = 0; c < cameraCount(); ++c)
            RunAlgorithm(c, detect);
    }
    CheckNG(true);
}

// Told once per edge: a log line, an operation-log row. Only while the
// monitor looks at the cycles (detection runs, or a hold holds the press);
// a stop the operator chose leaves the press to itself.
void CycleEngine::tellUninspected(int n, int edges, const char *why)
{
    if (edges <= 0 || !startsCycle(n) || (runState == RunStopped && screenMode != ScreenNgHold))
        return;
    qWarning("%d edge(s) of input %d not inspected (%s): mould close stays blocked until a check of a later cycle",
             edges, n + 1, why);
    for (int i = 0; i < edges; ++i)
        records.record(text(MainWindowText::CycleNotInspected));
    blockForUninspectedCycle();
}

quint32 CycleEngine::pressInputs() const
{
    quint32 inputs = 0;
    for (int n = 0; n < kEvaluatedInputs; ++n) {
        if (startsCycle(n))
            inputs |= 1u << n;
    }
    return inputs;
}

void CycleEngine::judgeFramesFrom(qint64 us)
{
    checkFromUs = us;
    cams.checkFramesFrom(us);
}

// The safety door, a soft trigger or (semi-automatic, past the product)
// input 3 releases the hold: the ROI page re-checks the held position, and
// its verdict decides whether the hold ends.
bool CycleEngine::releasesHold(int n) const
{
    return n == kDoorInput || (n == kInput3 && currentDetect > 0 && isSet(params().semiAutomatic));
}

void CycleEngine::releaseNgHold()
{
    const SystemParam &p = params();
    const bool release =
        inputLatched[kDoorInput] || softTrigger == 1 || (releasesHold(kInput3) && inputLatched[kInput3]);
    if (!release)
        return;
    const bool releasedByInput3 = !inputLatched[kDoorInput] && softTrigger != 1;
    inputLatched[kMouldOpenInput] = false;
    inputLatched[kDoorInput] = false;
    // Input 3 is consumed by the release it caused: left latched it would
    // re-check again at every pass while the re-check stays NG.
    if (releasedByInput3)
        inputLatched[kInput3] = false;
    softTrigger = -1;
    if (recheckQueued)
        return;  // one re-check at a time: a release meanwhile is dropped
    for (int c = 0; c < cameraCount(); ++c)
        cams.clearPositionMarks(c);
    if (p.machineType == MachineRotaryTable && port) {
        const bool mouldOpen = port->readIoBit(ControlPort::kInputKind, kMouldOpenInput);
        const bool input4 = port->readIoBit(ControlPort::kInputKind, kInput4);
        if (mouldOpen && !input4)
            station = 1;
        else if (!mouldOpen && input4)
            station = 0;
    }
    // The re-check may ask questions (saving the page's edits): it runs from
    // the event loop, never inside this pass.
    recheckQueued = true;
    QTimer::singleShot(0, this, [this] {
        runGuarded("re-check of the NG hold", [this] {
            if (screenMode == ScreenNgHold)
                screen.recheckHold();
        });
        recheckQueued = false;
    });
}

void CycleEngine::runPendingRecheck()
{
    const SystemParam &p = params();
    const int kind = positionKind(currentDetect);
    if (recheckLeft[kind] <= 0)
        return;
    --recheckLeft[kind];
    pendingCameras[kind] = 0;
    blockForRecheck(kind);
    if (isSet(p.detectEnable[currentDetect])) {
        for (int c = 0; c < cameraCount(); ++c)
            pendingCameras[kind] |= 1 << c;
        judgeFramesFrom(monotonicUs());
        checkAhead(allCameras(), currentDetect);
        for (int c = 0; c < cameraCount(); ++c)
            RunAlgorithm(c, currentDetect);
    }
    // A verdict even when the position was switched off meanwhile: it ends
    // the pending re-check, which would otherwise stop every later cycle.
    CheckNG(false);
}

void CycleEngine::detectOnDoor()
{
    if (!inputLatched[kDoorInput] && softTrigger != 1)
        return;
    softTrigger = -1;
    const bool bothStations = twoStations(params());
    for (int c = 0; c < cameraCount(); ++c) {
        for (int position : {1, 3}) {
            if (position == 3 && !bothStations)
                continue;
            cams.clearPositionMark(c, position);
            failImageState[c][position] = FailImageDue;
        }
    }
    doorTriggered = 1;
    triggerUs[1] = monotonicUs();
    releaseRecheckDetect = -1;
    TimerUp(1);
    doorTriggered = 0;
}

// Stopped: inputs are consumed; a two-colour machine still follows its
// station, so the next start detects the right positions.
void CycleEngine::followStationWhileStopped()
{
    const SystemParam &p = params();
    // Learning's review waits for the operator: no cycle starts meanwhile.
    for (int n = 0; n <= kInput4; ++n) {
        if (inputLatched[n] && n != kDoorInput)
            tellUninspected(n, 1, "the samples are being reviewed");
    }
    inputLatched[kMouldOpenInput] = false;
    inputLatched[kDoorInput] = false;
    if (p.machineType == MachineTwoColour) {
        if (inputLatched[kInput3] && p.moldSide != 1)
            station = 1;
        if (inputLatched[kInput4] && p.moldSide != 0)
            station = 0;
    }
    inputLatched[kInput3] = false;
    inputLatched[kInput4] = false;
}

bool CycleEngine::takeManualSnapshot()
{
    const int m = manualTrigDetect;
    if (m < 0 || m >= positions())
        return false;
    manualTrigDetect = positions();
    const SystemParam &p = params();
    const bool enabled = isSet(p.detectEnable[m])
                         || (twoStations(p) && m + 2 < kDetectPositions && isSet(p.detectEnable[m + 2]));
    if (!enabled)
        return false;
    if (pTimerDelay[m]->isActive()) {
        // The running delay detects the position anyway; a snapshot now would
        // only shorten it and leave that detection uncounted.
        qInfo("manual snapshot of position %d dropped: its detection delay is running", m + 1);
        return false;
    }
    records.checkResultDate();
    markCycleStart();
    manualSnapshot = true;
    if (m == kProductKind)
        std::fill(std::begin(roiAlarmRaised), std::end(roiAlarmRaised), false);
    recheckLeft[kProductKind] = 0;
    recheckLeft[kCavityKind] = 0;
    for (int c = 0; c < cameraCount(); ++c)
        failImageState[c][m] = FailImageDue;
    triggerUs[m] = monotonicUs();
    TimerUp(m);
    if (screenMode != ScreenNgHold)
        return false;
    blockForHeldSnapshot(m);
    return true;
}

bool CycleEngine::startsCycle(int n) const
{
    const SystemParam &p = params();
    if (p.machineType == MachineRotaryTable)
        return (n == kMouldOpenInput && p.moldSide != 1) || (n == kInput4 && p.moldSide != 0);
    return n == kMouldOpenInput || (n == kInput3 && isSet(p.separateDetectSignal));
}

// The result row and the cycle time start now.
void CycleEngine::markCycleStart()
{
    // The row's stamp is on the records' clock; the cycle time on the
    // system's, as its previous start was.
    resultRowStart = wallClockNow();
    const qint64 tenths = QDateTime::currentMSecsSinceEpoch() / kMsPerTenth;
    cycleTime = static_cast<int>(tenths - cycleStamp);
    cycleStamp = tenths;
}

void CycleEngine::startCycle(int n)
{
    const SystemParam &p = params();
    // The cycle before never reached its cavity check (its trigger never
    // came): it passed unseen.
    if (cavityOwed)
        tellUninspected(n, 1, "its cycle started again before the cavity was checked");
    // This cycle's checks decide; a release the last one could not send is
    // not checked again.
    releaseRecheckDetect = -1;
    records.cycleBegan(QDateTime::currentSecsSinceEpoch());

    std::fill(std::begin(cycleNg), std::end(cycleNg), false);
    records.checkResultDate();
    markCycleStart();

    // The no-input watchdog: the next cycle start after a warning only
    // takes the warning away.
    if (!inCheckWarned && p.inputTimeout > 0) {
        pTimerInCheck->start(timerMs(p.inputTimeout, kMsPerSecond));
    } else if (inCheckWarned) {
        inCheckWarned = false;
        screen.hideNotice();
    }

    std::fill(pendingCameras, pendingCameras + positions(), 0);
    safetyDoorOpened = false;
    std::fill(std::begin(roiAlarmRaised), std::end(roiAlarmRaised), false);
    recheckLeft[kProductKind] = 0;
    recheckLeft[kCavityKind] = isSet(p.okNgPulse) ? 0 : p.cavityRecheck;
    for (int c = 0; c < cameraCount(); ++c) {
        for (int j = 0; j < positions(); ++j) {
            if (isSet(p.detectEnable[j]))
                pendingCameras[j % 2] |= 1 << c;
            cams.clearPositionMark(c, j);
            failImageState[c][j] = FailImageDue;
        }
    }

    cavityOwed = pendingCameras[kCavityKind] != 0;
    blockAtCycleStart(n);
    if (p.machineType == MachineRotaryTable)
        station = n == kMouldOpenInput ? 1 : 0;
}

bool CycleEngine::rearmsCavity(int n, int *newStation) const
{
    const SystemParam &p = params();
    switch (p.machineType) {
    case MachineStandard:
        return n == kInput3 && isSet(p.semiAutomatic);
    case MachineTwoColour:
        if (n == kInput3 && p.moldSide != 1) {
            *newStation = 1;
            return true;
        }
        if (n == kInput4 && p.moldSide != 0) {
            *newStation = 0;
            return true;
        }
        return false;
    case MachineRotaryTable:
        return n == kInput3;
    default:
        return false;
    }
}

void CycleEngine::rearmCavity(int)
{
    const SystemParam &p = params();
    pendingCameras[kCavityKind] = 0;
    const bool cavityOn =
        isSet(p.detectEnable[1]) || (twoStations(p) && isSet(p.detectEnable[3]));
    for (int c = 0; c < cameraCount(); ++c) {
        cams.clearPositionMarks(c);
        if (cavityOn)
            pendingCameras[kCavityKind] |= 1 << c;
    }
    blockAtCavityRearm();
}

qint64 CycleEngine::momentOfInput(int n, bool edge) const
{
    const qint64 edgeUs = edge && port ? port->edgeUs(n) : 0;
    return edgeUs > 0 ? edgeUs : monotonicUs();
}

bool CycleEngine::runTriggers(int n, qint64 inputUs)
{
    const SystemParam &p = params();
    const bool bothStations = twoStations(p);
    const int triggers = bothStations ? 2 : positions();
    for (int k = 0; k < triggers; ++k) {
        const int position = k + (bothStations && station == 0 ? 2 : 0);
        if (position >= kDetectPositions || !isSet(p.detectEnable[position]) || pTimerDelay[k]->isActive())
            continue;
        const int trigger = k < int(std::size(p.trigInput)) ? p.trigInput[k] : -1;
        bool match = trigger == n;
        if (!match) {
            switch (p.machineType) {
            case MachineStandard:
                if (k == nextDetectRequest) {
                    match = true;
                    delayAccumulator = 0;
                    nextDetectRequest = -1;
                    inputUs = monotonicUs();  // requested now, whatever the input
                }
                break;
            case MachineTwoColour:
                match = trigger == kAnyStationInput && (n == kInput3 || n == kInput4);
                break;
            case MachineRotaryTable:
                match = trigger == kAnyStationInput && (n == kInput4 || n == kMouldOpenInput);
                break;
            default:
                break;
            }
        }
        if (!match)
            continue;
        // Standard machine, automatic, with product detection: the cavity
        // delay counts on from the product delay of the same trigger.
        if (k == 0 || bothStations || isSet(p.semiAutomatic) || p.productDetect == 0)
            delayAccumulator = p.trigInDelay[k];
        else
            delayAccumulator += p.trigInDelay[k];
        // The check judges only frames begun once the delay after the
        // input's edge has run.
        triggerUs[k] = inputUs + qint64(delayAccumulator) * kMsPerTenth * 1000;
        if (delayAccumulator == 0) {
            delayLeft[k] = 0;
            TimerUp(k);
            if (runState == RunStopped)
                return false;
        } else {
            delayLeft[k] = delayAccumulator / kTenthsPerSecond;
            pTimerDelay[k]->start(kDelayTickMs);
            stepPhase = PhaseDelaying;
        }
    }
    return true;
}
