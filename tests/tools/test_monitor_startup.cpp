#include "workdir.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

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

    void start()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.remove("MOULD_HOST_COMMANDS");
        env.insert("MOULD_MODBUS_PORT", "0");  // any free port, loopback only
        env.insert("MOULD_MODBUS_ADDRESS", "127.0.0.1");
        monitor.setProcessEnvironment(env);
        monitor.setWorkingDirectory(root());
        monitor.start(QDir(binDir()).filePath("mould-monitor"), QStringList());
        ASSERT_TRUE(monitor.waitForStarted(kStartTimeoutMs));
    }

    // Waits until the main log holds `text`.
    bool waitForLog(const QString &pattern, const QString &text)
    {
        QDeadlineTimer deadline(kStartTimeoutMs);
        while (!deadline.hasExpired()) {
            if (filesText(path("pelmora/workspace/LOG"), pattern).contains(text))
                return true;
            if (monitor.state() == QProcess::NotRunning)
                return false;
            QThread::msleep(50);
        }
        return false;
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
    ASSERT_TRUE(waitForLog("log*.log", "application1.0.0 release"));
    // The restore follows the version line; wait for it rather than race it.
    QDeadlineTimer deadline(kStartTimeoutMs);
    while (!QFile::exists(path("PARAM.db")) && !deadline.hasExpired())
        QThread::msleep(50);
    EXPECT_TRUE(QFile::exists(path("PARAM.db")));
    while (!readFile("host-commands.log").contains(" reboot") && !deadline.hasExpired())
        QThread::msleep(50);
    EXPECT_TRUE(readFile("host-commands.log").contains(" reboot"));
}

}  // namespace
