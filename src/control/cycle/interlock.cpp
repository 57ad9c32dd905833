// When the machine's outputs change, in one place. Output n+1 is bit n of
// the word; "on" blocks for mould close (output 1) and the ejector
// (output 2), raises the alarm (output 3). No other file writes an output:
// the IO link (ControlPort) only carries the word made here to its thread.
//
// Mould close is blocked
//  - in the first word a link holds, before anything is loaded
//    (Interlock::blockAtLinkStart);
//  - from the monitor's first word on (start), until a cavity check says OK;
//    in pulse mode only, the first word is the idle word;
//  - at a cycle start (blockAtCycleStart), unless it is cut only a moment
//    before the cavity (preCutClose: blockBeforeCavity) or only on a cavity
//    alarm, and when the cavity is armed again (blockAtCavityRearm);
//  - when a camera is NG (blockForCameraNg), when a camera cannot be
//    inspected (blockForLostCamera), on a re-check (blockForRecheck,
//    blockForHeldRecheck), in an NG hold (blockForDoorHold,
//    blockForHeldSnapshot, holdWithAlarm, outputsOfRestoredHold);
//  - when no input came for the input time-out (blockForNoInput), when the
//    IO link stops working (blockForLinkLoss), when a step of the cycle
//    throws (blockForFault), at the end of template learning
//    (blockForLearningReview), when detection stops and the settings keep it
//    blocked (outputsWhenStopped), after a good cavity while the close
//    pulse cuts it (blockUntilFirstCavity, OutTimerNotAllowClose), and when
//    the program ends (holdForExit, Interlock::blockForExit), and in the word
//    a start sends before anything else is loaded (outputsBeforeLoad).
// The alarm also sounds, for the alarm time, when a store begins to fail
// (pulseStorageAlarm). It goes off on a standard machine when the safety
// door opens (alarmOffAtDoorOpening).
// The word as it stands goes out again at the end of every pass
// (publishAtPassEnd).
// Mould close is released only
//  - by a good cavity check while the IO link works and was not
//    interrupted during the cycle (releaseAfterGoodCheck, and
//    releaseCavityHold at the end of an NG hold),
//  - by the operator: starting detection (startByOperator's idle word,
//    which keeps it blocked for the close pulse), the
//    return from teaching (releaseAfterTeaching), stopping detection unless
//    the settings keep it blocked (outputsWhenStopped),
//  - in pulse mode by the end of the verdict's pulse (OutTimerNotAllowClose).
// Each of those goes through releaseMouldClose, and the word carries the
// release to the IO thread with its terms (publishOutputs). It is void, and
// mould close stays blocked, when it cannot go out within
// Interlock::kReleaseBoundMs of what earned it, when a newer press edge came
// after the frames its check judged (that edge is a cycle of its own), and,
// once the IO link was lost, until a check whose frames are from after the
// link's return passed (releaseRefusal); the IO thread holds the same terms
// at the wire. Pulse mode has no release: output 1 only pulses an NG.
#include "control/cycle/cycleengine.h"
#include "control/cycle/interlock.h"

#include "control/controlport.h"
#include "control/cycle/cyclerules.h"
#include "control/cycle/cyclescreen.h"
#include "control/iocodec/ioframe.h"
#include "control/modbusserver.h"
#include "control/ngholdrecord.h"
#include "control/statuslamps.h"

#include "base/monotonicclock.h"

#include <QDateTime>
#include <QTimer>

#include <utility>

using namespace CycleRules;

namespace {

// roiAlarmRaised index (a ROI's output index) -> output, from 0. Output 3
// is the alarm and never used; the tenth entry is output 1 again.
constexpr int kRoiAlarmOutput[kMachineOutputs] = {0, 1, 3, 4, 5, 6, 7, 8, 9, 0};
// The mould-close block goes on this many tenths before the cavity check
// at most (preCutClose), with this much slack for the float countdown.
constexpr int kPreCutMax = 99;
constexpr float kPreCutSlack = 0.01f;
constexpr int kTenths = 10;
constexpr int kCavityTrigger = 1;

// Input indexes (input n+1).
constexpr int kMouldOpenInput = 0;
constexpr int kInput3 = 2;
constexpr int kInput4 = 3;
constexpr int kInput5 = 4;

constexpr qint64 kUsPerMs = 1000;
constexpr qint64 kReleaseBoundUs = qint64(Interlock::kReleaseBoundMs) * kUsPerMs;

}  // namespace

