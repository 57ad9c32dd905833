// The hourly counters and the statistics day: counting, the rows written
// and counted in their files, and the day change that archives the current
// file.
#include "messagecapture.h"
#include "results/resstatisticsstore.h"
#include "resultfixtures.h"
#include "results/temperaturechartdata.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace {

// Upper bound for waiting on the result store's background work, such as loading today's rows or
// the archive file appearing.
constexpr int kWaitMs = 10000;

class HourlyCounters : public WorkDirTest
{
protected:
    // Two cameras and two positions by default. The statistics store works on the files under the
    // working folder and reads the fake clock. When given a result store, it empties that store's
    // figures of the day at a day change.
    std::unique_ptr<ResStatisticsStore> makeStore(int cameras = 2, int positions = 2,
                                                  TemperatureChartData *results = nullptr)
    {
        return std::make_unique<ResStatisticsStore>(cameras, positions, ResultFiles(root()), clock.clock(), results);
    }

    // The current file holds both the result rows (res_report) and the hourly counters
    // (resstatistics); at a day change it is moved to the path archive() names after the ended
    // day.
    QString database() const { return path(QStringLiteral("ResStatistics.db")); }
    QString archive(const char *day) const { return path(QStringLiteral("ResStatistics/%1.db").arg(QLatin1String(day))); }

    // One column of the counter row called name; value1 holds OK counts and value2 NG counts, as
    // the tests below bear out. An empty string comes back when the file or the row is missing.
    QString counterRow(const QString &file, const QString &name, const char *column = "value1") const
    {
        return queryRows(file, QStringLiteral("SELECT %1 FROM resstatistics WHERE name = '%2'")
                                   .arg(QLatin1String(column), name))
            .value(0);
    }

    // Builds the stored text of one counter row: 24 numbers, each followed by a space, non-zero
    // only at the given hours. Example: {{13, 1}} gives thirteen "0 ", then "1 ", then ten "0 ".
    static QString hours(std::initializer_list<std::pair<int, int>> set)
    {
        QList<int> values;
        for (int h = 0; h < 24; ++h)
            values << 0;
        for (const auto &[hour, count] : set)
            values[hour] = count;
        QString text;
        for (int v : values)
            text += QString::number(v) + QLatin1Char(' ');
        return text;
    }

    // The result store on the working folder, today's rows loaded.
    std::unique_ptr<TemperatureChartData> openedResults()
    {
        // openDatabase loads in the background; waiting on isReady lets queued events run, so
        // today's rows are in place before the test counts.
        auto results = std::make_unique<TemperatureChartData>(ResultFiles(root()), clock.clock());
        results->openDatabase();
        EXPECT_TRUE(QTest::qWaitFor([&] { return results->isReady(); }, kWaitMs));
        return results;
    }

    // A detection's row of camera `camera` at `position`, its cycle begun at
    // `stamp`.
    static RoundRecord rowAt(const char *stamp, int camera, int position, bool ok)
    {
        // One ROI with the given verdict, its detection 300 ms after the cycle start, so the row's
        // result equals ok.
        return roundOf(camera, position, at(stamp), at(stamp).addMSecs(300), {ok ? 1 : 0});
    }

    // A detection as the machine hands it on: its row, counted, to the
    // result store's writer, and its result to the screen's counters.
    static void countRow(TemperatureChartData &results, ResStatisticsStore &store, const RoundRecord &row)
    {
        // Count makes the writer add this row to the file's counters in the same transaction that
        // stores it; AddResult only updates the counters in memory, as the tests below show.
        results.appendRow(row, HourlyCount::Count);
        store.AddResult(row.roundStart, row.result != 0, row.camera, row.detect);
    }

    // restime.txt holds the running day's start as seconds since the epoch; the tests put it at
    // 08:00 of the day they pretend is running.
    void writeDayStart(const QDateTime &eight) { writeFile(QStringLiteral("restime.txt"), QByteArray::number(eight.toSecsSinceEpoch())); }

