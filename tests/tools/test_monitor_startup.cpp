#include "workdir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <functional>

namespace {

constexpr int kStartTimeoutMs = 20000;
constexpr int kStaysUpMs = 1500;

// Runs the real program in a prepared working folder.
class MonitorStartUp : public WorkDirTest
{
protected:
    void SetUp() override
    {
        WorkDirTest::SetUp();
        prepareWorkFolder();
    }

    void TearDown() override
    {
        if (monitor.state() != QProcess::NotRunning) {
            monitor.terminate();
            if (!monitor.waitForFinished(5000)) {
                monitor.kill();
                monitor.waitForFinished(5000);
            }
        }
        WorkDirTest::TearDown();
    }

    // `autoAnswer`: MOULD_AUTO_ANSWER for the run (empty: not set).
    void start(const QString &autoAnswer = QString())
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.remove("MOULD_HOST_COMMANDS");
        env.remove("MOULD_AUTO_ANSWER");
        if (!autoAnswer.isEmpty())
            env.insert("MOULD_AUTO_ANSWER", autoAnswer);
        monitor.setProcessEnvironment(env);
        monitor.setWorkingDirectory(root());
        monitor.start(QDir(binDir()).filePath("mould-monitor"), QStringList());
        ASSERT_TRUE(monitor.waitForStarted(kStartTimeoutMs));
    }

    // Waits until `condition` holds; false when the time is up first.
    bool waitFor(const std::function<bool()> &condition) { return QTest::qWaitFor(condition, kStartTimeoutMs); }

    // Waits until the log files matching `pattern` hold `text`; false as
    // soon as the monitor has ended without writing it.
    bool waitForLog(const QString &pattern, const QString &text)
    {
        bool ended = false;
        return waitFor([&] {
                   if (filesText(path("pelmora/workspace/LOG"), pattern).contains(text))
                       return true;
                   ended = monitor.state() == QProcess::NotRunning;
                   return ended;
               })
               && !ended;
    }

    QProcess monitor;
};

TEST_F(MonitorStartUp, startsLogsItsVersionAndStaysUp)
{
    for (int i = 0; i < 60; ++i)
        writeFile(QStringLiteral("pelmora/workspace/LOG/glog_old%1.txt").arg(i), "old");
    start();
    ASSERT_TRUE(waitForLog("log*.log", "application1.0.0 release")) << monitor.readAllStandardError().toStdString();

    EXPECT_FALSE(monitor.waitForFinished(kStaysUpMs)) << "the monitor must keep running";
    const QStringList old = QDir(path("pelmora/workspace/LOG")).entryList({"glog_old*.txt"}, QDir::Files);
    EXPECT_EQ(old.size(), 50);
    EXPECT_TRUE(waitForLog("log*.log", "初始化成功")) << "the stand-in lamp library is loaded";
    EXPECT_FALSE(readFile("host-commands.log").contains("reboot"));

    // A plain stop is not a crash: no failure report in the error log.
    monitor.terminate();
    ASSERT_TRUE(monitor.waitForFinished(5000));
    EXPECT_TRUE(QDir(path("pelmora/workspace/LOG")).entryList({"ERROR_*.log"}, QDir::Files).isEmpty());
}

TEST_F(MonitorStartUp, criticalMessagesReachTheErrorLog)
{
    // No serial database and no default copy: a critical message, no reboot.
    QFile::remove(path("SN.db"));
    QFile::remove(path("paraGroup/default/SN.db"));
    start();
    ASSERT_TRUE(waitForLog("ERROR_*.log", "SN.db is missing")) << monitor.readAllStandardError().toStdString();
    EXPECT_TRUE(waitForLog("log*.log", "SN.db is missing"));
    EXPECT_FALSE(QFile::exists(path("SN.db")));
}

TEST_F(MonitorStartUp, missingParameterDatabaseIsRestoredAndRebootRecorded)
{
    QFile::remove(path("PARAM.db"));
    start();
    // The restore runs after the version line: wait for its outcome.
    EXPECT_TRUE(waitFor([&] { return QFile::exists(path("PARAM.db")); }));
    EXPECT_TRUE(waitFor([&] { return readFile("host-commands.log").contains(" reboot"); }));
}

// An unreadable PARAM.db is an error line and a notice to the operator; the
// monitor runs on its defaults and writes nothing into the file.
TEST_F(MonitorStartUp, unreadableParameterDatabaseIsReportedAndLeftAsItIs)
{
    QFile(path("PARAM.db")).resize(0);
    start("ok");
    EXPECT_TRUE(waitForLog("ERROR_*.log", "PARAM.db cannot be read")) << monitor.readAllStandardError().toStdString();
    EXPECT_TRUE(waitForLog("log*.log", "Warnbox answered ok: 相机参数文件打开错误！"));
    EXPECT_EQ(monitor.state(), QProcess::Running);
    EXPECT_EQ(QFileInfo(path("PARAM.db")).size(), 0);
}

}  // namespace