void CycleEngine::setOutput(int n, bool on)
{
    if (port)
        port->setOutputBit(n, on);
}

// The word goes out with the terms of the release it carries: made now
// (releaseMouldClose), the one handed over before while it stands, or none,
// and then mould close is blocked in it.
void CycleEngine::publishOutputs()
{
    if (!port)
        return;
    const std::optional<EarnedRelease> by = std::exchange(earnedRelease, std::nullopt);
    if (isSet(params().okNgPulse) || port->outputOn(CycleOutput::kMouldClose)) {
        port->publishOutputs();
        return;
    }
    std::optional<ReleaseGrant> grant;
    if (by) {
        const ReleaseRefusal refusal = releaseRefusal(*by);
        if (refusal.why) {
            qWarning("the release of mould close by %s is void: %s; mould close stays blocked%s", by->by, refusal.why,
                     refusal.recheck ? ", the position is checked again on fresh frames" : "");
            if (refusal.recheck)
                recheckAfterVoidRelease();
            if (refusal.linkOwed)
                showLinkOwedReason();
            setOutput(CycleOutput::kMouldClose, true);
            port->publishOutputs();
            return;
        }
        grant = ReleaseGrant{by->earnedUs + kReleaseBoundUs, by->checkedFromUs, pressInputs()};
        if (linkCheckOwed && by->checkedFromUs != 0) {
            qInfo("a check after the IO link's return passed: mould close may be released again");
            linkCheckOwed = false;
            if (linkOwedNoticeShown) {
                screen.hideNotice();
                linkOwedNoticeShown = false;
            }
        }
    } else if (!port->releaseStands()) {
        // Released in the word, and nothing earned it (or the IO thread found
        // its release void, which it reports): blocked.
        setOutput(CycleOutput::kMouldClose, true);
        port->publishOutputs();
        return;
    }
    port->publishOutputs(port->outputWordWith(CycleOutput::kMouldClose, true), grant);
}

CycleEngine::EarnedRelease CycleEngine::checkRelease() const
{
    return {verdictUs, verdictFromUs, verdictFromUs != 0 ? "a good check" : "the operator's decision"};
}

CycleEngine::EarnedRelease CycleEngine::operatorRelease(const char *command)
{
    return {monotonicUs(), 0, command};
}

void CycleEngine::releaseMouldClose(const EarnedRelease &by)
{
    setOutput(CycleOutput::kMouldClose, false);
    if (!isSet(params().okNgPulse))
        earnedRelease = by;
}

CycleEngine::ReleaseRefusal CycleEngine::releaseRefusal(const EarnedRelease &by) const
{
    // Lost, the link may not have told the machine anything since; what the
    // cycle saw meanwhile is not sure either.
    if (linkCheckOwed && (by.checkedFromUs == 0 || !linkUp() || by.checkedFromUs < linkReturnUs))
        return {"the IO link was lost and no check since its return has passed", false, true};
    if (monotonicUs() - by.earnedUs > kReleaseBoundUs)
        return {"it could not go out within the bound after what earned it", by.checkedFromUs != 0, false};
    if (by.checkedFromUs != 0) {
        const quint32 inputs = pressInputs();
        for (int n = 0; n < kIoWordBits; ++n) {
            if ((inputs & (1u << n)) != 0 && port->activeEdgeAfter(n, by.checkedFromUs))
                return {"a newer press edge came after the frames its check judged", true, false};
        }
    }
    return {};
}

void CycleEngine::publishAtPassEnd()
{
    publishOutputs();
}

// --- the link on its own ---

