/*
 * Runs one worker thread that takes posted commands from a deque under a single mutex and, once
 * watching is set, calls notice and watch on their timers between commands. The posted and done
 * counters let settle wait for everything posted before it; woken wakes the worker and ran wakes
 * waiters in settle. The destructor sets stopping, wakes the worker and joins it.
 */
#include "stations/stationlink.h"

#include "base/threadidentity.h"

#include <algorithm>
#include <utility>

StationLink::StationLink(const std::string &name, int nice, std::function<void()> noticeCall,
                         std::function<void()> watchCall)
    : notice(std::move(noticeCall)), watch(std::move(watchCall))
{
    // The thread starts in the body, after every member is built, because run uses them at once.
    worker = std::thread([this, name, nice] { run(name, nice); });
}

StationLink::~StationLink()
{
    {
        const std::lock_guard<std::mutex> locker(lock);
        stopping = true;
    }
    woken.notify_all();
    worker.join();
}

void StationLink::post(std::function<void()> command)
{
    {
        const std::lock_guard<std::mutex> locker(lock);
        queued.push_back(std::move(command));
        ++posted;
    }
    woken.notify_all();
}

void StationLink::startWatch()
{
    {
        const std::lock_guard<std::mutex> locker(lock);
        watching = true;
    }
    woken.notify_all();
}

void StationLink::settle()
{
    // On the link's own thread the wait could never end, since only this thread advances done.
    if (isCurrent())
        return;
    std::unique_lock<std::mutex> locker(lock);
    // Commands posted after this snapshot do not lengthen the wait.
    const unsigned long long wanted = posted;
    ran.wait(locker, [this, wanted] { return done >= wanted || stopping; });
}

void StationLink::run(const std::string &name, int nice)
{
    nameCallingThread(name);
    makeCallingThreadOrdinary(nice);
    using Clock = std::chrono::steady_clock;
    Clock::time_point nextNotice = Clock::now();
    Clock::time_point nextWatch = nextNotice + kWatchInterval;
    std::unique_lock<std::mutex> locker(lock);
    for (;;) {
        const auto due = [&] { return watching && Clock::now() >= nextNotice; };
        // While watching, the wait also ends at nextNotice, even with nothing queued.
        if (watching)
            woken.wait_until(locker, nextNotice, [&] { return stopping || !queued.empty() || due(); });
        else
            woken.wait(locker, [&] { return stopping || !queued.empty() || watching; });
        if (stopping)
            break;
        // A queued command goes before a due notice. The lock is released while the command runs,
        // so post and settle never wait on the driver.
        if (!queued.empty()) {
            std::function<void()> command = std::move(queued.front());
            queued.pop_front();
            locker.unlock();
            command();
            command = nullptr;  // what it captured ends before it counts as run
            locker.lock();
            ++done;
            ran.notify_all();
            continue;
        }
        if (!due())
            continue;
        locker.unlock();
        notice();
        const Clock::time_point now = Clock::now();
        if (now >= nextWatch) {
            watch();
            nextWatch = Clock::now() + kWatchInterval;
        }
        // A watch that took long (a reconnection) is followed by a notice at
        // once, not by the ones it missed.
        nextNotice = std::max(nextNotice + kNoticeInterval, now);
        locker.lock();
    }
    // Commands not begun are dropped: count them, so no settle() waits.
    done = posted;
    ran.notify_all();
}