    // Every store gets a clock reading this one shared value, so set() moves time for all of them
    // at once.
    FakeClock clock{at("2026-12-09 13:25:00.000")};
};

TEST_F(HourlyCounters, StartAtThreeWithoutDayFileArchivesYesterday)
{
    // At 03:00 with no restime.txt the running day is taken to be the day before, and that day's
    // 08:00 start is written out.
    clock.set(at("2026-12-09 03:00:00.000"));
    seedRows(database(), {roundOf(0, 0, at("2026-12-08 22:00:00.000"), at("2026-12-08 22:00:01.000"), {1})});
    TemperatureChartData results(ResultFiles(root()), clock.clock());
    // A temperature reading of 40 on the ended day, so that todaySeries being emptied at the
    // change can be seen.
    results.updateRealtimeSeries(
        roundOf(0, 0, at("2026-12-08 22:00:00.000"), at("2026-12-08 22:00:01.000"), {1}, {40}));

    auto store = makeStore(2, 2, &results);
    EXPECT_EQ(store->dayText(), QStringLiteral("2026-12-08"));
    EXPECT_EQ(readFile(QStringLiteral("restime.txt")), QString::number(at("2026-12-08 08:00:00.000").toSecsSinceEpoch()));

    // The day change moves yesterday's file with its row into the archive and makes a new current
    // file with 81 counter rows and no result rows. It also empties the result store's figures of
    // the day.
    EXPECT_TRUE(store->CheckDate());
    EXPECT_EQ(storedRows(archive("2026-12-08")).size(), 1);
    EXPECT_TRUE(storedRows(database()).isEmpty()) << "a new file with its tables";
    EXPECT_EQ(queryRows(database(), QStringLiteral("SELECT count(*) FROM resstatistics")), QStringList{"81"});
    EXPECT_TRUE(results.todayRoiResults().isEmpty());
    EXPECT_TRUE(results.todaySeries().isEmpty());
    EXPECT_EQ(store->dayText(), QStringLiteral("2026-12-09"));
    EXPECT_EQ(readFile(QStringLiteral("restime.txt")), QString::number(at("2026-12-09 08:00:00.000").toSecsSinceEpoch()));
    EXPECT_FALSE(store->CheckDate()) << "the same day again";
}

TEST_F(HourlyCounters, OkAtThirteenTwentyFiveCountsInItsRowsInTheirOrder)
{
    const std::unique_ptr<TemperatureChartData> results = openedResults();
    auto store = makeStore(2, 2, results.get());
    store->CheckDate();
    {
        // Every update of a counter row is noted, in order.
        ResultConnection db(database(), ResultConnection::Mode::ReadWrite);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db.database());
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE updates(name TEXT)")));
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TRIGGER noted AFTER UPDATE ON resstatistics BEGIN "
                                          "INSERT INTO updates VALUES(new.name); END")));
    }

    // One OK for camera 1 at position 0 in hour 13. Its own row, its camera's total over positions
    // (C1_D8), its position's total over cameras (C8_D0) and the overall total (C8_D8) each gain 1
    // in value1.
    countRow(*results, *store, rowAt("2026-12-09 13:25:00.000", 1, 0, true));
    ASSERT_TRUE(results->flushPendingRows());

    const QString one = hours({{13, 1}});
    for (const char *name : {"C1_D0", "C1_D8", "C8_D0", "C8_D8"})
        EXPECT_EQ(counterRow(database(), QLatin1String(name)), one) << name;
    for (const char *name : {"C0_D0", "C1_D1", "C8_D1"})
        EXPECT_EQ(counterRow(database(), QLatin1String(name)), hours({})) << name;
    EXPECT_EQ(counterRow(database(), QStringLiteral("C1_D0"), "value2"), hours({}));
    // The writer rewrites all nine rows of the configured cameras, positions and their totals in
    // name order, the unchanged ones included.
    EXPECT_EQ(queryRows(database(), QStringLiteral("SELECT name FROM updates ORDER BY rowid")),
              QStringList({"C0_D0", "C0_D1", "C0_D8", "C1_D0", "C1_D1", "C1_D8", "C8_D0", "C8_D1", "C8_D8"}));

    // An NG in the same hour lands in value2 of the same rows.
    countRow(*results, *store, rowAt("2026-12-09 13:25:30.000", 1, 0, false));
    ASSERT_TRUE(results->flushPendingRows());
    EXPECT_EQ(counterRow(database(), QStringLiteral("C8_D8"), "value2"), one);
    // row(1, 8) in memory mirrors the C1_D8 row in the file: one OK and one NG in hour 13.
    EXPECT_EQ(store->counters().row(1, 8).value1.value(13), 1);
    EXPECT_EQ(store->counters().row(1, 8).value2.value(13), 1);
    // Given an hour number instead of a time stamp, AddResult still succeeds and adds to that
    // hour.
    ASSERT_TRUE(store->AddResult(13, true, 1, 0));
    EXPECT_EQ(store->counters().row(1, 8).value1.value(13), 2) << "an hour's result counts in memory";
}