void Interlock::blockAtLinkStart(ControlPort &port)
{
    port.buildOutputWord();
    port.setOutputBit(CycleOutput::kMouldClose, true);
    port.publishOutputs();
}

bool Interlock::blockForExit(ControlPort &port, int timeoutMs)
{
    port.setOutputBit(CycleOutput::kMouldClose, true);
    port.publishOutputs();
    if (!port.sendsWords()) {
        qWarning("leaving: mould close blocked in the output word, but no IO thread runs to send it; the board keeps "
                 "its last word");
        return false;
    }
    const quint32 word = port.outputWord() & kIoWordMask;
    if (port.waitForEcho(word, timeoutMs)) {
        qInfo("leaving: the IO board confirmed output word 0x%03x (mould close blocked)", word);
        return true;
    }
    qWarning("leaving: the IO board did not confirm output word 0x%03x (mould close blocked) within %d ms", word,
             timeoutMs);
    return false;
}

// --- the monitor's start and end ---

// The idle word of detection's start, with mould close released (the operator's start,
// the end of a hold after a good check) or still blocked (the program's own
// start, before anything was checked). One word either way: a release taken
// back at once would still reach the board in between.
void CycleEngine::startDetecting(MouldClose mouldClose, const EarnedRelease &by)
{
    if (port) {
        idleWord(*port, params(), MouldClose::KeepBlocked);
        if (mouldClose == MouldClose::Release)
            releaseMouldClose(by);
        publishOutputs();
    }
    enterDetecting();
}

void CycleEngine::enterDetecting()
{
    screenMode = ScreenNormal;
    heldCameras = 0;
    std::fill(std::begin(recheckLeft), std::end(recheckLeft), 0);
    recheckPending = 0;
    ResetRun();
    runState = RunDetecting;
}

void CycleEngine::idleWord(ControlPort &port, const SystemParam &p, MouldClose mouldClose)
{
    port.buildOutputWord();
    const bool blockEjector = isSet(p.cutEjectorOnClose)
                              || (p.separateDetectSignal == 1 && isSet(p.ejectorCutAfterProductOk) && p.ejectorPulse > 0);
    if (blockEjector)
        port.setOutputBit(CycleOutput::kEjector, true);
    if (mouldClose == MouldClose::KeepBlocked)
        port.setOutputBit(CycleOutput::kMouldClose, true);
}

// The program's own start, before anything was checked: detection starts
// without releasing anything, whatever the mould holds now is checked
// first. Only in pulse mode, where output 1 merely pulses an NG, is the
// idle word left as it is; with the close pulse after a good cavity mould
// close stays blocked until that cavity (blockUntilFirstCavity). A hold
// the last run ended in keeps its outputs, the alarm on, until
// restoreNgHold takes it up.
void CycleEngine::startWord(ControlPort &port, const SystemParam &p, std::optional<int> storedHoldKind)
{
    idleWord(port, p, isSet(p.okNgPulse) ? MouldClose::Release : MouldClose::KeepBlocked);
    if (isSet(p.closeCutAfterCavityOk) && p.closePulse > 0)
        port.setOutputBit(CycleOutput::kMouldClose, true);
    if (storedHoldKind)
        restoredHoldBits(port, p, *storedHoldKind);
}

// Nothing is loaded yet, no camera and no template: the board hears at once
// the word start() will send, so that a crash's last word (a released
// mould, perhaps with a part in it) does not stand while the program loads.
void CycleEngine::outputsBeforeLoad(ControlPort &port, const SystemParam &p, std::optional<int> storedHoldKind)
{
    startWord(port, p, storedHoldKind);
    port.publishOutputs();
}

void CycleEngine::start()
{
    lamps->switchOn();
    // The word the link started with: a stored hold never gives way to the
    // idle word on the line before it is restored.
    if (port) {
        startWord(*port, params(), NgHoldRecord::storedKind());
        publishOutputs();
    }
    enterDetecting();
    std::fill(std::begin(roiAlarmRaised), std::end(roiAlarmRaised), false);
    manualTrigDetect = positions();
    // The first cycle's time counts from the start.
    cycleTime = 0;
    cycleStamp = QDateTime::currentMSecsSinceEpoch() / kMsPerTenth;
    manualSnapshot = false;
    pTimerRun->start(kFirstRunMs);
}

