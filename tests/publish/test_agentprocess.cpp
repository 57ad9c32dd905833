#include "publish/agentprocess.h"
#include "publishagent.h"
#include "systemcommand.h"
#include "workdir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class AgentProcessTest : public WorkDirTest
{
protected:
    void TearDown() override
    {
        // Drops any command runner a test installed, so later tests run host commands normally.
        SystemCommand::setRunnerForTesting(nullptr);
        WorkDirTest::TearDown();
    }

    // One process folder of a stand-in /proc.
    void fakeProcess(int pid, const QByteArray &stat, const QString &exe, const QList<QByteArray> &arguments)
    {
        const QString dir = path(QStringLiteral("proc/%1").arg(pid));
        QDir().mkpath(dir);
        writeFile(QStringLiteral("proc/%1/stat").arg(pid), stat);
        // Arguments are joined by NUL with a final NUL, the way cmdline lays them out.
        writeFile(QStringLiteral("proc/%1/cmdline").arg(pid), arguments.join('\0') + '\0');
        // An empty exe leaves no link, so reading the exe of that process fails.
        if (!exe.isEmpty())
            QFile::link(exe, dir + QStringLiteral("/exe"));
    }
};

// Ended by its path alone, the agent must never be mistaken for a program
// that only reads its file.
TEST_F(AgentProcessTest, theAgentIsItsBinaryOrAScriptRunByItsInterpreterAndNeverAZombie)
{
    const QString agent = path(QStringLiteral("pelmora/qaltix_publish/qaltix_publish.exe"));
    writeFile(QStringLiteral("pelmora/qaltix_publish/qaltix_publish.exe"), "#!/bin/sh\n");
    const QByteArray agentPath = agent.toLocal8Bit();
    // Expected result {100, 101, 104}: 100's exe is the agent itself, and 101 runs the agent path
    // as the interpreter's first argument.
    fakeProcess(100, "100 (qaltix_publish.) S 1 100", agent, {agentPath});
    fakeProcess(101, "101 (qaltix_publish.) S 1 101", QStringLiteral("/usr/bin/python3"), {"python3", agentPath});
    // Same exe as 100, but state Z (zombie), so it is left out.
    fakeProcess(102, "102 (qaltix_publish.) Z 1 102", agent, {agentPath});
    fakeProcess(103, "103 (sleep) S 1 103", QStringLiteral("/bin/sleep"), {"sleep", "100"});
    // The command name holds spaces and parentheses, so the state must be read after the last ')'.
    // Its cmdline names the agent, and it is found without an exe link.
    fakeProcess(104, "104 (a (b) c) S 1 104", QString(), {agentPath});  // its exe unreadable
    // vi and less have the agent path among their arguments but only read the file; neither is
    // counted.
    fakeProcess(105, "105 (vi) S 1 105", QStringLiteral("/usr/bin/vi"), {"vi", "-R", agentPath});
    fakeProcess(106, "106 (less) S 1 106", QStringLiteral("/usr/bin/less"), {"less", agentPath});
    // A non-numeric entry with no stat or cmdline, which does not appear among the results.
    QDir().mkpath(path(QStringLiteral("proc/self")));

    QList<qint64> found = AgentProcess::runningInstances(agent, path(QStringLiteral("proc")));
    // Sorted because the scan's order follows directory listing and is not fixed.
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, QList<qint64>({100, 101, 104}));
}

TEST_F(AgentProcessTest, theAgentLivesUnderTheWorkingFolder)
{
    // Both paths are absolute and resolved against the current directory.
    EXPECT_EQ(AgentProcess::executablePath(), QDir::current().absoluteFilePath(
                                                   QStringLiteral("pelmora/qaltix_publish/qaltix_publish.exe")));
    EXPECT_EQ(AgentProcess::workingFolder(), QDir::current().absoluteFilePath(QStringLiteral("pelmora/qaltix_publish")));
}

// The agent of this working folder is ended whoever started it; an agent
// of another folder (another installation's, an integrator's) never is,
// nor is any other process.
TEST_F(AgentProcessTest, stoppingEndsTheAgentOfThisFolderAndNoOtherProcess)
{
    PublishAgentFolder ours(root());
    ASSERT_TRUE(ours.install());
    PublishAgentFolder theirs(path(QStringLiteral("other-installation")));
    ASSERT_TRUE(theirs.install());
    QProcess started;  // not through AgentProcess::start: an earlier monitor's
    started.setWorkingDirectory(ours.folder());
    // Port 0 so the agent needs no fixed port.
    started.start(ours.executable(), {QStringLiteral("--port"), QStringLiteral("0")});
    ASSERT_TRUE(started.waitForStarted(5000));
    QProcess other;
    other.setWorkingDirectory(theirs.folder());
    other.start(theirs.executable(), {QStringLiteral("--port"), QStringLiteral("0")});
    ASSERT_TRUE(other.waitForStarted(5000));
    // Waits until the scan sees our agent, so stop has something to end.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !AgentProcess::runningInstances(ours.executable()).isEmpty(); }, 5000));

    // stop returns the number of processes it ended: only ours, not the agent of the other folder.
    EXPECT_EQ(AgentProcess::stop(ours.executable()), 1);
    EXPECT_TRUE(started.waitForFinished(5000)) << "ended";
    EXPECT_TRUE(AgentProcess::runningInstances(ours.executable()).isEmpty());
    EXPECT_EQ(other.state(), QProcess::Running);
    // No record file means stop ended the process without a SystemCommand host command.
    EXPECT_FALSE(QFileInfo::exists(SystemCommand::recordFilePath())) << "no host command for our own process";
    // The other agent was started by the test, so the test ends it.
    other.kill();
    other.waitForFinished(5000);
}

}  // namespace
