#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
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
//
// Each thread is named after the pool ("<name> <n>") and runs on ordinary
// scheduling at the pool's nice value, whatever the thread that made the
// pool runs at: a pool first made from the real-time cycle thread does not
// stand beside it.
// The cores the calling thread may run on, at least one: its CPU affinity
// (taskset, or the cores a panel keeps for the program), which the threads
// it starts inherit, and not the machine's count. Work that keeps every
// thread of a pool busy gains nothing from more threads than these: they
// only wait for a core and stretch each other's work.
int usableCoreCount();

class WorkerPool
{
public:
    // threads: at least one. name: what the threads do, a few letters (the
    // system shows 15 bytes of a thread's name). nice: below 0 for work the
    // machine waits on, above ordinary processes (needs the privilege the
    // real-time threads need; without it the threads run at 0).
    WorkerPool(int threads, const std::string &name, int nice = 0);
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
    void run(const std::string &threadName, int nice);

    sem_t workCame;   // one count per piece of work queued and per thread to end
    std::mutex lock;  // guards everything below but `threads`
    std::condition_variable allDone;
    std::deque<std::function<void()>> queued;
    int running = 0;
    bool stopping = false;
    std::vector<std::thread> threads;
};
