// What the settings' maintenance operations ask of the running window.
#include "mainwindowfixture.h"

#include "../control/modbusclients.h"
#include "base/jobprogress.h"
#include "settings/maintenancehost.h"
#include "control/modbusserver.h"
#include "control/productioncounters.h"
#include "widgets/dialogs/progressbox.h"

#include <QProgressBar>
#include <QTest>
#include <QTimer>

namespace {

// The text row the event log must hold once the counters have been cleared; the Modbus test checks
// the same row after its register-zero write.
constexpr int kCountClearedRow = 255;
constexpr int kWaitMs = 10000;
// Polls the IO link answers while the download is held half way, and again
// after it goes on: the link keeps polling throughout.
constexpr int kPollsInEachPart = 3;

using MainWindowMaintenanceTest = MainWindowTest;

// The maintenance host exists only while the window does: building it registers the host, and
// destroying the window through window.reset() must leave maintenanceHost() null again.
TEST_F(MainWindowMaintenanceTest, TheWindowServesTheMaintenanceOperations)
{
    build();
    EXPECT_NE(maintenanceHost(), nullptr);
    window.reset();
    EXPECT_EQ(maintenanceHost(), nullptr) << "unregistered with the window";
}

TEST_F(MainWindowMaintenanceTest, TheCounterResetZeroesFileRegistersAndLogsTheModbusLine)
{
    // Eighteen space-separated fields. As the read below shows, the 17th (16), the 18th (4) and
    // the first (12) come out as registers 50 to 55, each as a high word 0 followed by a low word.
    writeFile("count.txt", "12 3 4 1 0 0 0 0 0 0 0 0 0 0 0 0 16 4 ");
    MoJuWizard &main = build();
    LibModbusClient client(main.pModbusServer->serverPort());
    ASSERT_TRUE(client.connect());
    ASSERT_EQ(client.read(50, 6), (std::vector<uint16_t>{0, 16, 0, 4, 0, 12}));

    // The registers are zeroed by the time clearCounters() returns, so they are read without a
    // wait; the file is rewritten later, so it is polled.
    maintenanceHost()->clearCounters();
    EXPECT_EQ(client.read(50, 6), std::vector<uint16_t>(6, 0));
    // Every one of the eighteen fields is zero, each followed by a space, in the same layout the
    // file was loaded in.
    EXPECT_TRUE(QTest::qWaitFor([&] { return readFile("count.txt") == QStringLiteral("0 ").repeated(18); }, kWaitMs))
        << readFile("count.txt").toStdString();
    EXPECT_EQ(main.countersHere().total, 0);
    EXPECT_TRUE(recorded(textRow(kCountClearedRow)));
}

TEST_F(MainWindowMaintenanceTest, FlushWritesTheCountersAndClosesTheLog)
{
    writeFile("count.txt", "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 7 0 ");
    build();
    // What the flush writes is what the cycle counted, not the file's copy.
    ASSERT_TRUE(QFile::remove(QStringLiteral("count.txt")));
    maintenanceHost()->flushAll();
    EXPECT_EQ(readCountFile().total, 7);
}

TEST_F(MainWindowMaintenanceTest, ABrokenGroupIsNotRestoredAndTheWindowGoesOn)
{
    // A group folder with a template but no database beside it, which the switch must refuse.
    writeFile("paraGroup/broken/cammer11/template0.bmp", "no database beside it");
    writeFile("cammer11/template0.bmp", "working t11");
    build();
    // switchParamGroup() takes an index into the group folders sorted by name, so the test finds
    // the position of "broken" in that same order.
    const int index = QDir(path("paraGroup")).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name).indexOf("broken");
    ASSERT_GE(index, 0);
    // The exact bytes of PARAM.db before the switch, so the test can show the refused switch left
    // them alone.
    const QByteArray params = [&] {
        QFile f(path("PARAM.db"));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    // The refusal leaves both the working template and PARAM.db byte for byte as they were.
    EXPECT_FALSE(maintenanceHost()->switchParamGroup(index));
    EXPECT_EQ(readFile("cammer11/template0.bmp"), QStringLiteral("working t11"));
    QFile f(path("PARAM.db"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), params);
    EXPECT_FALSE(readFile("host-commands.log").contains(QStringLiteral("(detached)")));
}

}  // namespace

