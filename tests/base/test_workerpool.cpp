#include "base/poolresult.h"
#include "base/workerpool.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// Work handed to the pool runs on its threads, never the caller's, and
// several pieces run side by side: each waits until all of them started.
TEST(WorkerPoolTest, WorkRunsSideBySideOffTheCallersThread)
{
    constexpr int kThreads = 3;
    WorkerPool pool(kThreads, "test pool");
    ASSERT_EQ(pool.threadCount(), kThreads);
    std::mutex lock;
    std::condition_variable allStarted;
    int started = 0;
    std::set<std::thread::id> ranOn;
    for (int i = 0; i < kThreads; ++i) {
        pool.start([&] {
            std::unique_lock<std::mutex> locker(lock);
            ranOn.insert(std::this_thread::get_id());
            ++started;
            allStarted.notify_all();
            allStarted.wait(locker, [&] { return started == kThreads; });
        });
    }
    pool.waitForDone();
    EXPECT_EQ(started, kThreads);
    EXPECT_EQ(ranOn.size(), size_t(kThreads));
    EXPECT_EQ(ranOn.count(std::this_thread::get_id()), 0u);
}

// waitForDone returns only after every piece ran, also those queued behind
// busy threads; the pool's end runs what is still queued before it joins.
TEST(WorkerPoolTest, EveryPieceRunsBeforeTheWaitOrTheEndReturns)
{
    constexpr int kPieces = 200;
    std::vector<int> done(kPieces, 0);  // each written by one piece alone
    {
        WorkerPool pool(2, "test pool");
        for (int i = 0; i < kPieces / 2; ++i)
            pool.start([&done, i] { done[size_t(i)] = 1; });
        pool.waitForDone();
        for (int i = 0; i < kPieces / 2; ++i)
            ASSERT_EQ(done[size_t(i)], 1) << "piece " << i << " had not run when the wait returned";
        for (int i = kPieces / 2; i < kPieces; ++i)
            pool.start([&done, i] { done[size_t(i)] = 1; });
    }
    for (int i = kPieces / 2; i < kPieces; ++i)
        EXPECT_EQ(done[size_t(i)], 1) << "piece " << i << " was dropped at the pool's end";
}

// A pool asked for no threads still runs its work.
TEST(WorkerPoolTest, APoolAskedForNoThreadsGetsOne)
{
    WorkerPool pool(0, "test pool");
    EXPECT_EQ(pool.threadCount(), 1);
    std::atomic<bool> ran{false};
    pool.start([&] { ran = true; });
    pool.waitForDone();
    EXPECT_TRUE(ran);
}

// A result is not ended while its work runs, and a zero wait says so at
// once; once ended, its value or what the work threw comes over whole, and
// many results taken one after the other each get their own.
TEST(WorkerPoolTest, AResultCarriesTheValueOrWhatTheWorkThrew)
{
    WorkerPool pool(2, "test pool");
    std::mutex lock;
    std::condition_variable opened;
    bool open = false;
    PoolResult<int> held = PoolResult<int>::start(pool, [&] {
        std::unique_lock<std::mutex> locker(lock);
        opened.wait(locker, [&] { return open; });
        return 7;
    });
    EXPECT_FALSE(held.waitFor(std::chrono::seconds(0)));
    EXPECT_FALSE(held.waitFor(std::chrono::microseconds(200)));
    {
        const std::lock_guard<std::mutex> locker(lock);
        open = true;
    }
    opened.notify_all();
    EXPECT_TRUE(held.waitFor(std::chrono::minutes(1)));
    EXPECT_TRUE(held.waitFor(std::chrono::seconds(0)));
    EXPECT_EQ(held.get(), 7);
    EXPECT_FALSE(held.valid());

    PoolResult<int> failed = PoolResult<int>::start(pool, []() -> int { throw std::runtime_error("no frame"); });
    failed.wait();
    try {
        failed.get();
        ADD_FAILURE() << "the work's exception did not come over";
    } catch (const std::runtime_error &error) {
        EXPECT_STREQ(error.what(), "no frame");
    }

    constexpr int kResults = 500;
    std::vector<PoolResult<int>> results;
    for (int i = 0; i < kResults; ++i)
        results.push_back(PoolResult<int>::start(pool, [i] { return i * 3; }));
    for (int i = 0; i < kResults; ++i) {
        while (!results[size_t(i)].waitFor(std::chrono::seconds(0))) {
            // A zero wait never blocks; the result comes when the pool ran it.
            std::this_thread::yield();
        }
        ASSERT_EQ(results[size_t(i)].get(), i * 3);
    }
}

// How the thread that runs a piece of work is named and scheduled.
struct RunningAs {
    std::string name;
    int policy = -1;
    int nice = 0;
};

RunningAs runningAs()
{
    RunningAs seen;
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    seen.name = name;
    seen.policy = sched_getscheduler(0) & ~SCHED_RESET_ON_FORK;
    seen.nice = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
    return seen;
}

// A pool made from a real-time thread (the cycle's) runs its work on
// ordinary scheduling, at the nice value it was given, on threads named
// after it; a one-thread pool's thread carries the name alone.
TEST(WorkerPoolTest, APoolMadeFromARealTimeThreadRunsOrdinaryNamedThreads)
{
    constexpr int kNice = -5;
    std::vector<RunningAs> seen;
    RunningAs single;
    std::string skip;
    std::thread realTime([&] {
        sched_param fifo{};
        fifo.sched_priority = 10;
        if (pthread_setschedparam(pthread_self(), SCHED_FIFO, &fifo) != 0) {
            skip = "real-time scheduling not granted to this test (no privilege)";
            return;
        }
        WorkerPool pool(2, "check", kNice);
        std::mutex lock;
        std::condition_variable bothIn;
        for (int i = 0; i < 2; ++i) {
            pool.start([&] {
                std::unique_lock<std::mutex> locker(lock);
                seen.push_back(runningAs());
                bothIn.notify_all();
                // Both threads take a piece: each waits for the other.
                bothIn.wait(locker, [&] { return seen.size() == 2; });
            });
        }
        pool.waitForDone();
        WorkerPool one(1, "ng compress");
        one.start([&] { single = runningAs(); });
        one.waitForDone();
    });
    realTime.join();
    if (!skip.empty())
        GTEST_SKIP() << skip;
    ASSERT_EQ(seen.size(), 2u);
    std::set<std::string> names;
    for (const RunningAs &thread : seen) {
        names.insert(thread.name);
        EXPECT_EQ(thread.policy, SCHED_OTHER) << thread.name;
        EXPECT_EQ(thread.nice, kNice) << thread.name;
    }
    EXPECT_EQ(names, (std::set<std::string>{"check 1", "check 2"}));
    EXPECT_EQ(single.name, "ng compress");
    EXPECT_EQ(single.policy, SCHED_OTHER);
    EXPECT_EQ(single.nice, 0);
}

}  // namespace
