#include "endtoendtest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

constexpr int kStaysUpMs = 1500;
const QString kVersionLine = QStringLiteral("application1.0.0 release");

// The real program in a prepared working folder.
using MonitorStartUp = EndToEndTest;

TEST_F(MonitorStartUp, startsLogsItsVersionAndStaysUp)
{
    for (int i = 0; i < 60; ++i)
        writeFile(QStringLiteral("pelmora/workspace/LOG/glog_old%1.txt").arg(i), "old");
    ASSERT_TRUE(startMonitor());
    ASSERT_TRUE(waitForLogLine(kVersionLine));
    EXPECT_TRUE(waitForLogLine(QStringLiteral("初始化成功"))) << "the stand-in lamp library is loaded";

    EXPECT_FALSE(monitor.waitForFinished(kStaysUpMs)) << "the monitor must keep running";
    const QStringList old = QDir(path("pelmora/workspace/LOG")).entryList({"glog_old*.txt"}, QDir::Files);
    EXPECT_EQ(old.size(), 50);
    EXPECT_FALSE(readFile("host-commands.log").contains("reboot"));

    // A plain stop is not a crash: no failure report in the error log.
    ASSERT_TRUE(stopMonitor());
    EXPECT_TRUE(QDir(path("pelmora/workspace/LOG")).entryList({"ERROR_*.log"}, QDir::Files).isEmpty());
}

TEST_F(MonitorStartUp, criticalMessagesReachTheErrorLog)
{
    // No serial database and no default copy: a critical message, no reboot.
    QFile::remove(path("SN.db"));
    QFile::remove(path("paraGroup/default/SN.db"));
    ASSERT_TRUE(startMonitor());
    ASSERT_TRUE(waitForErrorLogLine("SN.db is missing"));
    EXPECT_TRUE(waitForLogLine("SN.db is missing"));
    EXPECT_FALSE(QFile::exists(path("SN.db")));
}

// The restore happens after the version line, so the test waits for the
// reboot request that follows it rather than for the version line.
TEST_F(MonitorStartUp, missingParameterDatabaseIsRestoredAndRebootRecorded)
{
    QFile::remove(path("PARAM.db"));
    ASSERT_TRUE(startMonitor());
    ASSERT_TRUE(waitFor([&] { return readFile("host-commands.log").contains(" reboot"); }));
    EXPECT_TRUE(QFile::exists(path("PARAM.db")));
    EXPECT_TRUE(waitForLogLine("PARAM.db restored"));
}

// An unreadable PARAM.db is an error line and a notice to the operator; the
// monitor runs on its defaults and writes nothing into the file.
TEST_F(MonitorStartUp, unreadableParameterDatabaseIsReportedAndLeftAsItIs)
{
    QFile(path("PARAM.db")).resize(0);
    ASSERT_TRUE(startMonitor());
    EXPECT_TRUE(waitForErrorLogLine("PARAM.db cannot be read"));
    // Told without a box that would hold the start before the outputs are
    // driven.
    EXPECT_TRUE(waitForLogLine("operator notice: 区域参数文件错误"));
    EXPECT_FALSE(logText().contains(QStringLiteral("Warnbox answered")));
    EXPECT_TRUE(monitor.running());
    EXPECT_EQ(QFileInfo(path("PARAM.db")).size(), 0);
}

}  // namespace