#include "../settings/updateserver.h"
#include "settings/maintenancepaths.h"
#include "settings/versiondownloaddialog.h"

#include <QAbstractButton>

namespace {

TEST_F(MainWindowMaintenanceTest, TheLinkKeepsPollingWhileAPackageDownloads)
{
    MoJuWizard *main = buildOnBoard();
    ASSERT_NE(main, nullptr);
    // At least ten board requests show the link is already polling before the download starts.
    ASSERT_TRUE(QTest::qWaitFor([&] { return board.requests().size() >= 10; }, kWaitMs)) << "the link polls";

    UpdateServer server;
    ASSERT_TRUE(server.start());
    server.put("/monitor/", UpdateServer::listing("/monitor/", {"ProductA/"}));
    server.put("/monitor/ProductA/", UpdateServer::listing("/monitor/ProductA/", {"R83/"}));
    server.put("/monitor/ProductA/R83/", UpdateServer::listing("/monitor/ProductA/R83/", {"R83_1.0.tar.gz"}));
    // An 8 MiB package, large enough that the server can hold it half way through.
    server.put("/monitor/ProductA/R83/R83_1.0.tar.gz", QByteArray(8 * 1024 * 1024, 'p'));
    writeFile("install/PARAM.db", "params");
    // The dialog saves into this install folder; the paths are emptied again right after the
    // click.
    setMaintenancePaths(MaintenancePaths{path("install")});
    UpdateLibrary library(server.rootUrl());
    library.read();
    VersionDownloadDialog dialog(library, main);

    // Counts the board log lines from index `from` on that contain " RX ", which are the link's
    // polls since that mark.
    const auto polls = [&](int from) {
        const QStringList lines = board.lines();
        int count = 0;
        for (int i = from; i < lines.size(); ++i)
            count += lines.at(i).contains(QStringLiteral(" RX ")) ? 1 : 0;
        return count;
    };
    const int mark = board.lines().size();
    // Half the package arrives, then the server waits: only an interface
    // thread that goes on serving its events shows the half on the progress
    // bar, and only a link that goes on polling while the download is held
    // lets the rest come.
    server.hold("/monitor/ProductA/R83/R83_1.0.tar.gz");
    bool halfShown = false;
    // Stays -1 unless the watch released the server; the assertion after the click turns that into
    // a failure.
    int released = -1;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (const ProgressBox *box : dialog.findChildren<ProgressBox *>()) {
            if (box->isVisible() && box->bar() && box->bar()->value() == JobProgress::kWhole / 2)
                halfShown = true;
        }
        // Releases the rest of the package only once the half-way bar was seen and the link has
        // polled three times since the mark.
        if (halfShown && polls(mark) >= kPollsInEachPart) {
            watch.stop();
            released = board.lines().size();
            server.release();
        }
    });
    watch.start(ProgressBox::kRefreshMs);
    // The assertions right after this click expect the download to be over when it returns, so the
    // watch timer can only fire in between if the interface thread keeps handling its events.
    QTest::mouseClick(dialog.packageButton(QStringLiteral("R83_1.0.tar.gz")), Qt::LeftButton);
    setMaintenancePaths({});
    ASSERT_GE(released, 0) << "the download ended without being released";
    EXPECT_TRUE(QTest::qWaitFor([&] { return polls(released) >= kPollsInEachPart; }, kWaitMs))
        << "the link polls after the download";

    // The success prompt is captured through the tipbox hook; the joined prompt list is printed if
    // it is missing.
    EXPECT_FALSE(prompts.filter(QStringLiteral("tipbox: 下载成功\n重启后自动更新\n已保存为 ")).isEmpty())
        << prompts.join('\n').toStdString();
    EXPECT_TRUE(halfShown) << "the interface thread kept serving its events";
}

}  // namespace
