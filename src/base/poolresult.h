#pragma once

#include "base/workerpool.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

// The result of work run on a WorkerPool (or what it threw), for one
// waiting thread. Like a std::future, but the outcome comes over through a
// std::mutex and what the work threw moves to the waiting thread whole: a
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
            const std::lock_guard<std::mutex> locker(state->lock);
            state->value = std::move(value);
            state->failure = std::move(failure);
            state->done = true;
            state->came.notify_all();
        });
        return result;
    }

    // Work was started and its outcome not taken yet.
    bool valid() const { return state != nullptr; }
    // The work ended within `timeout` (at once for zero).
    template <typename Rep, typename Period>
    bool waitFor(const std::chrono::duration<Rep, Period> &timeout) const
    {
        std::unique_lock<std::mutex> locker(state->lock);
        return state->came.wait_for(locker, timeout, [this] { return state->done; });
    }
    void wait() const
    {
        std::unique_lock<std::mutex> locker(state->lock);
        state->came.wait(locker, [this] { return state->done; });
    }
    // Waits, then gives the result or throws what the work threw; the
    // result is no longer valid() after.
    Result get()
    {
        const std::shared_ptr<State> taken = std::exchange(state, nullptr);
        std::unique_lock<std::mutex> locker(taken->lock);
        taken->came.wait(locker, [&taken] { return taken->done; });
        if (taken->failure)
            std::rethrow_exception(std::exchange(taken->failure, nullptr));
        return std::move(*taken->value);
    }

private:
    struct State {
        std::mutex lock;  // guards everything below
        std::condition_variable came;
        bool done = false;
        std::optional<Result> value;
        std::exception_ptr failure;
    };
    std::shared_ptr<State> state;
};
