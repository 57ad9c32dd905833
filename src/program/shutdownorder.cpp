#include "program/shutdownorder.h"

#include "base/logmanager.h"
#include "mainwindow/mojuwizard.h"
#include "publish/agentprocess.h"
#include "results/temperaturechartdata.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Every thread of the process but the calling one: id -> name. Names repeat
// (unnamed threads carry the program's), so what a step ended is told by id.
QMap<QString, QString> threadsById()
{
    QMap<QString, QString> threads;
    const QString self = QString::number(::syscall(SYS_gettid));
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &id : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (id == self)
            continue;
        QFile comm(tasks.filePath(id + QStringLiteral("/comm")));
        // A thread that ended between the listing and the read is gone.
        if (comm.open(QIODevice::ReadOnly))
            threads.insert(id, QString::fromLocal8Bit(comm.readAll()).trimmed());
    }
    return threads;
}

// A stopped QThread's wait returns as its run ends; the thread itself (Qt
// starts it detached) leaves a moment later. The list counts once it has
// not changed for a while, or after the longest wait.
constexpr int kSettledMs = 200;
constexpr int kSettleLimitMs = 3000;
constexpr int kSettlePollMs = 10;

QMap<QString, QString> settledThreads()
{
    QElapsedTimer total;
    total.start();
    QElapsedTimer unchanged;
    unchanged.start();
    QMap<QString, QString> threads = threadsById();
    while (unchanged.elapsed() < kSettledMs && total.elapsed() < kSettleLimitMs) {
        QThread::msleep(kSettlePollMs);
        QMap<QString, QString> now = threadsById();
        if (now.keys() != threads.keys()) {
            threads = std::move(now);
            unchanged.restart();
        }
    }
    return threads;
}

QStringList sortedNames(const QMap<QString, QString> &threads)
{
    QStringList names = threads.values();
    names.sort();
    return names;
}

}  // namespace

std::vector<ShutdownOrder::Step> ShutdownOrder::monitorSteps()
{
    return {
        // First, before any thread goes: the board holds mould close, and
        // with the IO thread stopped no later cycle pass reaches the wire.
        {"machine held, IO thread stopped",
         [] {
             if (gpMainWidget)
                 gpMainWidget->monitorMachine().holdAndEndIoLink();
         }},
        // The window's views refer to the stations; the machine joins the
        // cycle thread, writes the queued pictures, closes the Modbus
        // server, the stations' check pools and the cameras' threads, and
        // the result store.
        {"main window and machine",
         [] { delete gpMainWidget; }},
        // After the machine: its last result rows are queued to it.
        {"result rows writer and search thread", [] { TemperatureChartData::endInstance(); }},
        {"publishing agent", [] { AgentProcess::endWithMonitor(); }},
    };
}

QStringList ShutdownOrder::run(const std::vector<Step> &steps)
{
    QMap<QString, QString> before = threadsById();
    for (const Step &step : steps) {
        step.stop();
        const QMap<QString, QString> after = settledThreads();
        QStringList ended;
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            if (!after.contains(it.key()))
                ended << it.value();
        }
        ended.sort();
        qInfo("shutdown: %s; threads ended: %s", step.what,
              ended.isEmpty() ? "none" : qUtf8Printable(ended.join(QStringLiteral(", "))));
        before = after;
    }
    const QStringList left = sortedNames(before);
    if (left.isEmpty())
        qInfo("shutdown: every thread stopped");
    else
        qWarning("shutdown: threads still running: %s", qUtf8Printable(left.join(QStringLiteral(", "))));
    flushLogFiles();
    return left;
}

QStringList ShutdownOrder::otherThreads()
{
    return sortedNames(threadsById());
}
