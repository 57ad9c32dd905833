// The ordered stop: its steps in order, each logged with the threads it
// ended, and the bound that ends a process whose stop hangs.
#include "program/shutdownorder.h"

#include "messagecapture.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include <pthread.h>

namespace {

// A thread of the test's, named so the stop's log can tell it, that runs
// until it is told to end.
class NamedThread
{
public:
    explicit NamedThread(const char *name)
        : thread([this, name] {
              pthread_setname_np(pthread_self(), name);
              std::unique_lock<std::mutex> lock(mutex);
              started = true;
              wake.notify_all();
              wake.wait(lock, [this] { return ending; });
          })
    {
        std::unique_lock<std::mutex> lock(mutex);
        wake.wait(lock, [this] { return started; });
    }
    ~NamedThread() { end(); }
    void end()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            ending = true;
        }
        wake.notify_all();
        if (thread.joinable())
            thread.join();
    }

private:
    std::mutex mutex;
    std::condition_variable wake;
    bool started = false;
    bool ending = false;
    std::thread thread;
};

constexpr int kGenerousBoundMs = 600000;

TEST(ShutdownOrderTest, EachStepIsLoggedWithTheThreadsItEndedAndTheWatchIsNoneOfThem)
{
    NamedThread first("first worker");
    NamedThread second("second worker");
    MessageCapture log;
    int bounded = 0;
    const QStringList left = ShutdownOrder::run(
        {{"first", [&] { first.end(); }}, {"second", [&] { second.end(); }}},
        {kGenerousBoundMs, [&](const char *) { ++bounded; }});
    EXPECT_EQ(bounded, 0);
    EXPECT_FALSE(left.contains(QStringLiteral("shutdown watch"))) << left.join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("shutdown: first; threads ended: first worker")));
    EXPECT_TRUE(log.contains(QStringLiteral("shutdown: second; threads ended: second worker")));
}

// A step that never ends (a thread that does not stop) does not keep the
// process: past the bound the watch ends it, naming the step.
TEST(ShutdownOrderDeathTest, AStopThatHangsEndsPastItsBound)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    constexpr int kShortBoundMs = 100;
    constexpr int kEndedByTheWatch = 7;
    EXPECT_EXIT(
        {
            std::mutex never;
            std::condition_variable stays;
            ShutdownOrder::run({{"a step that hangs",
                                 [&] {
                                     std::unique_lock<std::mutex> lock(never);
                                     stays.wait(lock, [] { return false; });
                                 }}},
                               {kShortBoundMs, [](const char *step) {
                                    std::fprintf(stderr, "overrun at %s\n", step);
                                    std::quick_exit(kEndedByTheWatch);
                                }});
        },
        ::testing::ExitedWithCode(kEndedByTheWatch), "overrun at a step that hangs");
}

}  // namespace