bool CycleEngine::holdForExit()
{
    return port && Interlock::blockForExit(*port);
}

// The operator's start: the idle word, with mould close kept blocked in it
// when the close pulse after a good cavity keeps it so until that cavity.
void CycleEngine::startByOperator()
{
    const SystemParam &p = params();
    startDetecting(isSet(p.closeCutAfterCavityOk) && p.closePulse > 0 ? MouldClose::KeepBlocked
                                                                      : MouldClose::Release,
                   operatorRelease("the operator's start"));
}

// With the close pulse after a good cavity, mould close stays blocked from
// a start until that cavity.
void CycleEngine::blockUntilFirstCavity()
{
    const SystemParam &p = params();
    if (isSet(p.closeCutAfterCavityOk) && p.closePulse > 0) {
        setOutput(CycleOutput::kMouldClose, true);
        publishOutputs();
    }
}

void CycleEngine::outputsWhenStopped()
{
    if (!port)
        return;
    port->buildOutputWord();
    setOutput(CycleOutput::kMouldClose, true);
    if (params().noCloseWhenStopped != 1)
        releaseMouldClose(operatorRelease("the operator's stop"));
    publishOutputs();
}

void CycleEngine::releaseAfterTeaching()
{
    const SystemParam &p = params();
    if (!isSet(p.okNgPulse)) {
        releaseMouldClose(operatorRelease("the return from teaching"));
        if (isSet(p.cutEjectorOnClose) && isSet(p.detectEnable[0]) && p.productNoEjectorCtrl == 0
            && p.productNgPulse == 0 && p.machineType == MachineStandard)
            setOutput(CycleOutput::kEjector, true);
    }
    publishOutputs();
}

// Learning ended: detection starts again with mould close blocked (outside
// pulse mode) in the same word, until the operator has reviewed the samples.
void CycleEngine::blockForLearningReview()
{
    startDetecting(isSet(params().okNgPulse) ? MouldClose::Release : MouldClose::KeepBlocked,
                   operatorRelease("learning in pulse mode"));
}

// --- the cycle ---

void CycleEngine::blockAtCycleStart(int n)
{
    const SystemParam &p = params();
    if (isSet(p.okNgPulse))
        return;
    bool blockClose = true;
    bool blockEjector = true;
    if (p.machineType == MachineStandard && p.separateDetectSignal == 1) {
        if (n == kMouldOpenInput)
            blockClose = false;
        else if (n == kInput3)
            blockEjector = false;
    }
    if (p.preCutClose == 0 && p.cutCloseOnCavityAlarm == 0 && blockClose)
        setOutput(CycleOutput::kMouldClose, true);
    if (pendingCameras[kProductKind] != 0) {
        if (!isSet(p.productNgPulse) && !isSet(p.cutEjectorOnProductAlarm)) {
            if (p.productNoEjectorCtrl == 0 && blockEjector)
                setOutput(CycleOutput::kEjector, true);
        } else {
            // The product's NG pulses its own outputs: every output but the
            // alarm and mould close goes off. Mould close stays as the cycle
            // start left it until the cavity's verdict.
            for (int out = 0; out < kMachineOutputs; ++out) {
                if (out != CycleOutput::kAlarm && out != CycleOutput::kMouldClose)
                    setOutput(out, false);
            }
        }
    }
    publishOutputs();
}

void CycleEngine::blockAtCavityRearm()
{
    const SystemParam &p = params();
    if (isSet(p.okNgPulse))
        return;
    if (p.preCutClose == 0)
        setOutput(CycleOutput::kMouldClose, true);
    publishOutputs();
}