TEST_F(HourlyCounters, CountsAreReadBackAtTheNextStart)
{
    {
        const std::unique_ptr<TemperatureChartData> results = openedResults();
        auto store = makeStore(2, 2, results.get());
        countRow(*results, *store, rowAt("2026-12-09 09:10:00.000", 0, 1, true));
        countRow(*results, *store, rowAt("2026-12-09 09:20:00.000", 0, 1, true));
    }
    // A store made without a result store still reads the counters back from the file when it
    // starts.
    auto store = makeStore();
    EXPECT_EQ(store->counters().row(0, 1).value1.value(9), 2);
    EXPECT_EQ(store->counters().row(8, 8).value1.value(9), 2);
}

TEST_F(HourlyCounters, StoredTextWithFewerNumbersFillsTheFirstHours)
{
    // CreateResDB makes the file with its tables so a counter text can then be overwritten by
    // hand.
    CreateResDB(ResultFiles(root()));
    {
        ResultConnection db(database(), ResultConnection::Mode::ReadWrite);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db.database());
        // Three numbers split by a space and a newline: they fill hours 0 to 2, and the other 21
        // hours read as 0.
        ASSERT_TRUE(q.exec(QStringLiteral("UPDATE resstatistics SET value1 = '4 5\n6' WHERE name = 'C0_D0'")));
    }
    auto store = makeStore();
    const QList<int> v = store->counters().row(0, 0).value1;
    ASSERT_EQ(v.size(), 24);
    EXPECT_EQ(v.mid(0, 4), QList<int>({4, 5, 6, 0}));
}

TEST_F(HourlyCounters, DayChangeStartsTheCountersAgain)
{
    // The file belongs to 2026-12-08, and the first store counts an OK in its hour 23.
    writeDayStart(at("2026-12-08 08:00:00.000"));
    clock.set(at("2026-12-08 23:00:00.000"));
    {
        const std::unique_ptr<TemperatureChartData> results = openedResults();
        auto store = makeStore(2, 2, results.get());
        countRow(*results, *store, rowAt("2026-12-08 23:00:00.000", 0, 0, true));
    }
    clock.set(at("2026-12-09 00:01:00.000"));
    // Just after midnight nothing has changed the day yet, so the new store still loads the ended
    // day's counts.
    const std::unique_ptr<TemperatureChartData> results = openedResults();
    auto store = makeStore(2, 2, results.get());
    EXPECT_EQ(store->counters().row(0, 0).value1.value(23), 1) << "yesterday's counts loaded";

    // A row stamped on the new day brings the day change. The file holding the hour-23 count is
    // archived, and the NG goes into hour 0 of a fresh file.
    countRow(*results, *store, rowAt("2026-12-09 00:01:00.000", 1, 1, false));
    ASSERT_TRUE(results->flushPendingRows());

    EXPECT_EQ(counterRow(archive("2026-12-08"), QStringLiteral("C0_D0")), hours({{23, 1}}));
    EXPECT_EQ(counterRow(database(), QStringLiteral("C0_D0")), hours({})) << "not carried into the new day";
    EXPECT_EQ(counterRow(database(), QStringLiteral("C8_D8"), "value2"), hours({{0, 1}}));
    // The in-memory counters start over with the new day.
    EXPECT_EQ(store->counters().row(8, 8).value1.value(23), 0);
}

