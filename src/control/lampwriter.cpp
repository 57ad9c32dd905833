/*
 * Queues lamp writes under one mutex and drains them, oldest first, in a worker thread that calls
 * writeOutput with the lock released, so write() never waits on the library. The destructor sets
 * stopping; the worker empties the queue, sets stopped and signals ended, and the destructor then
 * joins it or, after kExitWait, detaches it.
 */
#include "control/lampwriter.h"

#include "base/threadidentity.h"
#include "control/gpio.h"

#include <QtGlobal>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>

struct LampWriter::State {
    std::mutex lock;  // guards everything below
    std::condition_variable wake;
    std::condition_variable ended;
    std::deque<std::pair<int, int>> queued;  // lamp, level; the oldest first
    bool stopping = false;
    bool stopped = false;
};

LampWriter::LampWriter()
    : state(std::make_shared<State>())
{
    // The lambda holds its own copy of the shared pointer, so State stays alive for a thread that
    // is detached.
    thread = std::thread([shared = state] {
        nameCallingThread("status lamps");
        // Whoever starts it, it never runs beside the cycle in real time.
        makeCallingThreadOrdinary(0);
        run(shared);
    });
}

LampWriter::~LampWriter()
{
    std::unique_lock<std::mutex> locker(state->lock);
    state->stopping = true;
    state->wake.notify_one();
    // The predicate covers spurious wake-ups and a worker that has already stopped; ended is false
    // only on timeout.
    const bool ended = state->ended.wait_for(locker, kExitWait, [this] { return state->stopped; });
    locker.unlock();
    if (ended) {
        thread.join();
    } else {
        qWarning("status lamps: the GPIO library did not answer before the end; its last writes may be lost");
        thread.detach();
    }
}

void LampWriter::write(int lamp, int level)
{
    {
        const std::lock_guard<std::mutex> locker(state->lock);
        auto &queued = state->queued;
        // Example: queue (3,1),(5,0) and then write(3,0) gives (5,0),(3,0): the replaced lamp
        // moves to the back of the queue.
        queued.erase(std::remove_if(queued.begin(), queued.end(), [lamp](const auto &w) { return w.first == lamp; }),
                     queued.end());
        queued.emplace_back(lamp, level);
    }
    // Notified after the lock is released, so the woken worker does not block on it at once.
    state->wake.notify_one();
}

void LampWriter::run(const std::shared_ptr<State> &state)
{
    std::unique_lock<std::mutex> locker(state->lock);
    for (;;) {
        state->wake.wait(locker, [&] { return state->stopping || !state->queued.empty(); });
        // The queue is empty here only once stopping is set, so every queued write is made before
        // the thread ends.
        if (state->queued.empty())
            break;  // stopping, and everything written
        const std::pair<int, int> next = state->queued.front();
        state->queued.pop_front();
        // While writeOutput runs, write() and the destructor can still take the lock.
        locker.unlock();
        writeOutput(next.first, next.second);
        locker.lock();
    }
    state->stopped = true;
    state->ended.notify_all();
}
