#include "base/threadcalls.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr int kWaitMs = 10000;
constexpr int kCalls = 200;

// Calls posted from another thread run in the object's thread, in the order
// they were given, with what the poster wrote before each visible to it.
TEST(ThreadCallsTest, PostedCallsRunInTheObjectsThreadInTheOrderGiven)
{
    ThreadCalls calls;
    std::vector<int> ran;  // the interface thread's only
    std::vector<QThread *> threads;
    std::thread poster([&] {
        for (int i = 0; i < kCalls; ++i) {
            calls.post([&ran, &threads, i] {
                ran.push_back(i);
                threads.push_back(QThread::currentThread());
            });
        }
    });
    poster.join();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ran.size() == static_cast<size_t>(kCalls); }, kWaitMs));
    for (int i = 0; i < kCalls; ++i)
        EXPECT_EQ(ran[static_cast<size_t>(i)], i);
    for (QThread *thread : threads)
        EXPECT_EQ(thread, QThread::currentThread());
}

// A call into another thread returns once it ran there, and what it wrote is
// the caller's to read; a call from the object's own thread runs at once.
TEST(ThreadCallsTest, ACallReturnsOnceItRanInTheObjectsThread)
{
    QThread worker;
    ThreadCalls calls;
    calls.moveToThread(&worker);
    worker.start();

    for (int i = 0; i < kCalls; ++i) {
        std::vector<int> written;  // the caller's, filled in the worker
        QThread *ranIn = nullptr;
        bool nestedAtOnce = false;
        calls.call([&] {
            written.assign(3, i);
            ranIn = QThread::currentThread();
            bool nested = false;
            calls.call([&] { nested = true; });
            nestedAtOnce = nested;
        });
        ASSERT_EQ(written, std::vector<int>(3, i));
        ASSERT_EQ(ranIn, &worker);
        ASSERT_TRUE(nestedAtOnce);
    }
    calls.call([&] { calls.moveToThread(QCoreApplication::instance()->thread()); });
    worker.quit();
    worker.wait();
}

// Calls still queued when the object goes are dropped, not run on a
// destroyed object.
TEST(ThreadCallsTest, CallsQueuedWhenTheObjectGoesAreDropped)
{
    int ran = 0;
    auto calls = std::make_unique<ThreadCalls>();
    calls->post([&] { ++ran; });
    calls.reset();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(ran, 0);

    ThreadCalls kept;
    kept.post([&] { ++ran; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return ran == 1; }, kWaitMs));
}

}  // namespace
