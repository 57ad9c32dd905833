// The real monitor restoring a parameter group: the group's files replace
// the working ones, the restore is logged, and the restart is asked for only
// once the cameras, the IO link and the Modbus port are free.
#include "endtoendtest.h"

#include "modbusclients.h"

#include <QDir>
#include <QFile>

namespace {

using MonitorParamGroup = EndToEndTest;

TEST_F(MonitorParamGroup, RestoreReplacesTheWorkingFilesLogsAndRestartsAfterTheLinksClosed)
{
    ASSERT_TRUE(QDir().mkpath(path("paraGroup/g1")));
    ASSERT_TRUE(QFile::copy(path("PARAM.db"), path("paraGroup/g1/PARAM.db")));
    writeFile("paraGroup/g1/cammer11/template0.bmp", "group t11");
    writeFile("cammer11/template0.bmp", "working t11");
    ASSERT_TRUE(startSim());
    ASSERT_TRUE(startMonitor());
    ASSERT_TRUE(waitForLogLine(QStringLiteral("IO board link up")));

    LibModbusClient client(modbusPort);
    ASSERT_TRUE(waitFor([&] { return client.connect(); }));
    const uint16_t g1 = 1;  // "default", "g1"
    ASSERT_TRUE(client.write(1, {g1}));

    ASSERT_TRUE(waitFor([&] { return monitor.state() == QProcess::NotRunning; })) << "the old instance ends";
    EXPECT_EQ(monitor.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(monitor.exitCode(), 0);
    EXPECT_EQ(readFile("cammer11/template0.bmp"), QStringLiteral("group t11"));
    EXPECT_EQ(readFile("sysadd.txt").trimmed(), QStringLiteral("1"));
    const QList<QVariantList> rows =
        queryDb(QStringLiteral("RECORD.db"), QStringLiteral("select remarks from RECORD where remarks = '参数组还原为g1'"));
    EXPECT_EQ(rows.size(), 1) << "the restore is logged";
    EXPECT_TRUE(logText().contains(QStringLiteral("cameras, IO link and Modbus port closed for the new instance")));
    const QString commands = readFile("host-commands.log");
    EXPECT_TRUE(commands.contains(QStringLiteral("(detached) ")) && commands.contains(QStringLiteral("mould-monitor")))
        << commands.toStdString();
}

}  // namespace
