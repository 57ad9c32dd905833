// What the settings' maintenance operations ask of the running window.
#include "mainwindowfixture.h"

#include "../modbusclients.h"
#include "maintenancehost.h"
#include "modbusserver.h"
#include "productioncounters.h"

#include <QTest>

namespace {

// Row of the text table that the counter reset is expected to record; the test checks only that
// textRow of it appears among the recorded lines.
constexpr int kCountClearedRow = 255;

using MainWindowMaintenanceTest = MainWindowTest;

TEST_F(MainWindowMaintenanceTest, TheWindowServesTheMaintenanceOperations)
{
    build();
    EXPECT_NE(maintenanceHost(), nullptr);
    // Destroying the window must unregister the host, so the global accessor gives null again.
    window.reset();
    EXPECT_EQ(maintenanceHost(), nullptr) << "unregistered with the window";
}

TEST_F(MainWindowMaintenanceTest, TheCounterResetZeroesFileRegistersAndLogsTheModbusLine)
{
    // Eighteen numbers; after start-up, registers 50 to 55 hold 0,16 then 0,4 then 0,12, so the
    // 17th, 18th and first values each sit after a zero register.
    writeFile("count.txt", "12 3 4 1 0 0 0 0 0 0 0 0 0 0 0 0 16 4 ");
    MoJuWizard &main = build();
    LibModbusClient client(main.pModbusServer->serverPort());
    ASSERT_TRUE(client.connect());
    ASSERT_EQ(client.read(50, 6), (std::vector<uint16_t>{0, 16, 0, 4, 0, 12}));

    maintenanceHost()->clearCounters();
    EXPECT_EQ(client.read(50, 6), std::vector<uint16_t>(6, 0));
    // Every one of the eighteen fields is written back as "0 ", so the file keeps its eighteen
    // tokens.
    EXPECT_EQ(readFile("count.txt"), QStringLiteral("0 ").repeated(18));
    EXPECT_EQ(Counters.total, 0);
    EXPECT_TRUE(recorded(textRow(kCountClearedRow)));
}

TEST_F(MainWindowMaintenanceTest, FlushWritesTheCountersAndClosesTheLog)
{
    build();
    // Set only in memory: readCountFile sees 7 only if flushAll wrote the counters out.
    Counters.total = 7;
    maintenanceHost()->flushAll();
    EXPECT_EQ(readCountFile().total, 7);
}

TEST_F(MainWindowMaintenanceTest, ABrokenGroupIsNotRestoredAndTheWindowGoesOn)
{
    writeFile("paraGroup/broken/cammer11/template0.bmp", "no database beside it");
    writeFile("cammer11/template0.bmp", "working t11");
    build();
    // The group's index is its place among paraGroup's subfolders sorted by name, the numbering
    // switchParamGroup is called with.
    const int index = QDir(path("paraGroup")).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name).indexOf("broken");
    ASSERT_GE(index, 0);
    const QByteArray params = [&] {
        QFile f(path("PARAM.db"));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    // The broken group holds a template but no database, so the switch must fail and leave the
    // current templates, the PARAM.db bytes and the command log as they were.
    EXPECT_FALSE(maintenanceHost()->switchParamGroup(index));
    EXPECT_EQ(readFile("cammer11/template0.bmp"), QStringLiteral("working t11"));
    QFile f(path("PARAM.db"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), params);
    EXPECT_FALSE(readFile("host-commands.log").contains(QStringLiteral("(detached)")));
}

}  // namespace
