/*
 * Drives the window's Modbus server through a library client, the way a master would. Reads of
 * registers 0 to 2 give the detecting flag, the hold flag and the parameter group. Any write to
 * register 0 clears the counters in the registers, in count.txt and in the event log. A write to
 * register 1 asks for a group, and a group number that is current or names no group only produces
 * a log line.
 */
#include "mainwindowfixture.h"

#include "../control/foldersnapshot.h"
#include "../control/modbusclients.h"
#include "messagecapture.h"
#include "control/modbusserver.h"
#include "control/productioncounters.h"

#include <QTest>

namespace {

constexpr int kWaitMs = 10000;
constexpr int kCountClearedRow = 255;

using MainWindowModbusTest = MainWindowTest;

TEST_F(MainWindowModbusTest, AfterStartTheMasterReadsDetectingNoHoldAndTheGroup)
{
    MoJuWizard &main = build();
    ASSERT_TRUE(main.pModbusServer->isListening());
    LibModbusClient client(main.pModbusServer->serverPort());
    ASSERT_TRUE(client.connect());
    // Register 2 mirrors gpSystemParam->paramGroup.
    EXPECT_EQ(client.read(0, 3), (std::vector<uint16_t>{1, 0, uint16_t(gpSystemParam->paramGroup)}));
}

TEST_F(MainWindowModbusTest, WritingRegisterZeroClearsTheCounters)
{
    writeFile("count.txt", "12 3 4 1 0 0 0 0 0 0 0 0 0 0 0 0 16 4 ");
    MoJuWizard &main = build();
    LibModbusClient client(main.pModbusServer->serverPort());
    ASSERT_TRUE(client.connect());
    // Same layout as in the maintenance test: the 17th, 18th and first count fields, each as a
    // high word and then a low word.
    ASSERT_EQ(client.read(50, 6), (std::vector<uint16_t>{0, 16, 0, 4, 0, 12})) << "loaded at start";

    // Only the write to register 0 matters, not what is written.
    ASSERT_TRUE(client.write(0, {1234}));  // the value does not matter
    EXPECT_TRUE(QTest::qWaitFor([&] { return client.read(50, 6) == std::vector<uint16_t>(6, 0); }, kWaitMs));
    // Registers 56 to 67 are two blocks of six, one for each camera.
    EXPECT_EQ(client.read(56, 12), std::vector<uint16_t>(12, 0)) << "both cameras' blocks";
    EXPECT_TRUE(QTest::qWaitFor([&] { return readFile("count.txt") == QStringLiteral("0 ").repeated(18); }, kWaitMs))
        << readFile("count.txt").toStdString();
    EXPECT_TRUE(recorded(textRow(kCountClearedRow)));
}

TEST_F(MainWindowModbusTest, TheCurrentGroupNumberOnlyLogs)
{
    MoJuWizard &main = build();
    MessageCapture capture;
    LibModbusClient client(main.pModbusServer->serverPort());
    ASSERT_TRUE(client.connect());
    ASSERT_TRUE(client.write(1, {uint16_t(gpSystemParam->paramGroup)}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return capture.contains(QStringLiteral("paramgroup index is same")); }, kWaitMs));
    EXPECT_FALSE(readFile("host-commands.log").contains(QStringLiteral("(detached)")));
}

// Both writes are queued before the interface thread handles the first:
// each is handled with the value it wrote, not with the table's latest.
TEST_F(MainWindowModbusTest, TwoGroupWritesInARowAreEachHandledWithTheirOwnValue)
{
    MoJuWizard &main = build();
    MessageCapture capture;
    LibModbusClient client(main.pModbusServer->serverPort());
    ASSERT_TRUE(client.connect());
    // The two writes are queued back to back: the first names the current group and the second
    // names group 7, which does not exist. Each must be logged exactly once with its own message.
    ASSERT_TRUE(client.write(1, {uint16_t(gpSystemParam->paramGroup)}));
    ASSERT_TRUE(client.write(1, {7}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return capture.contains(QStringLiteral("names no group")); }, kWaitMs));
    EXPECT_EQ(capture.all().filter(QStringLiteral("paramgroup index is same")).size(), 1);
    EXPECT_EQ(capture.all().filter(QStringLiteral("names no group")).size(), 1);
}

TEST_F(MainWindowModbusTest, AGroupNumberBeyondTheGroupsChangesNothingOnDisk)
{
    MoJuWizard &main = build();
    // Only the group "default" exists. The lamp library's stand-in traces
    // every lamp the window lights meanwhile: a log, not a stored file.
    const QStringList logs = {QStringLiteral("pelmora"), QStringLiteral("RECORD.db"),
                              QStringLiteral("gpio-trace.log")};
    const auto before = folderSnapshot(root(), logs);
    const int group = gpSystemParam->paramGroup;
    MessageCapture capture;
    LibModbusClient client(main.pModbusServer->serverPort());
    ASSERT_TRUE(client.connect());
    ASSERT_TRUE(client.write(1, {7}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return capture.contains(QStringLiteral("names no group")); }, kWaitMs));
    EXPECT_EQ(folderSnapshot(root(), logs), before);
    EXPECT_EQ(gpSystemParam->paramGroup, group);
    // Register 2 still reports the group that was current before the write.
    EXPECT_EQ(client.read(2, 1), std::vector<uint16_t>{uint16_t(group)});
}

}  // namespace
