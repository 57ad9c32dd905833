#include "program/shutdownorder.h"

#include "app/systemfunctions.h"
#include "base/logmanager.h"
#include "base/threadidentity.h"
#include "cameras/cameradiscovery.h"
#include "mainwindow/mojuwizard.h"
#include "publish/agentprocess.h"
#include "publish/communicatemanager.h"
#include "results/temperaturechartdata.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <oneapi/tbb/global_control.h>
#include <opencv2/core/utility.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include <unistd.h>

namespace {

QString ownThreadId()
{
    return QString::number(callingThreadId());
}

// Every thread of the process but the calling one and `skipped`: id ->
// name. Names repeat (unnamed threads carry the program's), so what a step
// ended is told by id.
QMap<QString, QString> threadsById(const QString &skipped = QString())
{
    QMap<QString, QString> threads;
    const QString self = ownThreadId();
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &id : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (id == self || id == skipped)
            continue;
        QFile comm(tasks.filePath(id + QStringLiteral("/comm")));
        // A thread that ended between the listing and the read is gone.
        if (comm.open(QIODevice::ReadOnly))
            threads.insert(id, QString::fromLocal8Bit(comm.readAll()).trimmed());
    }
    return threads;
}

// Bounds the steps from a thread of its own: past the bound it calls the
// watch's overrun with the step under way. Its thread is not one the steps
// stop, so the lists leave it out (threadId).
class StepWatch
{
public:
    explicit StepWatch(ShutdownOrder::Watch given)
        : watch(std::move(given))
    {
        if (watch.boundMs <= 0 || !watch.overrun)
            return;
        thread = std::thread([this] { watchSteps(); });
        std::unique_lock<std::mutex> lock(mutex);
        wake.wait(lock, [this] { return !id.isEmpty(); });
    }
    ~StepWatch()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            finished = true;
        }
        wake.notify_all();
        if (thread.joinable())
            thread.join();
    }
    StepWatch(const StepWatch &) = delete;
    StepWatch &operator=(const StepWatch &) = delete;

    void enter(const char *step)
    {
        std::lock_guard<std::mutex> lock(mutex);
        current = step;
    }
    QString threadId() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return id;
    }

private:
    void watchSteps()
    {
        nameCallingThread("shutdown watch");
        std::unique_lock<std::mutex> lock(mutex);
        id = ownThreadId();
        wake.notify_all();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(watch.boundMs);
        if (wake.wait_until(lock, deadline, [this] { return finished; }))
            return;
        const char *step = current;
        lock.unlock();
        watch.overrun(step);
    }

    const ShutdownOrder::Watch watch;
    mutable std::mutex mutex;  // guards what follows
    std::condition_variable wake;
    QString id;
    const char *current = "the start of the stop";
    bool finished = false;
    std::thread thread;
};

// OpenCV's parallel loops run on TBB's worker threads, made by the first
// thread that ran one (an emulated camera's frame decoding, a check) and
// kept by the process. OpenCV keeps a task arena of its own; without it no
// loop holds them, and TBB lets them end.
void endOpenCvWorkers()
{
    cv::setNumThreads(0);
    oneapi::tbb::task_scheduler_handle workers{oneapi::tbb::attach{}};
    if (!oneapi::tbb::finalize(workers, std::nothrow))
        qWarning("shutdown: OpenCV's worker threads did not end");
}

// Set by the monitor's first step once the board holds mould close and no
// IO thread sends another word.
std::atomic<bool> machineHeldForExit{false};

// What the start-up's exit does, for a stop whose first step hangs: mould
// close blocked through the cycle, waited for at most kLateHoldMs (a stuck
// cycle thread never answers, and the process ends anyway).
void holdLate()
{
    struct Outcome {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
    };
    auto outcome = std::make_shared<Outcome>();
    std::thread([outcome] {
        nameCallingThread("late hold");
        if (gpMainWidget)
            gpMainWidget->holdForExit();
        {
            std::lock_guard<std::mutex> lock(outcome->mutex);
            outcome->finished = true;
        }
        outcome->done.notify_all();
    }).detach();
    std::unique_lock<std::mutex> lock(outcome->mutex);
    if (!outcome->done.wait_for(lock, std::chrono::milliseconds(ShutdownOrder::kLateHoldMs),
                                [&] { return outcome->finished; }))
        qCritical("shutdown: mould close could not be blocked within %d ms; the board keeps its last word",
                  ShutdownOrder::kLateHoldMs);
}