TEST_F(HourlyCounters, DaysWithoutAStartAreNamedByTheDayThatRan)
{
    // The file last started on 2026-12-06 and the clock is three days later: the archive takes the
    // day the file ran, not the day before the clock.
    writeDayStart(at("2026-12-06 08:00:00.000"));
    clock.set(at("2026-12-09 10:00:00.000"));
    auto store = makeStore();
    store->CheckDate();
    EXPECT_TRUE(QFile::exists(archive("2026-12-06")));

    // At the next midnight the file begun by the first check is archived under 2026-12-09.
    clock.set(at("2026-12-10 00:00:30.000"));
    store->CheckDate();
    EXPECT_TRUE(QFile::exists(archive("2026-12-09")));
}

TEST_F(HourlyCounters, DayFileWithoutANumberStartsTheDayFromTheClock)
{
    // A day file with no number: the day is taken from the clock and a warning is logged. Nothing
    // is archived under the epoch's day.
    writeFile(QStringLiteral("restime.txt"), "garbage");
    MessageCapture log;
    auto store = makeStore();
    EXPECT_EQ(store->dayText(), QStringLiteral("2026-12-09"));
    EXPECT_FALSE(store->CheckDate()) << "today's rows are not archived as 1970-01-01";
    EXPECT_FALSE(QFile::exists(archive("1970-01-01")));
    EXPECT_TRUE(log.contains(QStringLiteral("holds no day start")));
}

TEST_F(HourlyCounters, ArchiveThatExistsAlreadyLeavesTheFileInPlace)
{
    writeDayStart(at("2026-12-08 08:00:00.000"));
    // An empty archive already exists under the ended day's name, so the move is refused and
    // logged, and the current file keeps its row.
    seedRows(archive("2026-12-08"), {});
    seedRows(database(), {roundOf(0, 0, at("2026-12-08 22:00:00.000"), at("2026-12-08 22:00:01.000"), {1})});
    auto store = makeStore();
    MessageCapture log;
    store->CheckDate();
    EXPECT_TRUE(log.contains(QStringLiteral("fail rename")));
    EXPECT_EQ(storedRows(database()).size(), 1);
    EXPECT_TRUE(storedRows(archive("2026-12-08")).isEmpty()) << "the existing archive is not overwritten";
    EXPECT_EQ(store->dayText(), QStringLiteral("2026-12-08"));
}

TEST_F(HourlyCounters, AFailedDayChangeKeepsTheEndedDaysCountsAndIsRetried)
{
    writeDayStart(at("2026-12-08 08:00:00.000"));
    clock.set(at("2026-12-08 23:00:00.000"));
    const std::unique_ptr<TemperatureChartData> results = openedResults();
    auto store = makeStore(2, 2, results.get());
    countRow(*results, *store, rowAt("2026-12-08 23:00:00.000", 0, 0, true));
    // The archive's name is taken by a folder: the rename fails.
    ASSERT_TRUE(QDir().mkpath(archive("2026-12-08")));

    clock.set(at("2026-12-09 00:01:00.000"));
    // CheckDate reports the failure and the ended day stays current.
    EXPECT_FALSE(store->CheckDate());
    // The new day's NG then lands in the current file's hour 0, next to the ended day's hour-23
    // OK.
    countRow(*results, *store, rowAt("2026-12-09 00:01:00.000", 1, 1, false));
    ASSERT_TRUE(results->flushPendingRows());

    EXPECT_EQ(store->dayText(), QStringLiteral("2026-12-08"));
    EXPECT_EQ(store->counters().row(0, 0).value1.value(23), 1) << "the ended day's counts are kept";
    EXPECT_EQ(counterRow(database(), QStringLiteral("C0_D0")), hours({{23, 1}})) << "and not overwritten in the file";
    EXPECT_EQ(counterRow(database(), QStringLiteral("C8_D8"), "value2"), hours({{0, 1}}));

    // Once the obstacle is gone the next check archives the day.
    ASSERT_TRUE(QDir(archive("2026-12-08")).removeRecursively());
    // With the folder gone the retry moves the file with its counts and starts the memory counters
    // again.
    EXPECT_TRUE(store->CheckDate());
    EXPECT_EQ(counterRow(archive("2026-12-08"), QStringLiteral("C0_D0")), hours({{23, 1}}));
    EXPECT_EQ(store->dayText(), QStringLiteral("2026-12-09"));
    EXPECT_EQ(store->counters().row(0, 0).value1.value(23), 0);
}

