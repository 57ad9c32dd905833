/*
 * Decides from a stream's timestamps whether it has stalled, and runs a thread that calls a tick
 * at a fixed period until its owner is destroyed. judgeStream depends only on its arguments.
 */
#include "streamwatch.h"

#include "threadpriority.h"

#include <algorithm>
#include <chrono>

#include <pthread.h>

namespace camcore {

StreamAction judgeStream(const StreamPulse &pulse, int64_t nowUs, const StallBounds &bounds)
{
    if (!pulse.freeRunning || pulse.handingOver)
        return StreamAction::None;
    const int64_t pacedUs = int64_t(bounds.framePeriods) * pulse.framePeriodUs;
    const bool framesCame = pulse.lastFrameUs != 0;
    const int64_t silentSinceUs = framesCame ? pulse.lastFrameUs : pulse.sinceUs;
    // With the defaults and a 100 ms period, the paced bound is 500 ms, so the limit is 1 s after
    // a frame and 3 s before the first. With a period still 0 only the floor counts.
    const int64_t boundUs = std::max(framesCame ? bounds.leastSilenceUs : bounds.firstFrameUs, pacedUs);
    if (nowUs - silentSinceUs < boundUs)
        return StreamAction::None;
    // GiveUp only when the watch's own restart has brought no frame yet.
    return pulse.restarted && !framesCame ? StreamAction::GiveUp : StreamAction::Restart;
}

StreamWatch::StreamWatch(int period, std::function<void()> tickFunction)
    : periodMs(period), tick(std::move(tickFunction))
{
    thread = std::thread([this] { run(); });
}

StreamWatch::~StreamWatch()
{
    {
        std::lock_guard<std::mutex> guard(lock);
        stopping = true;
    }
    wake.notify_all();
    thread.join();
}

void StreamWatch::run()
{
    pthread_setname_np(pthread_self(), "stream watch");
    // A restart hands the camera's frames on again: not behind ordinary
    // processes.
    raiseCameraThread();
    std::unique_lock<std::mutex> guard(lock);
    // The tick runs unlocked, so the destructor can set stopping meanwhile; its join then waits
    // for that tick to end.
    while (!wake.wait_for(guard, std::chrono::milliseconds(periodMs), [this] { return stopping; })) {
        guard.unlock();
        tick();
        guard.lock();
    }
}

}  // namespace camcore
