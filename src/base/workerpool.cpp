#include "base/workerpool.h"

#include <algorithm>
#include <utility>

WorkerPool::WorkerPool(int threadCount)
{
    const int count = std::max(1, threadCount);
    threads.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        threads.emplace_back([this] { run(); });
}

WorkerPool::~WorkerPool()
{
    {
        const std::lock_guard<std::mutex> locker(lock);
        stopping = true;
    }
    workCame.notify_all();
    for (std::thread &thread : threads)
        thread.join();
}

void WorkerPool::start(std::function<void()> work)
{
    {
        const std::lock_guard<std::mutex> locker(lock);
        queued.push_back(std::move(work));
    }
    workCame.notify_one();
}

void WorkerPool::waitForDone()
{
    std::unique_lock<std::mutex> locker(lock);
    allDone.wait(locker, [this] { return queued.empty() && running == 0; });
}

void WorkerPool::run()
{
    std::unique_lock<std::mutex> locker(lock);
    for (;;) {
        workCame.wait(locker, [this] { return stopping || !queued.empty(); });
        if (queued.empty())
            return;  // stopping, and nothing left to run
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
