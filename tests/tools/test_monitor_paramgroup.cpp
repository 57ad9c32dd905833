// The real monitor restoring a parameter group: the group's files replace
// the working ones, the restore is logged, the machine is held and the
// restart follows only once the program stopped in order (the cameras, the
// IO link and the Modbus port free); the monitor comes back by itself, on
// the group's files.
#include "endtoendtest.h"

#include "../control/modbusclients.h"

#include <QDir>
#include <QFile>

namespace {

using MonitorParamGroup = EndToEndTest;

constexpr int kRestartTimeoutMs = kHangWaitMs;

TEST_F(MonitorParamGroup, RestoreReplacesTheWorkingFilesHoldsTheMachineAndRestartsTheMonitorInPlace)
{
    ASSERT_TRUE(QDir().mkpath(path("paraGroup/g1")));
    ASSERT_TRUE(QFile::copy(path("PARAM.db"), path("paraGroup/g1/PARAM.db")));
    writeFile("paraGroup/g1/cammer11/template0.bmp", "group t11");
    writeFile("cammer11/template0.bmp", "working t11");
    ASSERT_TRUE(startSim());
    ASSERT_TRUE(startMonitor());
    ASSERT_TRUE(waitForLogLine(QStringLiteral("IO board link up")));
    const qint64 pid = monitor.processId();

    LibModbusClient client(modbusPort);
    ASSERT_TRUE(waitFor([&] { return client.connect(); }));
    const uint16_t g1 = 1;  // "default", "g1"
    ASSERT_TRUE(client.write(1, {g1}));

    const QString startLine = QStringLiteral("select remarks from RECORD where remarks like '程序启动%'");
    ASSERT_TRUE(waitFor([&] { return queryDb(QStringLiteral("RECORD.db"), startLine).size() >= 2; }, kRestartTimeoutMs))
        << "the monitor started again";
    EXPECT_EQ(monitor.state(), QProcess::Running) << "the restarted monitor is the same child";
    EXPECT_EQ(monitor.processId(), pid);
    EXPECT_EQ(readFile("cammer11/template0.bmp"), QStringLiteral("group t11"));
    EXPECT_EQ(readFile("sysadd.txt").trimmed(), QStringLiteral("1"));
    const QList<QVariantList> rows =
        queryDb(QStringLiteral("RECORD.db"), QStringLiteral("select remarks from RECORD where remarks = '参数组还原为g1'"));
    EXPECT_EQ(rows.size(), 1) << "the restore is logged";

    const QString log = earlierLogText();
    const int held = log.indexOf(QStringLiteral("leaving: the IO board confirmed output word 0x3fe"));
    // The cameras, the IO link and the Modbus port close with the window and
    // the machine, in the ordered stop.
    const int freed = log.indexOf(QStringLiteral("shutdown: main window and machine; threads ended: "));
    const int restarting = log.indexOf(QStringLiteral("in place"));
    ASSERT_GE(held, 0) << "mould close was blocked on the board before the old instance went";
    EXPECT_LT(held, freed);
    EXPECT_LT(freed, restarting);
    // The log files of the running instance are the new one's.
    EXPECT_TRUE(waitForLogLine(QStringLiteral("IO board link up"), kRestartTimeoutMs))
        << "the new instance talks to the board";
    EXPECT_FALSE(readFile("host-commands.log").contains(QStringLiteral("mould-monitor")))
        << "restarting ourselves is not a host command";
    LibModbusClient again(modbusPort);
    EXPECT_TRUE(waitFor([&] { return again.connect(); })) << "the new instance serves Modbus on the same port";
}

}  // namespace
