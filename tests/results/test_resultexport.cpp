// The export: the tool's argument list, one run at a time, a tool that does
// not start or fails, and the real tool's CSV against the database.
#include "results/resultexport.h"
#include "resultfixtures.h"
#include "results/storedtime.h"
#include "results/temperaturechartdata.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

namespace {

// Tests TemperatureChartData's export, first with shell scripts written at the tool's path and
// then with the built tool itself. Each fixture test sets a query on the store, calls exportRange
// with a destination folder and waits on exportFinish or exportFailed. exportRunning is expected
// to be true only between a successful start and one of those signals. The scripts record the
// argument list, wait for a file before finishing, or exit with a non-zero status. The last two
// tests run the real tool: one compares its CSV with the rows stored in the day files, the other
// checks that a command line it cannot read exits with 2.
constexpr int kWaitMs = 20000;

// Records its arguments, one a line, and finishes as the real tool does.
constexpr char kRecordingStub[] =
    "#!/bin/sh\n"
    "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$(dirname \"$0\")/args.txt\"\n"
    "printf 'export finished\\r\\n'\n";
// Runs until the test creates "go" beside it.
constexpr char kWaitingStub[] =
    "#!/bin/sh\n"
    "while [ ! -f \"$(dirname \"$0\")/go\" ]; do sleep 0.02; done\n"
    "printf 'export finished\\r\\n'\n";
// Prints a message and exits with status 3, which the failure test expects to find in the
// exportFailed text as "error 3".
constexpr char kFailingStub[] =
    "#!/bin/sh\n"
    "echo 'cannot read the day files'\n"
    "exit 3\n";

// Fields of a CSV text, line by line (quoted fields may hold commas and
// doubled quotes).
QList<QStringList> readCsv(const QString &text)
{
    // Splits the text on CRLF and drops empty lines, so a quoted field that holds a line break
    // would be cut in two. Example: the line a,"b,""c""" gives the fields a and b,"c".
    QList<QStringList> lines;
    for (const QString &line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        QStringList fields;
        QString field;
        bool quoted = false;
        for (int i = 0; i < line.size(); ++i) {
            const QChar c = line.at(i);
            // Inside quotes, a doubled quote adds one quote to the field, and the second quote is
            // skipped so it does not close the field.
            if (quoted && c == QLatin1Char('"') && i + 1 < line.size() && line.at(i + 1) == QLatin1Char('"')) {
                field += c;
                ++i;
            } else if (c == QLatin1Char('"')) {
                quoted = !quoted;
            } else if (c == QLatin1Char(',') && !quoted) {
                fields << field;
                field.clear();
            } else {
                field += c;
            }
        }
        // The field left after the loop is always added, so a line ending in a comma gets an empty
        // last field.
        fields << field;
        lines << fields;
    }
    return lines;
}

class ResultExport : public WorkDirTest
{
protected:
    void SetUp() override
    {
        WorkDirTest::SetUp();
        // The store gets the fixture's fixed clock, and the export folder name is taken from that
        // clock.
        store = std::make_unique<TemperatureChartData>(ResultFiles(root()), clock.clock());
        ResultQuery q;
        q.camera = 1;
        q.detect = -1;
        q.region = 4;  // not passed on
        // Both bounds carry milliseconds, and the argument test expects them passed on as they
        // are, for example 10:30:00.500.
        q.start = at("2026-12-09 08:00:00.000");
        q.end = at("2026-12-09 10:30:00.500");
        store->setQuery(q);
    }

    void installStub(const char *script)
    {
        writeFile(tool(), script);
        // Adds owner execute permission so the script written at the tool's path can be started as
        // a program.
        QFile::setPermissions(path(tool()), QFile::permissions(path(tool())) | QFileDevice::ExeOwner);
    }

    static QString tool() { return QStringLiteral("pelmora/dravomil/kelvorax.exe"); }
    // The space, apostrophe and double quotes in the folder name show whether each path reaches
    // the tool whole, as one argument.
    QString usb() const { return path(QStringLiteral("usb disk/it's \"here\"")); }
    // The expected export folder is named from the clock's 18:00:00.250, ends in _result, carries
    // a trailing slash and sits inside the destination.
    QString resultFolder() const { return usb() + QStringLiteral("/2026-12-09_18.00.00.250_result/"); }

