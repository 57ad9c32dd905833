#include "base/workerpool.h"

#include "base/threadidentity.h"

#include <sched.h>

#include <algorithm>
#include <thread>
#include <utility>

int usableCoreCount()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0)
        return std::max(1, CPU_COUNT(&allowed));
    // A mask wider than cpu_set_t (more than 1024 cores) has no narrowing
    // worth following.
    return std::max(1, int(std::thread::hardware_concurrency()));
}

WorkerPool::WorkerPool(int threadCount, const std::string &name, int nice)
{
    sem_init(&workCame, 0, 0);
    const int count = std::max(1, threadCount);
    threads.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const std::string threadName = count == 1 ? name : name + " " + std::to_string(i + 1);
        threads.emplace_back([this, threadName, nice] { run(threadName, nice); });
    }
}

WorkerPool::~WorkerPool()
{
    {
        const std::lock_guard<std::mutex> locker(lock);
        stopping = true;
    }
    for (size_t i = 0; i < threads.size(); ++i)
        sem_post(&workCame);
    for (std::thread &thread : threads)
        thread.join();
    sem_destroy(&workCame);
}

void WorkerPool::start(std::function<void()> work)
{
    {
        const std::lock_guard<std::mutex> locker(lock);
        queued.push_back(std::move(work));
    }
    sem_post(&workCame);  // never waits for the pool's threads
}

void WorkerPool::waitForDone()
{
    std::unique_lock<std::mutex> locker(lock);
    allDone.wait(locker, [this] { return queued.empty() && running == 0; });
}

void WorkerPool::run(const std::string &threadName, int nice)
{
    nameCallingThread(threadName);
    makeCallingThreadOrdinary(nice);
    for (;;) {
        while (sem_wait(&workCame) != 0) {
            // Interrupted by a signal: wait on.
        }
        std::unique_lock<std::mutex> locker(lock);
        // Each count stands for a piece of work or for a thread to end once
        // nothing is left, so work queued before the end still runs.
        if (queued.empty()) {
            if (stopping)
                return;
            continue;
        }
        std::function<void()> work = std::move(queued.front());
        queued.pop_front();
        ++running;
        locker.unlock();
        work();
        work = nullptr;  // what it captured ends before the work counts as done
        locker.lock();
        --running;
        if (queued.empty() && running == 0)
            allDone.notify_all();
    }
}
