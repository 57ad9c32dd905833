// The result rows are written by the store's own thread: whoever appends a
// row goes on at once, and the rows reach the file in the order they came,
// with every field, also while a search reads the files, over a day change
// and when the store closes right after.
#include "messagecapture.h"
#include "results/resstatisticsstore.h"
#include "resultfixtures.h"
#include "searchdone.h"
#include "results/storedtime.h"
#include "results/temperaturechartdata.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <thread>
#include <vector>

namespace {

constexpr int kWaitMs = 20000;

class RowWriter : public WorkDirTest
{
protected:
    std::unique_ptr<TemperatureChartData> makeStore()
    {
        return std::make_unique<TemperatureChartData>(ResultFiles(root()), clock.clock());
    }

    std::unique_ptr<TemperatureChartData> openStore()
    {
        auto store = makeStore();
        store->openDatabase();
        EXPECT_TRUE(QTest::qWaitFor([&] { return store->isReady(); }, kWaitMs));
        return store;
    }

    QString database() const { return path(QStringLiteral("ResStatistics.db")); }
    QString archive(const char *day) const
    {
        return path(QStringLiteral("ResStatistics/%1.db").arg(QLatin1String(day)));
    }

    FakeClock clock{at("2026-12-09 10:00:00.000")};
};

// Row n of a run: camera, position, times, verdicts and temperature all
// differ from the rows around it.
RoundRecord rowNumber(int n, const QDateTime &cycle, int camera = -1)
{
    return roundOf(camera >= 0 ? camera : n % 8, n % 3, cycle, cycle.addMSecs(n), {1, n % 5 == 0 ? 0 : 1},
                   {-1, 20 + n % 40});
}

// A row as the file gives it back (see storedRows).
QString storedText(const RoundRecord &row, const char *description)
{
    const StoredRow s = storedRowOf(row, QString::fromLatin1(description));
    return QStringList{s.roundStart, s.detectStart, QString::number(s.camera), QString::number(s.detect),
                       s.roiDetail, s.roiResult, QString::number(s.result), s.description}
        .join(QLatin1Char('|'));
}

TEST_F(RowWriter, RowsReachTheFileInTheOrderAppendedWithEveryField)
{
    auto store = openStore();
    const QDateTime cycle = at("2026-12-09 09:59:00.000");
    QStringList expected;
    for (int n = 0; n < 200; ++n) {
        store->appendRow(rowNumber(n, cycle));
        expected << storedText(rowNumber(n, cycle), n == 0 ? kRegularRecording : "");
    }
    EXPECT_TRUE(store->flushPendingRows());
    EXPECT_EQ(store->pendingRowCount(), 0);
    EXPECT_EQ(storedRows(database()), expected);
}

TEST_F(RowWriter, RowsOfSeveralThreadsAreAllWrittenEachThreadsInItsOrder)
{
    constexpr int kThreads = 4;
    constexpr int kRowsEach = 100;
    auto store = openStore();
    const QDateTime cycle = at("2026-12-09 09:59:00.000");
    std::vector<std::thread> cameras;
    for (int c = 0; c < kThreads; ++c) {
        cameras.emplace_back([&, c] {
            for (int n = 0; n < kRowsEach; ++n)
                store->appendRow(rowNumber(n, cycle, c));
        });
    }
    for (std::thread &camera : cameras)
        camera.join();
    EXPECT_TRUE(store->flushPendingRows());

    const QStringList rows =
        queryRows(database(), QStringLiteral("SELECT idx_camera, detectstart FROM res_report ORDER BY idx"));
    ASSERT_EQ(rows.size(), kThreads * kRowsEach);
    for (int c = 0; c < kThreads; ++c) {
        QStringList times;
        for (const QString &row : rows) {
            if (row.section(QLatin1Char('|'), 0, 0).toInt() == c)
                times << row.section(QLatin1Char('|'), 1);
        }
        QStringList expected;
        for (int n = 0; n < kRowsEach; ++n)
            expected << storedTimeText(cycle.addMSecs(n));
        EXPECT_EQ(times, expected) << "camera " << c;
    }
    EXPECT_EQ(store->todayRoiResults().size(), kThreads * kRowsEach * 2);
}

// Nothing is lost at exit: the rows still queued go into the file before
// the store closes, those waiting for today's rows to load too.
TEST_F(RowWriter, RowsStillQueuedWhenTheStoreClosesAreInTheFile)
{
    const QDateTime cycle = at("2026-12-09 09:59:00.000");
    auto store = makeStore();
    for (int n = 0; n < 3; ++n)
        store->appendRow(rowNumber(n, cycle));
    store->openDatabase();
    store.reset();
    ASSERT_EQ(storedRows(database()).size(), 3);

    store = openStore();
    for (int n = 3; n < 23; ++n)
        store->appendRow(rowNumber(n, cycle));
    store.reset();
    const QStringList rows = storedRows(database());
    ASSERT_EQ(rows.size(), 23);
    for (int n = 0; n < 23; ++n)
        EXPECT_EQ(rows[n].section(QLatin1Char('|'), 1, 1), storedTimeText(cycle.addMSecs(n))) << n;
}

TEST_F(RowWriter, RowsThatCannotBeWrittenWhenTheStoreClosesAreLoggedWithTheFile)
{
    auto store = openStore();
    const QDateTime cycle = at("2026-12-09 09:59:00.000");
    HeldWriteLock lock(database());
    MessageCapture log;
    store->appendRow(rowNumber(0, cycle));
    store->appendRow(rowNumber(1, cycle));
    store.reset();
    const QStringList lost = log.ofType(QtCriticalMsg).filter(QStringLiteral("lost"));
    ASSERT_EQ(lost.size(), 1) << log.all().join('\n').toStdString();
    EXPECT_TRUE(lost[0].contains(QStringLiteral("2 rows"))) << lost[0].toStdString();
    EXPECT_TRUE(lost[0].contains(database())) << lost[0].toStdString();
}

// The rows of one position's cameras come all at once; only the first
// after the interval is the regular recording, written or not yet.
TEST_F(RowWriter, OnlyTheFirstRowOfABurstAfterTheIntervalIsARegularRecording)
{
    auto store = openStore();
    const QDateTime cycle = at("2026-12-09 09:59:00.000");
    for (int n = 0; n < 8; ++n)
        store->appendRow(rowNumber(n, cycle));
    store->regularIntervalElapsed();
    for (int n = 8; n < 16; ++n)
        store->appendRow(rowNumber(n, cycle));
    EXPECT_TRUE(store->flushPendingRows());

    QStringList regular;
    for (const QString &row : storedRows(database())) {
        if (row.endsWith(QLatin1String(kRegularRecording)))
            regular << row.section(QLatin1Char('|'), 1, 1);
    }
    EXPECT_EQ(regular, QStringList({storedTimeText(cycle), storedTimeText(cycle.addMSecs(8))}));
}

TEST_F(RowWriter, ARowAppendedWhileASearchReadsTheFilesIsWrittenAndCounted)
{
    // Days of rows, so that the search takes a while.
    const QDate today = clock.now->date();
    for (int d = 1; d <= 20; ++d) {
        const QDateTime day(today.addDays(-d), QTime(8, 0));
        QList<RoundRecord> rows;
        for (int n = 0; n < 2000; ++n)
            rows << rowNumber(n, day.addSecs(n * 10));
        seedRows(ResultFiles(root()).dayFile(today.addDays(-d)), rows);
    }
    auto store = openStore();
    store->setQuery(rangeQuery("2026-11-19 00:00:00.000", "2026-12-09 23:59:59.999"));
    store->setStatisticsMode(TemperatureChartData::StatisticsSearch);
    SearchDone done(store->searchThread());
    ASSERT_TRUE(store->startSearch());
    const QDateTime cycle = at("2026-12-09 09:59:00.000");
    int appended = 0;
    while (store->searchRunning())
        store->appendRow(rowNumber(appended++, cycle));
    ASSERT_GT(appended, 0);
    ASSERT_TRUE(done.waitResults());

    EXPECT_TRUE(store->flushPendingRows());
    EXPECT_EQ(storedRows(database()).size(), appended);
    EXPECT_EQ(store->todayRoiResults().size(), 2 * appended);
}

// Rows appended from another thread while the day changes land in one file
// or the other, whole: none is lost, none written twice, and every row
// appended before the check is in the day that ended.
TEST_F(RowWriter, RowsAppendedWhileTheDayChangesAreAllKept)
{
    constexpr int kBefore = 20;
    constexpr int kDuring = 300;
    writeFile(QStringLiteral("restime.txt"), QByteArray::number(at("2026-12-08 08:00:00.000").toSecsSinceEpoch()));
    clock.set(at("2026-12-08 23:59:00.000"));
    auto results = openStore();
    ResStatisticsStore counters(2, 2, ResultFiles(root()), clock.clock(), results.get());

    const QDateTime cycle = at("2026-12-08 23:58:00.000");
    for (int n = 0; n < kBefore; ++n)
        results->appendRow(rowNumber(n, cycle, 0));
    std::thread camera([&] {
        for (int n = 0; n < kDuring; ++n)
            results->appendRow(rowNumber(n, cycle, 1));
    });
    clock.set(at("2026-12-09 00:00:10.000"));
    EXPECT_TRUE(counters.CheckDate());
    camera.join();
    EXPECT_TRUE(results->flushPendingRows());

    const QString sql = QStringLiteral("SELECT idx_camera, detectstart FROM res_report");
    const QStringList ended = queryRows(archive("2026-12-08"), sql);
    const QStringList current = queryRows(database(), sql);
    EXPECT_EQ(ended.size() + current.size(), kBefore + kDuring);
    QSet<QString> seen;
    for (const QString &row : ended + current)
        seen.insert(row);
    EXPECT_EQ(seen.size(), kBefore + kDuring) << "no row written twice";
    EXPECT_EQ(ended.filter(QRegularExpression(QStringLiteral("^0\\|"))).size(), kBefore);
}

}  // namespace