// Whether thread `id` is running or on its way out rather than waiting: a
// stopped QThread's wait returns as its run ends, and a joined thread's as
// the kernel clears its id, and either stays on the process's list a
// moment longer while it takes its last steps. A thread that waits (asleep
// on a lock, a poll, the disk) is where it stays.
bool threadBusy(const QString &id)
{
    QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(id));
    if (!stat.open(QIODevice::ReadOnly))
        return false;  // gone
    const QByteArray line = stat.readAll();
    // "tid (name) state ppid pgrp session tty tpgid flags ...": the name
    // may hold anything, so the fields are counted from its closing
    // parenthesis.
    const int close = line.lastIndexOf(')');
    const QList<QByteArray> fields = line.mid(close + 1).simplified().split(' ');
    constexpr int kStateField = 0;
    constexpr int kFlagsField = 6;
    constexpr unsigned kExitingFlag = 0x4;  // the kernel's PF_EXITING
    if (close < 0 || fields.size() <= kFlagsField)
        return false;
    const char state = fields.at(kStateField).isEmpty() ? '?' : fields.at(kStateField).at(0);
    const bool exiting = (fields.at(kFlagsField).toUInt() & kExitingFlag) != 0;
    return exiting || state == 'R' || state == 'Z' || state == 'X';
}

// The threads as a step left them, listed as soon as none of them is
// running or on its way out: a thread the step ended has left the list by
// then. A thread that keeps running (a busy camera's) holds the list back
// for kSettleLimitMs at most.
constexpr int kSettleLimitMs = 3000;
constexpr int kSettlePollMs = 1;

QMap<QString, QString> settledThreads(const QString &skipped)
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        const QMap<QString, QString> threads = threadsById(skipped);
        QStringList busy;
        for (auto it = threads.cbegin(); it != threads.cend(); ++it) {
            if (threadBusy(it.key()))
                busy << it.value();
        }
        if (busy.isEmpty())
            return threads;
        if (waited.elapsed() >= kSettleLimitMs) {
            busy.sort();
            qInfo("shutdown: still running after %d ms: %s", kSettleLimitMs,
                  qUtf8Printable(busy.join(QStringLiteral(", "))));
            return threadsById(skipped);
        }
        QThread::msleep(kSettlePollMs);
    }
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
             machineHeldForExit = true;
         }},
        // The window's views refer to the stations; the machine joins the
        // cycle thread, writes the queued pictures, closes the Modbus
        // server, the stations' check pools and the cameras' threads, and
        // the result store.
        {"main window and machine",
         [] {
             delete gpMainWidget;
             // The drivers the cameras were found and made with.
             resetCameraDiscovery();
         }},
        // Nothing runs OpenCV once the machine and its cameras are gone.
        {"OpenCV's worker threads", [] { endOpenCvWorkers(); }},
        // After the machine: its last result rows are queued to it.
        {"result rows writer and search thread", [] { TemperatureChartData::endInstance(); }},
        // After the machine, whose last events it publishes; its thread
        // uses the TLS library, which the exit-time handlers tear down.
        {"publishing link", [] { CommunicateManager::endLinkThread(); }},
        {"publishing agent", [] { AgentProcess::endWithMonitor(); }},
        // Last: the steps above log. Their lines are written before it
        // ends, and the few that follow go to the files from this thread.
        {"log writer", [] { endLogWriter(); }},
    };
}

ShutdownOrder::Watch ShutdownOrder::monitorWatch(int status)
{
    return {kMonitorBoundMs, [status](const char *step) {
                qCritical("shutdown: %s did not end within %d ms; the program ends at once", step, kMonitorBoundMs);
                if (!machineHeldForExit)
                    holdLate();
                endProcessAtOnce(status);
            }};
}

QStringList ShutdownOrder::run(const std::vector<Step> &steps, const Watch &watch)
{
    StepWatch bound(watch);
    const QString skipped = bound.threadId();
    QMap<QString, QString> before = threadsById(skipped);
    for (const Step &step : steps) {
        bound.enter(step.what);
        step.stop();
        const QMap<QString, QString> after = settledThreads(skipped);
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
