#pragma once

#include <atomic>

// The end of a thread's work, marked by the thread as its last step and
// taken by whoever waited for it (QThread::wait, QThreadPool::waitForDone)
// before freeing what the thread used.
//
// Qt's waits order the two already, but through Qt's own locks, which
// ThreadSanitizer cannot see in a Qt that was not built for it: without
// this release and acquire every teardown reads as a race, and the real
// races drown among them.
class ThreadEnd
{
public:
    // In the thread, after its last access to anything it shares.
    void mark() noexcept { ended.store(true, std::memory_order_release); }
    // In the waiting thread, once the wait returned: whether the thread got
    // to its end (false when it never ran).
    bool take() const noexcept { return ended.load(std::memory_order_acquire); }

    // Marks the end when the thread leaves the scope, whichever way.
    class Scope
    {
    public:
        explicit Scope(ThreadEnd &end) noexcept : end(end) {}
        ~Scope() { end.mark(); }
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

    private:
        ThreadEnd &end;
    };

private:
    std::atomic<bool> ended{false};
};