// A file's counters are written by the writer of its rows, in the
// transaction that writes the rows they count: a write that fails keeps
// both, and the next one writes both, once.
TEST_F(HourlyCounters, TheWriterCountsTheRowsItWritesInTheSameTransaction)
{
    const std::unique_ptr<TemperatureChartData> results = openedResults();
    auto store = makeStore(2, 2, results.get());
    {
        // While another connection holds the write lock, three rows queue with their counts and a
        // Skip row queues uncounted. The memory totals already show the two OKs.
        HeldWriteLock lock(database());
        countRow(*results, *store, rowAt("2026-12-09 13:01:00.000", 0, 1, true));
        countRow(*results, *store, rowAt("2026-12-09 13:02:00.000", 0, 1, true));
        countRow(*results, *store, rowAt("2026-12-09 13:03:00.000", 1, 0, false));
        results->appendRow(rowAt("2026-12-09 13:04:00.000", 1, 1, true), HourlyCount::Skip);
        EXPECT_FALSE(results->flushPendingRows());
        EXPECT_EQ(results->pendingRowCount(), 4);
        EXPECT_EQ(store->counters().row(kAllIndex, kAllIndex).value1.value(13), 2) << "shown at once";
    }
    // The lock is gone, but before a flush the file's counters are still empty.
    EXPECT_EQ(counterRow(database(), QStringLiteral("C8_D8")), hours({}));

    // One flush stores all four rows and counts only the three marked Count: two OKs for C0_D1 and
    // one NG for C1_D0.
    ASSERT_TRUE(results->flushPendingRows());
    EXPECT_EQ(storedRows(database()).size(), 4);
    EXPECT_EQ(counterRow(database(), QStringLiteral("C0_D1")), hours({{13, 2}}));
    EXPECT_EQ(counterRow(database(), QStringLiteral("C1_D0"), "value2"), hours({{13, 1}}));
    EXPECT_EQ(counterRow(database(), QStringLiteral("C1_D1")), hours({})) << "a row that does not count";
    EXPECT_EQ(counterRow(database(), QStringLiteral("C8_D8")), hours({{13, 2}}));
    EXPECT_EQ(counterRow(database(), QStringLiteral("C8_D8"), "value2"), hours({{13, 1}}));

    // The counters refuse the write: the row of the same transaction is not
    // written either, and both are once they take it.
    const auto run = [&](const char *sql) {
        ResultConnection db(database(), ResultConnection::Mode::ReadWrite);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db.database());
        ASSERT_TRUE(q.exec(QLatin1String(sql))) << sql;
    };
    // The trigger aborts any counter update, and with it the whole transaction.
    run("CREATE TRIGGER refused BEFORE UPDATE ON resstatistics BEGIN SELECT RAISE(ABORT, 'refused'); END");
    countRow(*results, *store, rowAt("2026-12-09 14:00:00.000", 0, 1, true));
    EXPECT_FALSE(results->flushPendingRows());
    EXPECT_EQ(storedRows(database()).size(), 4) << "the row waits with its count";
    run("DROP TRIGGER refused");
    // Once the trigger is dropped, the waiting row and its count are written together, each
    // exactly once.
    ASSERT_TRUE(results->flushPendingRows());
    EXPECT_EQ(storedRows(database()).size(), 5);
    EXPECT_EQ(counterRow(database(), QStringLiteral("C0_D1")), hours({{13, 2}, {14, 1}}));
    EXPECT_EQ(counterRow(database(), QStringLiteral("C8_D8")), hours({{13, 2}, {14, 1}}));
    EXPECT_EQ(store->counters().row(kAllIndex, kAllIndex).value1, countersFromText(hours({{13, 2}, {14, 1}})))
        << "the screen shows what the file holds";
}

