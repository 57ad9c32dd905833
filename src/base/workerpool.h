#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <semaphore.h>
#include <thread>
#include <vector>

// A fixed set of worker threads that run the work handed to them, in the
// order given, as threads come free.
//
// QThreadPool does the same, but hands the work over through Qt's own
// locks, which ThreadSanitizer cannot see in a Qt not built for it: every
// task a reused pool thread runs reads as a race and hides the real ones.
// Here the work passes through a std::mutex and the threads are joined, so
// the hand-over and the end are both in its sight.
//
// The threads are woken by a semaphore, not a condition variable: the
// cycle hands work over from a real-time thread, and glibc's signal of a
// condition variable may wait until threads it woke before have run, which
// on a busy panel are ordinary threads waiting for a core.
class WorkerPool
{
public:
    // threads: at least one.
    explicit WorkerPool(int threads);
    // Runs what is still queued, then joins the threads.
    ~WorkerPool();
    WorkerPool(const WorkerPool &) = delete;
    WorkerPool &operator=(const WorkerPool &) = delete;

    // Queues `work` and returns at once; it runs on one of the threads and
    // must not throw (PoolResult carries a failure to its waiter).
    void start(std::function<void()> work);
    // Returns once nothing is queued or running.
    void waitForDone();
    int threadCount() const { return static_cast<int>(threads.size()); }

private:
    void run();

    sem_t workCame;   // one count per piece of work queued and per thread to end
    std::mutex lock;  // guards everything below but `threads`
    std::condition_variable allDone;
    std::deque<std::function<void()>> queued;
    int running = 0;
    bool stopping = false;
    std::vector<std::thread> threads;
};
