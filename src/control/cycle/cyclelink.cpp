// The IO-board link as the cycle meets it: a link that stops working
// (port lost, board silent, replies too late, outputs not applied) blocks
// mould close at once, and a cycle it interrupted ends in an NG hold with
// the alarm and its reason, released the usual ways by a re-check. Whatever
// the cycle was doing, from the loss on nothing releases mould close (an
// operator's start or stop, the return from teaching) until a check whose
// frames are from after the link's return passed.
#include "control/cycle/cycleengine.h"

#include "control/controlport.h"
#include "control/cycle/cyclerules.h"
#include "control/mainwindowtexts.h"
#include "control/cycle/cyclerecords.h"
#include "control/cycle/cyclescreen.h"
#include "base/monotonicclock.h"

using namespace CycleRules;

namespace {

constexpr int kCavityOfStation1 = 1;
constexpr int kCavityOfStation0 = 3;

MainWindowText lossText(ControlPort::LinkFault fault)
{
    switch (fault) {
    case ControlPort::LinkFault::RepliesLate:
        return MainWindowText::LinkLate;
    case ControlPort::LinkFault::OutputsNotApplied:
        return MainWindowText::LinkOutputsNotApplied;
    default:
        return MainWindowText::LinkLost;
    }
}

const char *faultName(ControlPort::LinkFault fault)
{
    switch (fault) {
    case ControlPort::LinkFault::PortClosed:
        return "the port is lost";
    case ControlPort::LinkFault::BoardSilent:
        return "the board does not answer";
    case ControlPort::LinkFault::RepliesLate:
        return "the board answers too late";
    case ControlPort::LinkFault::OutputsNotApplied:
        return "the board does not apply the outputs";
    case ControlPort::LinkFault::None:
        break;
    }
    return "unknown";
}

}  // namespace

bool CycleEngine::linkUp() const
{
    return port && port->isLinkOpen();
}

void CycleEngine::linkState(bool open)
{
    switch (linkWatch.update(open)) {
    case IoLinkWatch::Change::Connected:
        qInfo("IO board link up");
        break;
    case IoLinkWatch::Change::Lost: {
        const ControlPort::LinkFault fault = port ? port->linkFault() : ControlPort::LinkFault::PortClosed;
        qWarning("IO board link lost (%s): inputs are unknown and outputs do not reach the machine; "
                 "mould close is blocked from the link's return on",
                 faultName(fault));
        linkCheckOwed = true;
        blockForLinkLoss();
        records.record(text(lossText(fault)));
        // Whatever the cycle was doing, nothing it saw meanwhile is sure: a
        // running monitor holds the machine until a re-check.
        if (runState != RunStopped && screenMode != ScreenNgHold)
            linkInterrupted = true;
        break;
    }
    case IoLinkWatch::Change::Restored:
        qInfo("IO board link restored");
        linkReturnUs = monotonicUs();
        records.record(text(MainWindowText::LinkRestored));
        if (linkInterrupted)
            holdForInterruptedLink();
        else if (linkCheckOwed && screenMode != ScreenNgHold)
            showLinkOwedReason();
        break;
    case IoLinkWatch::Change::None:
        break;
    }
}

void CycleEngine::holdForInterruptedLink()
{
    linkInterrupted = false;
    if (screenMode == ScreenNgHold || runState == RunStopped)
        return;
    const SystemParam &p = params();
    // The re-check that releases the hold looks at the cavity of the
    // station that runs, whatever position the cycle had reached.
    currentDetect = twoStations(p) && station == 0 ? kCavityOfStation0 : kCavityOfStation1;
    qWarning("the IO link was interrupted during the cycle: the machine is held with the alarm until a re-check "
             "releases it");
    holdWithAlarm();
    records.record(text(MainWindowText::LinkInterruptedHold));
    showLinkHoldReason();
    enterNgHold(kCavityKind);
}

void CycleEngine::showLinkHoldReason()
{
    screen.showNotice(text(MainWindowText::LinkInterruptedHold));
    linkHoldNoticeShown = true;
}

void CycleEngine::showLinkOwedReason()
{
    qInfo("mould close stays blocked until a check after the IO link's return passes");
    screen.showNotice(text(MainWindowText::LinkCheckOwed));
    linkOwedNoticeShown = true;
}

void CycleEngine::releaseVoided(int why)
{
    const auto reason = static_cast<ReleaseVoid>(why);
    const bool recheck = reason != ReleaseVoid::LinkLost;
    qWarning("the IO thread did not send the release of mould close (%s): mould close stays blocked%s",
             reason == ReleaseVoid::Late        ? "not out within its bound"
             : reason == ReleaseVoid::NewerEdge ? "a newer press edge"
                                                : "the IO link was lost",
             recheck ? ", the cavity is checked again on fresh frames" : "");
    blockForVoidRelease();
    if (recheck && runState != RunStopped)
        recheckAfterVoidRelease();
}