// Counting a result waits for no disk: the screen's counters take it at
// once, and the file is left to the writer of the result's row, also while
// another connection holds the file.
TEST_F(HourlyCounters, CountingAResultLeavesTheFileToTheRowsWriter)
{
    auto store = makeStore();
    // The counter file is left alone; only the writer of rows updates it.
    ASSERT_TRUE(store->AddResult(at("2026-12-09 13:25:00.000"), true, 0, 1));
    EXPECT_EQ(counterRow(database(), QStringLiteral("C8_D8")), hours({}));

    MessageCapture log;
    {
        // Even under another connection's write lock, AddResult succeeds at once and logs no
        // warning.
        HeldWriteLock lock(database());
        ASSERT_TRUE(store->AddResult(at("2026-12-09 13:26:00.000"), false, 1, 0));
        ASSERT_TRUE(store->AddResult(13, true, 0, 1));
    }
    EXPECT_TRUE(log.ofType(QtWarningMsg).isEmpty()) << log.all().join(QLatin1Char('\n')).toStdString();
    // Hour 13 holds two OKs, one counted by time stamp and one by hour number, and one NG.
    EXPECT_EQ(store->counters().row(kAllIndex, kAllIndex).value1.value(13), 2);
    EXPECT_EQ(store->counters().row(kAllIndex, kAllIndex).value2.value(13), 1);
    EXPECT_EQ(counterRow(database(), QStringLiteral("C8_D8"), "value2"), hours({}));
}

TEST_F(HourlyCounters, ResultOutOfRangeIsNotCounted)
{
    auto store = makeStore();
    // Hour 24, camera 9 and position -1 are refused; neither the pair's row nor the totals change.
    EXPECT_FALSE(store->AddResult(24, true, 0, 0));
    EXPECT_FALSE(store->AddResult(5, true, 9, 0));
    EXPECT_FALSE(store->AddResult(5, true, 0, -1));
    const QList<int> zeros = QVector<int>(24, 0).toList();
    EXPECT_EQ(store->counters().row(8, 8).value1, zeros);
    EXPECT_EQ(store->counters().row(0, 0).value1, zeros);
}

TEST_F(HourlyCounters, FileThatCannotBeOpenedIsReported)
{
    // A folder in the file's place keeps the store from opening it, yet AddResult still counts in
    // memory.
    ASSERT_TRUE(QDir().mkpath(database()));
    auto store = makeStore();
    EXPECT_FALSE(store->databaseOpened());
    EXPECT_TRUE(store->AddResult(1, true, 0, 0)) << "counted in memory";
    EXPECT_EQ(store->counters().row(0, 0).value1.value(1), 1);
}

TEST_F(HourlyCounters, RowsTheResultStoreHoldsGoIntoTheDayThatEnds)
{
    writeDayStart(at("2026-12-08 08:00:00.000"));
    clock.set(at("2026-12-08 23:59:00.000"));
    TemperatureChartData results(ResultFiles(root()), clock.clock());
    results.openDatabase();
    ASSERT_TRUE(QTest::qWaitFor([&] { return results.isReady(); }, kWaitMs));
    auto store = makeStore(2, 2, &results);

    // A write that cannot get the lock leaves the row queued.
    {
        HeldWriteLock lock(database());
        results.appendRow(roundOf(0, 0, at("2026-12-08 23:59:00.000"), at("2026-12-08 23:59:01.000"), {1}));
        EXPECT_FALSE(results.flushPendingRows());
        ASSERT_EQ(results.pendingRowCount(), 1);
    }
    clock.set(at("2026-12-09 00:00:10.000"));
    // The queued row, stamped on the ended day, ends up in the archive, and the new current file
    // starts empty.
    store->CheckDate();
    EXPECT_EQ(storedRows(archive("2026-12-08")).size(), 1);
    EXPECT_TRUE(storedRows(database()).isEmpty());
}

