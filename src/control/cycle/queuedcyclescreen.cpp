/*
 * Carries every screen and record call made in the cycle thread to the interface thread, in the
 * order made, through a call queue that runs there. Each post takes a numbered snapshot of the
 * source cycle's state, counters and running delays in the cycle thread. The queued call first
 * applies that snapshot to the mirror, then calls the real screen or records, so the screen reads
 * the state the call speaks of.
 */
#include "control/cycle/queuedcyclescreen.h"

#include "control/cycle/cycleengine.h"

#include <optional>
#include <utility>

QueuedCycleScreen::QueuedCycleScreen(CycleScreen &screenSide, CycleRecords &recordSide, QObject &screenContext,
                                     CycleState &shownState)
    : screen(screenSide)
    , records(recordSide)
    , context(&screenContext)
    , mirror(shownState)
{
    // Moving the queue to the context's thread makes every posted lambda run there, not in the
    // cycle thread that posts it.
    calls.moveToThread(screenContext.thread());
}

void QueuedCycleScreen::post(std::function<void()> call)
{
    // The copy is taken here, in the cycle thread, where the state is
    // changed; the interface thread only ever reads its mirror.
    std::optional<Snapshot> copy;
    // Without a source no copy is taken, so the mirror keeps whatever it held.
    if (source)
        copy = snapshot();
    calls.post([this, copy = std::move(copy), call = std::move(call)] {
        // The context is guarded by a weak pointer: once it is destroyed, the call and its copy
        // are both dropped.
        if (!context)
            return;
        if (copy)
            apply(*copy);
        if (call)
            call();
    });
}

QueuedCycleScreen::Snapshot QueuedCycleScreen::snapshot()
{
    Snapshot copy;
    if (source) {
        copy.state = source->state();
        copy.runningDelays = source->runningDelays();
        copy.counters = source->counters();
    }
    copy.number = ++taken;
    return copy;
}

void QueuedCycleScreen::apply(const Snapshot &copy)
{
    // Example: a command's copy numbered 5 is applied, then an earlier-posted copy 4 arrives; 4 is
    // not above 5, so it is skipped and the mirror does not go back.
    if (copy.number <= applied)
        return;
    applied = copy.number;
    mirror = copy.state;
    shownCounters = copy.counters;
    shownDelays = copy.runningDelays;
}

void QueuedCycleScreen::syncState()
{
    // With no call, the posted lambda only applies the copy.
    post(nullptr);
}

void QueuedCycleScreen::record(const QString &line)
{
    post([this, line] { records.record(line); });
}

void QueuedCycleScreen::showNotice(const QString &text)
{
    post([this, text] { screen.showNotice(text); });
}

void QueuedCycleScreen::hideNotice()
{
    post([this] { screen.hideNotice(); });
}

void QueuedCycleScreen::holdEntered()
{
    post([this] { screen.holdEntered(); });
}

void QueuedCycleScreen::holdLeft()
{
    post([this] { screen.holdLeft(); });
}

void QueuedCycleScreen::recheckHold()
{
    post([this] { screen.recheckHold(); });
}

void QueuedCycleScreen::learningEnded()
{
    post([this] { screen.learningEnded(); });
}

void QueuedCycleScreen::verdictShown(quint32 ngCameras)
{
    post([this, ngCameras] { screen.verdictShown(ngCameras); });
}

void QueuedCycleScreen::viewsChanged()
{
    post([this] { screen.viewsChanged(); });
}

void QueuedCycleScreen::wake()
{
    post([this] { screen.wake(); });
}

void QueuedCycleScreen::cycleBegan(qint64 startSecs)
{
    post([this, startSecs] { records.cycleBegan(startSecs); });
}

void QueuedCycleScreen::cycleEnded()
{
    post([this] { records.cycleEnded(); });
}

void QueuedCycleScreen::cycleCounted()
{
    post([this] { records.cycleCounted(); });
}

void QueuedCycleScreen::checkResultDate()
{
    post([this] { records.checkResultDate(); });
}
