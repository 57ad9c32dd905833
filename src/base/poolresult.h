#pragma once

#include "base/workerpool.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

// The result of work run on a WorkerPool (or what it threw), for one
// waiting thread. Like a std::future, but the outcome comes over through an
// atomic flag and what the work threw moves to the waiting thread whole: a
// packaged task or a promise would leave the pool thread a share of the
// exception, and whichever share goes last frees it, maybe in the pool
// thread after the waiter read it, ordered only by the C++ runtime's own
// counting, which ThreadSanitizer cannot see.
template <typename Result>
class PoolResult
{
public:
    PoolResult() = default;

    // `work` runs on `pool`; waiting never runs it in the waiting thread.
    template <typename Work>
    static PoolResult start(WorkerPool &pool, Work work)
    {
        PoolResult result;
        result.state = std::make_shared<State>();
        pool.start([state = result.state, work = std::move(work)]() mutable {
            std::optional<Result> value;
            std::exception_ptr failure;
            try {
                value.emplace(work());
            } catch (...) {
                failure = std::current_exception();
            }
            state->value = std::move(value);
            state->failure = std::move(failure);
            {
                const std::lock_guard<std::mutex> locker(state->lock);
                state->done.store(true, std::memory_order_release);
            }
            state->came.notify_all();
        });
        return result;
    }

    // Work was started and its outcome not taken yet.
    bool valid() const { return state != nullptr; }
    // The work ended within `timeout` (at once for zero).
    // An ended work is seen without taking the lock, so a real-time waiter
    // never waits for a pool thread that holds it and waits for a core.
    template <typename Rep, typename Period>
    bool waitFor(const std::chrono::duration<Rep, Period> &timeout) const
    {
        if (state->ended())
            return true;
        if (timeout <= timeout.zero())
            return false;
        std::unique_lock<std::mutex> locker(state->lock);
        return state->came.wait_for(locker, timeout, [this] { return state->ended(); });
    }
    void wait() const { state->waitForEnd(); }
    // Waits, then gives the result or throws what the work threw; the
    // result is no longer valid() after.
    Result get()
    {
        const std::shared_ptr<State> taken = std::exchange(state, nullptr);
        taken->waitForEnd();
        if (taken->failure)
            std::rethrow_exception(std::exchange(taken->failure, nullptr));
        return std::move(*taken->value);
    }

private:
    struct State {
        bool ended() const { return done.load(std::memory_order_acquire); }
        void waitForEnd()
        {
            if (ended())
                return;
            std::unique_lock<std::mutex> locker(lock);
            came.wait(locker, [this] { return ended(); });
        }

        std::mutex lock;  // set `done` under it, so a waiter cannot miss `came`
        std::condition_variable came;
        std::atomic<bool> done{false};
        // Written by the pool thread before `done`, read by the waiter after.
        std::optional<Result> value;
        std::exception_ptr failure;
    };
    std::shared_ptr<State> state;
};
