#include "workdir.h"

#include <QDir>
#include <QProcess>

#include <memory>
#include <vector>

namespace {

// A crash that lands while a thread holds the logging locks used to hang
// the process for good; a few runs show it.
constexpr int kCrashRuns = 20;
constexpr int kRunsAtOnce = 4;
// Generous: a crash ends in well under a second, a hang never does.
constexpr int kEndTimeoutMs = 30000;

class CrashReport : public WorkDirTest
{
protected:
    // Starts one crash-logger in a folder of its own.
    QProcess *startRun(int run, const QStringList &arguments = {})
    {
        const QString folder = path(QStringLiteral("run%1").arg(run));
        QDir().mkpath(folder);
        auto *process = new QProcess;
        process->setWorkingDirectory(folder);
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(QDir(binDir()).filePath(QStringLiteral("crash-logger")), arguments);
        return process;
    }
};

TEST_F(CrashReport, aThreadCrashingWhileItLogsEndsTheProcessAndLeavesTheReport)
{
#if defined(__SANITIZE_THREAD__)
    // ThreadSanitizer runs every crash signal at once, also when it lands in
    // the sanitizer's own bookkeeping, which then fails its own checks.
    GTEST_SKIP() << "a crash signal sent from outside cannot be taken under ThreadSanitizer";
#endif
    for (int first = 0; first < kCrashRuns; first += kRunsAtOnce) {
        std::vector<std::unique_ptr<QProcess>> runs;
        for (int run = first; run < first + kRunsAtOnce; ++run)
            runs.emplace_back(startRun(run));
        for (size_t i = 0; i < runs.size(); ++i) {
            QProcess &process = *runs[i];
            const int run = first + int(i);
            ASSERT_TRUE(process.waitForStarted(kEndTimeoutMs)) << "run " << run;
            const qint64 pid = process.processId();
            if (!process.waitForFinished(kEndTimeoutMs)) {
                for (auto &p : runs) {
                    p->kill();
                    p->waitForFinished();
                }
                FAIL() << "run " << run << " hangs after its crash";
            }
            EXPECT_EQ(process.exitStatus(), QProcess::CrashExit) << "run " << run;
            const QString report =
                filesText(path(QStringLiteral("run%1/pelmora/workspace/LOG").arg(run)), QStringLiteral("ERROR_*.log"));
            EXPECT_TRUE(report.contains(QStringLiteral("SIGSEGV"))) << "run " << run << ": " << report.toStdString();
            EXPECT_TRUE(report.contains(QStringLiteral("received by PID %1").arg(pid))) << "run " << run;
        }
    }
}

// The log files are written by a thread of their own: a fatal message and
// the lines before it still reach them before glog ends the process.
TEST_F(CrashReport, aFatalMessageAndTheLinesBeforeItReachTheFiles)
{
    std::unique_ptr<QProcess> process(startRun(0, {QStringLiteral("fatal")}));
    ASSERT_TRUE(process->waitForStarted(kEndTimeoutMs));
    ASSERT_TRUE(process->waitForFinished(kEndTimeoutMs));
    EXPECT_EQ(process->exitStatus(), QProcess::CrashExit) << "glog aborts";
    const QString folder = path(QStringLiteral("run0/pelmora/workspace/LOG"));
    EXPECT_TRUE(filesText(folder, QStringLiteral("FATAL_*.log")).contains(QStringLiteral("fatal-text")));
    const QString info = filesText(folder, QStringLiteral("log2*.log"));
    EXPECT_TRUE(info.contains(QStringLiteral("logging line 199\n"))) << info.right(500).toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("fatal-text")));
}

}  // namespace
