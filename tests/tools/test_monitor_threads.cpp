// The monitor's threads as the system schedules them, read from
// /proc/<pid>/task while it runs: after a good cycle and a cavity NG every
// pool has been started (the checks, the compression of the recent NG
// frames, first used from the cycle thread) and the cameras stream.
#include "monitorcyclefixture.h"

#include <QDir>
#include <QFile>

#include <sched.h>

#include <algorithm>
#include <map>
#include <sstream>

namespace {

using namespace monitorcycle;

struct TaskSchedule {
    QString name;
    int policy = -1;
    int priority = 0;
    int nice = 0;
};

// One line per thread, for a failure's message.
std::string describe(const std::vector<TaskSchedule> &tasks)
{
    std::ostringstream text;
    for (const TaskSchedule &task : tasks)
        text << "  \"" << task.name.toStdString() << "\" policy " << task.policy << " priority " << task.priority
             << " nice " << task.nice << '\n';
    return text.str();
}

// Every thread of process `pid` with its scheduling (proc(5): the fields
// after the name in parentheses, which may itself hold blanks).
std::vector<TaskSchedule> threadsOf(qint64 pid)
{
    // Fields counted from the state, the first after the name (field 3).
    constexpr int kNiceField = 19 - 3;
    constexpr int kPriorityField = 40 - 3;
    constexpr int kPolicyField = 41 - 3;
    std::vector<TaskSchedule> tasks;
    const QDir taskDir(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString &tid : taskDir.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(taskDir.filePath(tid + QStringLiteral("/stat")));
        if (!stat.open(QIODevice::ReadOnly))
            continue;  // the thread ended meanwhile
        const QByteArray line = stat.readAll();
        const int open = line.indexOf('(');
        const int close = line.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        const QList<QByteArray> fields = line.mid(close + 2).simplified().split(' ');
        if (fields.size() <= kPolicyField)
            continue;
        TaskSchedule task;
        task.name = QString::fromUtf8(line.mid(open + 1, close - open - 1));
        task.nice = fields.at(kNiceField).toInt();
        task.priority = fields.at(kPriorityField).toInt();
        task.policy = fields.at(kPolicyField).toInt();
        tasks.push_back(task);
    }
    return tasks;
}

bool isRealTime(const TaskSchedule &task)
{
    return task.policy == SCHED_FIFO || task.policy == SCHED_RR;
}

using MonitorThreads = MonitorCycleTest;

TEST_F(MonitorThreads, OnlyTheCycleAndIoThreadsRunRealTimeAndThePoolsAreNamed)
{
    writeCycleParams([](SystemParam &) {});
    ASSERT_TRUE(startCycleMonitor(Scene::PartLeft));
    const int edge = setInput(kMouldOpenInput, true);
    ASSERT_GE(waitForOutputOn(kAlarm, edge), 0) << "the cavity NG holds the machine";
    ASSERT_TRUE(waitForRecord(QStringLiteral("1号相机 报警")));

    // What the monitor was granted, as it logged it: without the privilege
    // no thread of it is real-time.
    ASSERT_TRUE(waitForLogLine(QStringLiteral("cycle thread: ")));
    const bool granted = logText().contains(QStringLiteral("cycle thread: real-time scheduling"));

    // The recent NG frames are compressed on a thread started for them.
    std::vector<TaskSchedule> tasks;
    EXPECT_TRUE(waitFor([&] {
        tasks = threadsOf(monitor.processId());
        return std::any_of(tasks.begin(), tasks.end(),
                           [](const TaskSchedule &t) { return t.name == QLatin1String("ng compress"); });
    })) << "no thread \"ng compress\" among\n"
        << describe(tasks);

    std::map<QString, int> realTime;
    int checkThreads = 0;
    int linkThreads = 0;
    int logWriters = 0;
    for (const TaskSchedule &task : tasks) {
        // Each camera's link: its watch, reconnection and settings.
        if (task.name.startsWith(QLatin1String("link "))) {
            ++linkThreads;
            EXPECT_FALSE(isRealTime(task)) << "link thread " << task.name.toStdString();
            if (granted) {
                EXPECT_LT(task.nice, 0) << task.name.toStdString();
            }
        }
        if (isRealTime(task))
            ++realTime[task.name];
        if (task.name.startsWith(QLatin1String("check "))) {
            ++checkThreads;
            EXPECT_FALSE(isRealTime(task)) << "check thread " << task.name.toStdString();
            // Above ordinary processes where the privilege allows it.
            if (granted) {
                EXPECT_LT(task.nice, 0) << task.name.toStdString();
            }
        }
        if (task.name == QLatin1String("ng compress")) {
            EXPECT_EQ(task.nice, 0);
        }
        // The log files are written by a thread of their own, on ordinary
        // scheduling: no thread that logs waits for the disk.
        if (task.name == QLatin1String("log writer")) {
            ++logWriters;
            EXPECT_FALSE(isRealTime(task));
            EXPECT_EQ(task.nice, 0);
        }
    }
    EXPECT_GT(checkThreads, 0) << describe(tasks);
    EXPECT_EQ(linkThreads, kCameras) << describe(tasks);
    EXPECT_EQ(logWriters, 1) << describe(tasks);
    const std::map<QString, int> wanted =
        granted ? std::map<QString, int>{{QStringLiteral("cycle"), 1}, {QStringLiteral("IOThread"), 1}}
                : std::map<QString, int>{};
    EXPECT_EQ(realTime, wanted) << "threads of the monitor:\n" << describe(tasks);
}

}  // namespace