// The mould-close block goes on preCutClose tenths before the cavity check.
void CycleEngine::blockBeforeCavity()
{
    const SystemParam &p = params();
    if (p.preCutClose >= 1 && p.preCutClose <= kPreCutMax
        && delayLeft[kCavityTrigger] * kTenths <= p.preCutClose + kPreCutSlack && !isSet(p.okNgPulse)) {
        setOutput(CycleOutput::kMouldClose, true);
        publishOutputs();
    }
}

void CycleEngine::delayOutput5()
{
    const SystemParam &p = params();
    const auto delayed = [this](int delay, int timer) {
        if (delay == 0) {
            setOutput(CycleOutput::kDelayed, true);
            publishOutputs();
        } else {
            pTimerOutput5[timer]->start(timerMs(delay, kMsPerTenth));
        }
    };
    if (inputLatched[kInput4] && isSet(p.productDetect))
        delayed(p.firstDelay, 0);
    if (inputLatched[kInput5])
        delayed(p.secondDelay, 1);
}

void CycleEngine::blockForCameraNg(int kind)
{
    const SystemParam &p = params();
    if (!isSet(p.okNgPulse)) {
        if (kind == kProductKind) {
            if (!isSet(p.productNoEjectorCtrl) && !isSet(p.productNgPulse)) {
                setOutput(CycleOutput::kEjector, true);
                if (p.preCutClose == 0 && p.cutCloseOnCavityAlarm == 0 && p.separateDetectSignal == 0)
                    setOutput(CycleOutput::kMouldClose, true);
            }
        } else if (p.preCutClose == 0 || recheckLeft[kCavityKind] == 0) {
            setOutput(CycleOutput::kMouldClose, true);
        }
        if (!(kind == kProductKind && isSet(p.productNgPulse)) && recheckLeft[kind] == 0)
            setOutput(CycleOutput::kAlarm, true);
    }
    publishOutputs();
}

void CycleEngine::blockForLostCamera()
{
    setOutput(CycleOutput::kMouldClose, true);
    publishOutputs();
}

void CycleEngine::blockForRecheck(int kind)
{
    const SystemParam &p = params();
    if (kind == kCavityKind && (p.preCutClose == 0 || recheckLeft[kCavityKind] == 0))
        setOutput(CycleOutput::kMouldClose, true);
    publishOutputs();
}

void CycleEngine::blockForNoInput()
{
    setOutput(CycleOutput::kMouldClose, true);
    publishOutputs();
}

void CycleEngine::blockForFault()
{
    setOutput(CycleOutput::kMouldClose, true);
    setOutput(CycleOutput::kAlarm, true);
    publishOutputs();
}

// --- the verdict ---

void CycleEngine::endDelayedOutput()
{
    setOutput(CycleOutput::kDelayed, false);
    publishOutputs();
}

void CycleEngine::pulseVerdict(bool verdictOk)
{
    const SystemParam &p = params();
    setOutput(CycleOutput::kMouldClose, !verdictOk);
    setOutput(CycleOutput::kEjector, verdictOk);
    setOutput(CycleOutput::kAlarm, !verdictOk);
    publishOutputs();
    if (p.closePulse > 0)
        pTimerNotAllowClose->start(timerMs(p.closePulse, kMsPerTenth));
}

// A good check frees the position's interlock: the ejector after the
// product, mould close after the cavity (not while the models retrain after
// teaching); not at all while the link cannot be trusted.
void CycleEngine::releaseAfterGoodCheck(int kind, bool release)
{
    const SystemParam &p = params();
    if (kind == kProductKind) {
        if (release && !isSet(p.productNoEjectorCtrl) && !isSet(p.productNgPulse))
            setOutput(CycleOutput::kEjector, false);
    } else if (release && !retrainAll) {
        releaseMouldClose(checkRelease());
    }
    publishOutputs();
}

void CycleEngine::releaseProductHold(bool release)
{
    setOutput(CycleOutput::kAlarm, false);
    if (release)
        setOutput(CycleOutput::kEjector, false);
    publishOutputs();
}