// The roll-over puts each row into the file of its own day, whenever the
// day check comes: a detection just after midnight is not archived with the
// day before (it waits for the new file, and asks for it), and a row of the
// ended day that comes after the change still goes into that day's file.
TEST_F(HourlyCounters, EachRowGoesIntoTheFileOfItsDayWheneverTheDayCheckComes)
{
    writeDayStart(at("2026-12-08 08:00:00.000"));
    clock.set(at("2026-12-08 23:59:59.000"));
    const std::unique_ptr<TemperatureChartData> opened = openedResults();
    TemperatureChartData &results = *opened;
    auto store = makeStore(2, 2, &results);

    // A cycle begun before midnight belongs to the ended day and is written into the current file.
    results.appendRow(roundOf(0, 1, at("2026-12-08 23:59:59.400"), at("2026-12-08 23:59:59.900"), {1}));
    // The clock has passed midnight; nothing has checked the day yet.
    clock.set(at("2026-12-09 00:00:00.600"));
    // Both rows begin after midnight, so they wait for the new day's file.
    results.appendRow(roundOf(0, 1, at("2026-12-09 00:00:00.010"), at("2026-12-09 00:00:00.530"), {1}));
    results.appendRow(roundOf(1, 1, at("2026-12-09 00:00:00.010"), at("2026-12-09 00:00:00.530"), {0}));
    EXPECT_FALSE(results.flushPendingRows()) << "the new day's rows wait for their file";
    EXPECT_EQ(storedRows(database()).size(), 1) << "only the ended day's row is in its file";

    // The waiting rows bring the day check about.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(archive("2026-12-08")); }, kWaitMs));
    // With the day changed, the waiting rows go into the new current file.
    ASSERT_TRUE(results.flushPendingRows());
    const QStringList ended = storedRows(archive("2026-12-08"));
    ASSERT_EQ(ended.size(), 1);
    EXPECT_TRUE(ended.first().startsWith(QLatin1String("2026-12-08 23:59:59.400|")));
    const QStringList today = storedRows(database());
    ASSERT_EQ(today.size(), 2);
    for (const QString &row : today)
        EXPECT_TRUE(row.startsWith(QLatin1String("2026-12-09 00:00:00.010|"))) << row.toStdString();
    EXPECT_EQ(store->dayText(), QStringLiteral("2026-12-09"));

    // A late row of the ended day (a cycle begun before midnight).
    results.appendRow(roundOf(1, 1, at("2026-12-08 23:59:59.950"), at("2026-12-09 00:00:01.000"), {1}));
    // It goes into the archive of its own day, not the current file.
    ASSERT_TRUE(results.flushPendingRows());
    EXPECT_EQ(storedRows(archive("2026-12-08")).size(), 2);
    EXPECT_EQ(storedRows(database()).size(), 2);
    for (const auto &[key, item] : results.todayRoiResults().toStdMap())
        EXPECT_EQ(item.roundStart().date(), QDate(2026, 12, 9)) << "today's figures hold today's rows only";
}

