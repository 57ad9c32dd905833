#include "control/controlport.h"
#include "params/systemparam.h"
#include "messagecapture.h"
#include "control/threadschedule.h"

#include <QTest>

#include <gtest/gtest.h>

#include <thread>

namespace {

// A wait ends as soon as its condition holds; the bound only matters on a
// loaded machine (sanitizer builds, parallel runs on two cores).
constexpr int kWaitMs = 20000;

// Whatever the machine grants, the report is what the thread then has.
TEST(ThreadSchedule, RaisedThreadReportsTheScheduleItReallyHas)
{
    ThreadSchedule raised;
    ThreadSchedule observed;
    std::thread worker([&] {
        raised = raiseCallingThread(IOThread::kRealTimePriority, IOThread::kFallbackNice);
        observed = callingThreadSchedule();
    });
    worker.join();
    EXPECT_EQ(raised.realTime, observed.realTime);
    EXPECT_EQ(raised.policy, observed.policy);
    EXPECT_EQ(raised.priority, observed.priority);
    EXPECT_EQ(raised.nice, observed.nice);
    if (raised.realTime) {
        EXPECT_EQ(raised.policy, QStringLiteral("SCHED_FIFO"));
        EXPECT_GT(raised.priority, 0);
        EXPECT_LE(raised.priority, IOThread::kRealTimePriority);
        EXPECT_TRUE(raised.describe().startsWith(QStringLiteral("real-time scheduling SCHED_FIFO, priority")));
    } else {
        EXPECT_FALSE(raised.refusal.isEmpty()) << "a refusal names its reason";
        EXPECT_TRUE(raised.describe().startsWith(QStringLiteral("no real-time scheduling (")));
    }
}

TEST(ThreadSchedule, RaisingOneThreadLeavesTheOthersAlone)
{
    const ThreadSchedule before = callingThreadSchedule();
    std::thread worker([] { raiseCallingThread(IOThread::kRealTimePriority, IOThread::kFallbackNice); });
    worker.join();
    const ThreadSchedule after = callingThreadSchedule();
    EXPECT_EQ(after.policy, before.policy);
    EXPECT_EQ(after.nice, before.nice);
}

// A thread started by a raised one (a library's worker, a pool first used
// from the cycle) begins on ordinary scheduling at nice 0, not beside it.
TEST(ThreadSchedule, ThreadsARaisedThreadStartsBeginOrdinary)
{
    ThreadSchedule raised;
    ThreadSchedule started;
    std::thread worker([&] {
        raised = raiseCallingThread(IOThread::kRealTimePriority, IOThread::kFallbackNice);
        std::thread child([&] { started = callingThreadSchedule(); });
        child.join();
    });
    worker.join();
    if (!raised.realTime && raised.nice == 0)
        GTEST_SKIP() << "neither real-time scheduling nor a lower nice value granted: " << qPrintable(raised.refusal);
    EXPECT_FALSE(started.realTime) << qPrintable(started.describe());
    EXPECT_EQ(started.policy.toStdString(), "SCHED_OTHER");
    EXPECT_EQ(started.nice, 0);
}

TEST(ThreadSchedule, IoThreadLogsOnceWhichScheduleItGot)
{
    MessageCapture log;
    IoLinkSettings settings;
    settings.portName = QStringLiteral("/nonexistent/ioboard");
    const SystemParam record = makeDefaultSystemParam();
    ControlPort port(settings, &record);
    port.startIoThread();
    const QString prefix = QString::fromLatin1(IOThread::kScheduleLogPrefix);
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.contains(prefix); }, kWaitMs));
    const QStringList lines = log.all().filter(prefix);
    ASSERT_EQ(lines.size(), 1);
    // Any thread of this process that asks gets the same as the IO thread.
    ThreadSchedule granted;
    std::thread probe([&] { granted = raiseCallingThread(IOThread::kRealTimePriority, IOThread::kFallbackNice); });
    probe.join();
    EXPECT_EQ(lines.first().toStdString(), (prefix + granted.describe()).toStdString());
    EXPECT_EQ(port.ioThread()->priority(), QThread::TimeCriticalPriority);
}

}  // namespace