void CycleEngine::releaseCavityHold(bool release)
{
    // The idle word allows mould close; made while the board is unreachable,
    // it must not reach the board when the link returns.
    startDetecting(release ? MouldClose::Release : MouldClose::KeepBlocked, checkRelease());
}

void CycleEngine::pulseTemperatureAlarm()
{
    setOutput(CycleOutput::kAlarm, true);
    publishOutputs();
    pTimerAlarmPulse->start(timerMs(params().alarmDuration, kMsPerTenth));
}

// A store that cannot write (a full, read-only or frozen disk) sounds the
// alarm for the alarm time, as a temperature alarm that does not stop the
// machine: the cycle goes on, its counts kept in memory, and the interlocks
// stay as the checks set them.
void CycleEngine::pulseStorageAlarm()
{
    setOutput(CycleOutput::kAlarm, true);
    publishOutputs();
    pTimerAlarmPulse->start(timerMs(params().alarmDuration, kMsPerTenth));
}

void CycleEngine::blockEjectorAfterCavity()
{
    const SystemParam &p = params();
    if (isSet(p.detectEnable[0]) && isSet(p.cutEjectorOnClose) && !isSet(p.productNoEjectorCtrl)
        && !isSet(p.productNgPulse)) {
        setOutput(CycleOutput::kEjector, true);
        publishOutputs();
    }
}

void CycleEngine::pulseAfterVerdict(int kind, bool verdictOk)
{
    const SystemParam &p = params();
    if (isSet(p.productNgPulse) && kind == kProductKind && !verdictOk) {
        for (int i = 0; i < kMachineOutputs; ++i) {
            if (roiAlarmRaised[i])
                setOutput(kRoiAlarmOutput[i], true);
        }
        if (!isSet(p.productNoEjectorCtrl))
            setOutput(CycleOutput::kEjector, true);
        publishOutputs();
        if (p.ejectorPulse > 0)
            pTimerOutNG->start(timerMs(p.ejectorPulse, kMsPerTenth));
        return;
    }
    if (!verdictOk)
        return;
    if (isSet(p.closeCutAfterCavityOk) && kind == kCavityKind && p.closePulse > 0)
        pTimerNotAllowClose->start(timerMs(p.closePulse, kMsPerTenth));
    if (isSet(p.ejectorCutAfterProductOk) && kind == kProductKind && p.ejectorPulse > 0)
        pTimerNotAllowThimble->start(timerMs(p.ejectorPulse, kMsPerTenth));
}

void CycleEngine::OutTimerOutNG()
{
    pTimerOutNG->stop();
    const SystemParam &p = params();
    if (!isSet(p.productNoEjectorCtrl))
        setOutput(CycleOutput::kEjector, false);
    if (isSet(p.productNgPulse)) {
        for (int i = 0; i < kMachineOutputs; ++i) {
            if (roiAlarmRaised[i])
                setOutput(kRoiAlarmOutput[i], false);
        }
    }
    publishOutputs();
}

void CycleEngine::OutTimerNotAllowClose()
{
    pTimerNotAllowClose->stop();
    if (isSet(params().okNgPulse)) {
        setOutput(CycleOutput::kMouldClose, false);
        setOutput(CycleOutput::kEjector, false);
        setOutput(CycleOutput::kAlarm, false);
    } else if (runState != RunStopped) {
        setOutput(CycleOutput::kMouldClose, true);
    } else {
        return;
    }
    publishOutputs();
}

void CycleEngine::OutTimerNotAllowThimble()
{
    pTimerNotAllowThimble->stop();
    if (isSet(params().okNgPulse)) {
        setOutput(CycleOutput::kMouldClose, false);
        setOutput(CycleOutput::kEjector, false);
    } else if (runState != RunStopped) {
        setOutput(CycleOutput::kEjector, true);
    } else {
        return;
    }
    publishOutputs();
}

void CycleEngine::OutTimerAlarmPulse()
{
    // A temperature pulse that ends during an NG hold leaves the hold's
    // alarm on.
    if (screenMode == ScreenNgHold)
        return;
    setOutput(CycleOutput::kAlarm, false);
    publishOutputs();
}