// While the ended day's file cannot be moved, the new day's rows go into it
// rather than wait in memory; at the end, too, none is lost.
TEST_F(HourlyCounters, RowsOfANewDayAreNotHeldWhileTheDayCannotChange)
{
    writeDayStart(at("2026-12-08 08:00:00.000"));
    clock.set(at("2026-12-09 00:00:05.000"));
    // The archive's name is taken by a folder: the move fails.
    ASSERT_TRUE(QDir().mkpath(archive("2026-12-08")));
    {
        // CheckDate fails because a folder blocks the archive. The new day's row is then written
        // into the ended day's file rather than kept waiting.
        TemperatureChartData results(ResultFiles(root()), clock.clock());
        results.openDatabase();
        ASSERT_TRUE(QTest::qWaitFor([&] { return results.isReady(); }, kWaitMs));
        auto store = makeStore(2, 2, &results);
        EXPECT_FALSE(store->CheckDate());
        results.appendRow(roundOf(0, 1, at("2026-12-09 00:00:04.000"), at("2026-12-09 00:00:04.500"), {1}));
        EXPECT_TRUE(results.flushPendingRows());
        EXPECT_EQ(storedRows(database()).size(), 1);
    }
    {
        TemperatureChartData results(ResultFiles(root()), clock.clock());
        results.openDatabase();
        ASSERT_TRUE(QTest::qWaitFor([&] { return results.isReady(); }, kWaitMs));
        // setFileDay marks the current file as the ended day's, so the new day's row cannot be
        // flushed and waits until the result store is destroyed.
        results.setFileDay(QDate(2026, 12, 8));
        results.appendRow(roundOf(0, 1, at("2026-12-09 00:00:06.000"), at("2026-12-09 00:00:06.500"), {1}));
        EXPECT_FALSE(results.flushPendingRows());
    }
    EXPECT_EQ(storedRows(database()).size(), 2) << "written at the end rather than lost";
}

// Every result counts in the day and hour of its row's time stamp, so each
// file's counters add up to its rows hour by hour.
TEST_F(HourlyCounters, EveryResultCountsInTheDayAndHourOfItsTimeStamp)
{
    writeDayStart(at("2026-12-08 08:00:00.000"));
    clock.set(at("2026-12-08 23:59:59.000"));
    const std::unique_ptr<TemperatureChartData> results = openedResults();
    auto store = makeStore(2, 2, results.get());
    // 22:59:59.999 still counts in hour 22, by the row's own time stamp, not the clock.
    countRow(*results, *store, rowAt("2026-12-08 22:59:59.999", 0, 1, true));
    countRow(*results, *store, rowAt("2026-12-08 23:59:59.400", 0, 1, true));
    // The clock's check has not come, the row of the new day moves it on.
    countRow(*results, *store, rowAt("2026-12-09 00:00:00.010", 1, 1, false));
    EXPECT_EQ(store->dayText(), QStringLiteral("2026-12-09"));
    // A cycle begun before midnight, counted after the change.
    clock.set(at("2026-12-09 00:00:01.000"));
    // Counted after the change, this cycle still goes to the ended day's hour 23, raising that
    // hour's total to 2 in the archive.
    countRow(*results, *store, rowAt("2026-12-08 23:59:59.950", 1, 1, true));
    ASSERT_TRUE(results->flushPendingRows());

    const QString ended = archive("2026-12-08");
    // The archive holds both C0_D1 OKs and the late C1_D1 OK; the only NG is counted in the new
    // file's hour 0.
    EXPECT_EQ(counterRow(ended, QStringLiteral("C0_D1")), hours({{22, 1}, {23, 1}}));
    EXPECT_EQ(counterRow(ended, QStringLiteral("C1_D1")), hours({{23, 1}}));
    EXPECT_EQ(counterRow(ended, QStringLiteral("C8_D8")), hours({{22, 1}, {23, 2}}));
    EXPECT_EQ(counterRow(ended, QStringLiteral("C8_D8"), "value2"), hours({}));
    EXPECT_EQ(counterRow(database(), QStringLiteral("C8_D8")), hours({}));
    EXPECT_EQ(counterRow(database(), QStringLiteral("C8_D8"), "value2"), hours({{0, 1}}));
    EXPECT_EQ(counterRow(database(), QStringLiteral("C1_D8"), "value2"), hours({{0, 1}}));
    EXPECT_EQ(store->counters().row(8, 8).value2.value(0), 1);
    EXPECT_EQ(store->counters().row(8, 8).value1.value(23), 0) << "the ended day's counts stay in its file";

    EXPECT_FALSE(store->AddResult(QDateTime(), true, 0, 0)) << "no time stamp, not counted";
}

}  // namespace