    FakeClock clock{at("2026-12-09 18:00:00.250")};
    std::unique_ptr<TemperatureChartData> store;
};

TEST_F(ResultExport, ToolGetsTheRangeFilterAndFoldersAsSeparateArguments)
{
    struct Case {
        int kind;
        QStringList tail;
    };
    // Exporting all rows adds no arguments; exporting regular recordings adds -detail and "Regular
    // recording" after the common ones.
    for (const Case &c : {Case{ExportAllRows, {}}, Case{ExportRegularRecordings, {"-detail", "Regular recording"}}}) {
        installStub(kRecordingStub);
        QSignalSpy finished(store.get(), &TemperatureChartData::exportFinish);
        ASSERT_TRUE(store->exportRange(c.kind, usb()));
        EXPECT_TRUE(store->exportRunning());
        ASSERT_TRUE(finished.wait(kWaitMs));
        EXPECT_FALSE(store->exportRunning());

        // The order expected is -t with both bounds, -c camera, -d detect, -dir export folder, -w
        // the cleaned root with a trailing slash, and then the kind's own arguments.
        const QStringList expected = QStringList{"-t", "2026-12-09 08:00:00.000", "2026-12-09 10:30:00.500",
                                                 "-c", "1", "-d", "-1", "-dir", resultFolder(), "-w",
                                                 QDir::cleanPath(root()) + QLatin1Char('/')}
                                     + c.tail;
        EXPECT_EQ(readFile(QStringLiteral("pelmora/dravomil/args.txt")).split('\n', Qt::SkipEmptyParts), expected)
            << "kind " << c.kind;
        // exportRange is expected to create the export folder before the tool runs.
        EXPECT_TRUE(QDir(resultFolder()).exists());
    }
}

TEST_F(ResultExport, SecondExportWhileOneRunsStartsNothing)
{
    installStub(kWaitingStub);
    QSignalSpy finished(store.get(), &TemperatureChartData::exportFinish);
    ASSERT_TRUE(store->exportRange(ExportAllRows, usb()));
    // While the waiting script runs, a second export returns false and must not create its
    // destination folder.
    EXPECT_FALSE(store->exportRange(ExportAllRows, path(QStringLiteral("other"))));
    EXPECT_FALSE(QDir(path(QStringLiteral("other"))).exists());

    // Creating "go" next to the script ends its loop, so it prints the finish line.
    writeFile(QStringLiteral("pelmora/dravomil/go"), "");
    ASSERT_TRUE(finished.wait(kWaitMs));
    EXPECT_EQ(finished.count(), 1);
}

TEST_F(ResultExport, ToolThatDoesNotStartTellsTheOperatorAndAllowsTheNext)
{
    QSignalSpy failed(store.get(), &TemperatureChartData::exportFailed);
    QSignalSpy finished(store.get(), &TemperatureChartData::exportFinish);
    // No script is installed, so the process cannot start: exportRange returns false at once and
    // reports the failure once, synchronously.
    EXPECT_FALSE(store->exportRange(ExportAllRows, usb()));
    ASSERT_EQ(failed.count(), 1);
    EXPECT_TRUE(failed.at(0).at(0).toString().contains(QStringLiteral("could not be started")));
    EXPECT_FALSE(store->exportRunning());
    EXPECT_EQ(finished.count(), 0) << "no \"export finished\" for the operator";

    // The failed start must have cleared the running state, or this export would be refused.
    installStub(kRecordingStub);
    ASSERT_TRUE(store->exportRange(ExportAllRows, usb()));
    ASSERT_TRUE(finished.wait(kWaitMs));
}

TEST_F(ResultExport, ToolThatFailsIsReportedAsAFailure)
{
    installStub(kFailingStub);
    QSignalSpy failed(store.get(), &TemperatureChartData::exportFailed);
    QSignalSpy finished(store.get(), &TemperatureChartData::exportFinish);
    // The failing script does start, so exportRange returns true and the failure arrives later as
    // a signal.
    ASSERT_TRUE(store->exportRange(ExportAllRows, usb()));
    ASSERT_TRUE(failed.wait(kWaitMs));
    EXPECT_TRUE(failed.at(0).at(0).toString().contains(QStringLiteral("error 3")));
    EXPECT_EQ(finished.count(), 0);
    EXPECT_FALSE(store->exportRunning());
}

TEST_F(ResultExport, RealToolWritesTheRowsOfTheRangeAsCsv)
{
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("pelmora/dravomil"))));
    ASSERT_TRUE(QFile::copy(QDir(binDir()).filePath(QStringLiteral("kelvorax")), path(tool())));

    // The tool takes today from the system clock.
    const QDate today = QDate::currentDate();
    // The tool tells today's file from the day files by the system date, so the store's clock is
    // set to the real time to agree with it.
    clock.set(QDateTime::currentDateTime());
    const QDateTime twoDaysAgo(today.addDays(-2), QTime(15, 0));
    const QDateTime morning(today, QTime(0, 0, 5));
    const QString oldFile = path(QStringLiteral("ResStatistics/%1.db").arg(today.addDays(-2).toString("yyyy-MM-dd")));
    // Only these two rows are seeded as "Regular recording"; the later camera 1 row has no
    // description.
    seedRows(oldFile, {roundOf(1, 0, twoDaysAgo, twoDaysAgo.addMSecs(10), {1, 0}, {-1, 66}),
                       roundOf(0, 0, twoDaysAgo, twoDaysAgo.addMSecs(20), {1})},
             QStringLiteral("Regular recording"));
    seedRows(oldFile, {roundOf(1, 1, twoDaysAgo.addSecs(20), twoDaysAgo.addSecs(21), {1})});
    seedRows(path(QStringLiteral("ResStatistics.db")), {roundOf(1, 0, morning, morning.addMSecs(10), {1})});

    ResultQuery q;
    q.camera = 1;
    q.start = QDateTime(today.addDays(-2), QTime(0, 0));
    q.end = QDateTime(today, QTime(23, 59, 59, 999));
    store->setQuery(q);
    QSignalSpy finished(store.get(), &TemperatureChartData::exportFinish);
    ASSERT_TRUE(store->exportRange(ExportAllRows, usb()));
    ASSERT_TRUE(finished.wait(kWaitMs));

    // Only one export has run so far, so the first folder in the destination is its folder.
    const QString folder = QDir(usb()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).value(0);
    QFile csv(QDir(usb()).filePath(folder + QStringLiteral("/result.csv")));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly)) << csv.fileName().toStdString();
    const QList<QStringList> lines = readCsv(QString::fromUtf8(csv.readAll()));

    QList<QStringList> expected{{"roundstart", "detectstart", "idx_camera", "idx_detect", "roi_detail", "roi_result",
                                 "result", "description"}};
    for (const QString &file : {oldFile, path(QStringLiteral("ResStatistics.db"))}) {
        for (const QString &row : storedRows(file)) {
            // The third pipe-separated field is the camera, so this keeps the three camera 1 rows
            // across both files, and with the header line that makes four lines.
            if (row.section(QLatin1Char('|'), 2, 2) == QLatin1String("1"))
                expected << row.split(QLatin1Char('|'));
        }
    }
    ASSERT_EQ(expected.size(), 4);
    EXPECT_EQ(lines, expected);
    // The detail text holds commas, so this also checks that the tool quoted it and that it reads
    // back as one field.
    EXPECT_EQ(lines.value(1).value(4), QStringLiteral("[[0,3,0,10,5],[9,66,20,80,0]]"));

    // Only the regular recordings.
    clock.set(clock.now->addSecs(1));
    ASSERT_TRUE(store->exportRange(ExportRegularRecordings, usb()));
    ASSERT_TRUE(finished.wait(kWaitMs));
    const QStringList folders = QDir(usb()).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    QFile regular(QDir(usb()).filePath(folders.last() + QStringLiteral("/result.csv")));
    ASSERT_TRUE(regular.open(QIODevice::ReadOnly));
    const QList<QStringList> regularLines = readCsv(QString::fromUtf8(regular.readAll()));
    // A header and one row are expected: the only camera 1 row seeded as a regular recording is
    // the first one of the old file.
    ASSERT_EQ(regularLines.size(), 2);
    EXPECT_EQ(regularLines[1], expected[1]);
}