void CycleEngine::OutTimerOutput5(int index)
{
    if (index < 0 || index >= kDetectPositions)
        return;
    setOutput(CycleOutput::kDelayed, true);
    publishOutputs();
    pTimerOutput5[index]->stop();
}


// --- the NG hold ---

void CycleEngine::blockForDoorHold()
{
    setOutput(CycleOutput::kMouldClose, true);
    publishOutputs();
}

void CycleEngine::blockForHeldSnapshot(int detect)
{
    const SystemParam &p = params();
    if (!isSet(p.okNgPulse)) {
        setOutput(CycleOutput::kMouldClose, true);
        if (detect == kProductKind && !isSet(p.productNoEjectorCtrl) && !isSet(p.productNgPulse))
            setOutput(CycleOutput::kEjector, true);
    }
    publishOutputs();
}

void CycleEngine::blockForHeldRecheck(int kind)
{
    const SystemParam &p = params();
    if (kind == kCavityKind) {
        if (!isSet(p.cutCloseOnCavityAlarm))
            setOutput(CycleOutput::kMouldClose, true);
    } else if (!isSet(p.productNoEjectorCtrl) && !isSet(p.productNgPulse) && !isSet(p.cutEjectorOnProductAlarm)) {
        setOutput(CycleOutput::kEjector, true);
    }
    publishOutputs();
}

// The outputs a stored hold had: mould close and the alarm, and the ejector
// of a product hold where the cycle drives it.
void CycleEngine::outputsOfRestoredHold(int kind)
{
    if (!port)
        return;
    restoredHoldBits(*port, params(), kind);
    publishOutputs();
}

void CycleEngine::restoredHoldBits(ControlPort &port, const SystemParam &p, int kind)
{
    port.setOutputBit(CycleOutput::kMouldClose, true);
    if (kind == kProductKind && !isSet(p.productNoEjectorCtrl) && !isSet(p.productNgPulse))
        port.setOutputBit(CycleOutput::kEjector, true);
    port.setOutputBit(CycleOutput::kAlarm, true);
}

void CycleEngine::holdWithAlarm()
{
    setOutput(CycleOutput::kMouldClose, true);
    setOutput(CycleOutput::kAlarm, true);
    publishOutputs();
}

// The operator left the live picture of a hold: the alarm has been heard.
void CycleEngine::silenceHoldAlarm()
{
    if (screenMode != ScreenNgHold)
        return;
    setOutput(CycleOutput::kAlarm, false);
    publishOutputs();
}

// --- the safety door ---

// The door opened on a standard machine: the alarm has been heard. An
// opened door also lets the operator let a held mould go or teach its
// picture (safetyDoorOpened). Two-colour machines and rotary tables leave
// both alone.
void CycleEngine::alarmOffAtDoorOpening()
{
    const int machine = params().machineType;
    if (machine == MachineTwoColour || machine == MachineRotaryTable)
        return;
    setOutput(CycleOutput::kAlarm, false);
    publishOutputs();
    safetyDoorOpened = true;
}

// --- the IO link ---

// The word the link sends first when it returns keeps the mould blocked;
// verdicts meanwhile release nothing.
void CycleEngine::blockForLinkLoss()
{
    setOutput(CycleOutput::kMouldClose, true);
    publishOutputs();
}

// The IO thread sent the word with mould close blocked instead of its
// release: the word says so too.
void CycleEngine::blockForVoidRelease()
{
    if (isSet(params().okNgPulse))
        return;
    setOutput(CycleOutput::kMouldClose, true);
    publishOutputs();
}

// A press cycle no check looks at: whatever the mould holds now was not
// seen. The next good check whose frames are newer releases it.
void CycleEngine::blockForUninspectedCycle()
{
    if (isSet(params().okNgPulse))
        return;
    setOutput(CycleOutput::kMouldClose, true);
    publishOutputs();
}