TEST(ExportTool, CommandLineThatDoesNotReadIsRefusedWithoutTheFinishLine)
{
    struct Case {
        const char *name;
        QStringList arguments;
    };
    const QStringList good{"-t", "2026-12-09 08:00:00.000", "2026-12-09 10:00:00.000", "-c", "-1", "-d", "-1",
                           "-dir", "/nonexistent/", "-w", "/nonexistent/"};
    // noTime drops -t and its two bounds, badCamera puts "x" where the camera value was, unknown
    // adds an unknown switch, and missingValue ends the list with -detail and no value.
    for (const Case &c : {Case{"noTime", good.mid(3)}, Case{"badTime", QStringList{"-t", "yesterday", "today"} + good.mid(3)},
                          Case{"badCamera", good.mid(0, 4) + QStringList{"x"} + good.mid(5)},
                          Case{"unknown", good + QStringList{"-x"}}, Case{"missingValue", good + QStringList{"-detail"}}}) {
        QProcess tool;
        // Merged channels let the finish-line check see both standard output and standard error.
        tool.setProcessChannelMode(QProcess::MergedChannels);
        tool.start(QDir(binDir()).filePath(QStringLiteral("kelvorax")), c.arguments);
        ASSERT_TRUE(tool.waitForFinished(kWaitMs)) << c.name;
        EXPECT_EQ(tool.exitCode(), 2) << c.name;
        EXPECT_FALSE(tool.readAll().contains(kExportFinishedLine)) << c.name;
    }
}

}  // namespace
