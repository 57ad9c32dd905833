// Searches over the day files, the buckets of a range and the counting of
// mould cycles.
#include "searchdone.h"
#include "resultfixtures.h"
#include "results/resultkeys.h"
#include "results/storedtime.h"
#include "results/resultstatistics.h"
#include "results/resultwalk.h"
#include "results/temperaturechartdata.h"

#include <QTest>

#include <cmath>

namespace {


// Tests the search side of the result store. Pure helpers are checked directly: the hour buckets
// of a range or a day, the key texts of series and results, the stored-time reader and the search
// SQL. The ResultSearch fixture feeds rows in two ways: updateRealtimeSeries gives rows to today's
// statistics, and seedRows writes them to the current file or to dated files in the archive, which
// a search started with startSearch reads on the search thread. Cycles are counted by cycle start,
// and a cycle is NG when a counted row of it is NG. Searches are refused while one runs, and a
// temperature search runs before the statistics search.
struct BucketCase {
    const char *name;
    const char *start;
    const char *end;
    QStringList startLabels;
    QStringList endLabels;
};

// Gives gtest each case's name to print when it shows a parameter.
void PrintTo(const BucketCase &c, std::ostream *os)
{
    *os << c.name;
}

class RangeBuckets : public ::testing::TestWithParam<BucketCase>
{
};

TEST_P(RangeBuckets, OneBucketPerStartedHourUpToADayThenTwentyFourEqualOnes)
{
    const BucketCase &c = GetParam();
    const BucketSet set = bucketsForRange(at(c.start), at(c.end));
    EXPECT_EQ(set.startLabels, c.startLabels);
    EXPECT_EQ(set.endLabels, c.endLabels);
}

// Twenty-four labels three hours apart from midnight of 12-06 plus fromHour; end labels are
// shifted by three hours. Example: with ends set, i = 23 gives 3 × 23 + 3 = 72 hours, which is
// 12-09 00:00:00.
QStringList everyThreeHours(int fromHour, bool ends)
{
    QStringList labels;
    for (int i = 0; i < 24; ++i) {
        const QDateTime t = at("2026-12-06 00:00:00.000").addSecs(qint64(fromHour + (ends ? 3 : 0) + 3 * i) * 3600);
        labels << t.toString(QStringLiteral("MM-dd hh:mm:ss"));
    }
    return labels;
}

// Up to a day, each started hour gives one bucket and the last is cut at the range's end:
// 08:00–10:30 gives three buckets, the last ending at 10:30. The three-day range, 72 hours, is
// split into 24 three-hour buckets.
INSTANTIATE_TEST_SUITE_P(
    Ranges, RangeBuckets,
    ::testing::Values(
        BucketCase{"twoAndAHalfHours", "2026-12-09 08:00:00.000", "2026-12-09 10:30:00.000",
                   {"12-09 08:00:00", "12-09 09:00:00", "12-09 10:00:00"},
                   {"12-09 09:00:00", "12-09 10:00:00", "12-09 10:30:00"}},
        BucketCase{"halfAnHour", "2026-12-09 08:00:00.000", "2026-12-09 08:30:00.000", {"12-09 08:00:00"},
                   {"12-09 08:30:00"}},
        BucketCase{"fiveHoursTenMinutes", "2026-12-09 08:00:00.000", "2026-12-09 13:10:00.000",
                   {"12-09 08:00:00", "12-09 09:00:00", "12-09 10:00:00", "12-09 11:00:00", "12-09 12:00:00",
                    "12-09 13:00:00"},
                   {"12-09 09:00:00", "12-09 10:00:00", "12-09 11:00:00", "12-09 12:00:00", "12-09 13:00:00",
                    "12-09 13:10:00"}},
        BucketCase{"threeDays", "2026-12-06 00:00:00.000", "2026-12-09 00:00:00.000", everyThreeHours(0, false),
                   everyThreeHours(0, true)}),
    [](const ::testing::TestParamInfo<BucketCase> &info) { return std::string(info.param.name); });

TEST(TodayBuckets, TwentyFourHoursOfTheDay)
{
    // The day's last bucket ends at the next midnight, 12-10 00:00:00.
    const BucketSet set = bucketsForDay(QDate(2026, 12, 9));
    ASSERT_EQ(set.startLabels.size(), 24);
    EXPECT_EQ(set.startLabels.first(), QStringLiteral("12-09 00:00:00"));
    EXPECT_EQ(set.endLabels.first(), QStringLiteral("12-09 01:00:00"));
    EXPECT_EQ(set.startLabels.last(), QStringLiteral("12-09 23:00:00"));
    EXPECT_EQ(set.endLabels.last(), QStringLiteral("12-10 00:00:00"));
}

TEST(ResultKeys, NumbersAreReadBetweenTheSeparators)
{
    const std::optional<SeriesKeyParts> series = parseSeriesKey(QStringLiteral("C:1_D:3_F:12"));
    ASSERT_TRUE(series);
    EXPECT_EQ(series->camera, 1);
    EXPECT_EQ(series->detect, 3);
    EXPECT_EQ(series->roi, 12);
    // A key without its F part is not read as a series key.
    EXPECT_FALSE(parseSeriesKey(QStringLiteral("C:1_D:3")));

    const ResultKey key{at("2026-12-09 23:59:59.500").toMSecsSinceEpoch(), 2, 1, 10};
    const QString text = resultKeyText(key);
    // The result key text holds the time to the millisecond and reads back to an equal key.
    EXPECT_EQ(text, QStringLiteral("T:2026-12-09 23:59:59.500_C:2_D:1_F:10"));
    const std::optional<ResultKey> back = parseResultKey(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, key);
}

// A stored time is read by hand; text of its length and separators whose
// digits are not all digits is no time, as QDateTime reads it.
TEST(ResultKeys, AStoredTimeWithAFieldThatIsNoNumberIsNoTime)
{
    for (const char *text : {"20]6-03-01 08:15:30.125", "-026-03-01 08:15:30.125", "2026-0x-01 08:15:30.125",
                             "2026-03-01 08:15:3x.125"}) {
        // Each string has a stored time's length and separators, but a non-digit in a field; the
        // reader and the result-key parser both reject it.
        StoredTimeReader reader;
        EXPECT_FALSE(reader.msSinceEpoch(QString::fromLatin1(text))) << text;
        EXPECT_FALSE(parseResultKey(QStringLiteral("T:%1_C:2_D:1_F:10").arg(QString::fromLatin1(text)))) << text;
    }
}

class ResultSearch : public WorkDirTest
{
protected:
    void SetUp() override
    {
        WorkDirTest::SetUp();
        store = std::make_unique<TemperatureChartData>(ResultFiles(root()), clock.clock());
    }

    QString today() const { return path(QStringLiteral("ResStatistics.db")); }
    QString dayFile(const char *day) const { return path(QStringLiteral("ResStatistics/%1.db").arg(QLatin1String(day))); }

    void live(const RoundRecord &row)
    {
        // Rows given here are counted by countToday; a later search finds only the rows seeded
        // into files.
        store->updateRealtimeSeries(row);
    }

    // Statistics of today's results for a filter of today's whole day.
    void countToday(int camera = -1, int detect = -1, int region = -1)
    {
        // The mode and query are set first, then today's buckets are built, and only then are the
        // statistics computed over them.
        store->setStatisticsMode(TemperatureChartData::StatisticsToday);
        store->setQuery(rangeQuery("2026-12-09 00:00:00.000", "2026-12-09 23:59:59.999", camera, detect, region));
        store->buildTodayBuckets();
        store->computeStatistics();
    }

    // A statistics search, waited for.
    void search(const char *start, const char *end, int camera = -1, int detect = -1, int region = -1)
    {
        store->setQuery(rangeQuery(start, end, camera, detect, region));
        store->setStatisticsMode(TemperatureChartData::StatisticsSearch);
        // SearchDone is made before startSearch so it cannot miss the search thread's signals.
        SearchDone done(store->searchThread());
        ASSERT_TRUE(store->startSearch());
        ASSERT_TRUE(done.waitResults());
    }

    SeriesMap searchTemperatures(const char *start, const char *end, int region = -1)
    {
        store->setQuery(rangeQuery(start, end, -1, -1, region));
        store->setChartMode(TemperatureChartData::ChartSearch);
        SearchDone done(store->searchThread());
        EXPECT_TRUE(store->startSearch());
        EXPECT_TRUE(done.waitTemperatures());
        return store->currentSeries();
    }

    FakeClock clock{at("2026-12-09 18:00:00.000")};
    std::unique_ptr<TemperatureChartData> store;
};

// Cycle at 10:00 with three cameras, the second one NG.
QList<RoundRecord> threeCamerasOneNg(const QDateTime &cycle)
{
    // Camera 1's second ROI is NG, so this cycle is NG; the other two cameras are OK.
    return {roundOf(0, 0, cycle, cycle.addMSecs(100), {1, 1}), roundOf(1, 0, cycle, cycle.addMSecs(200), {1, 0}),
            roundOf(2, 0, cycle, cycle.addMSecs(300), {1, 1})};
}

TEST_F(ResultSearch, CycleOfThreeCamerasWithOneNgCountsOnceAsNg)
{
    const QDateTime cycle = at("2026-12-09 10:00:00.000");
    const QDateTime next = at("2026-12-09 10:00:20.000");
    for (const RoundRecord &r : threeCamerasOneNg(cycle))
        live(r);
    for (const RoundRecord &r : threeCamerasOneNg(next))
        live(r.camera == 1 ? roundOf(1, 0, next, next.addMSecs(200), {1, 1}) : r);
    countToday();

    // Two cycles of three rows count as two, one of them NG, which gives a rate of 50 percent.
    // Each of the two count lists has one in hour 10's bucket.
    EXPECT_EQ(store->totalCount(), 2);
    EXPECT_EQ(store->ngCount(), 1);
    EXPECT_DOUBLE_EQ(store->ngRate(), 50.0);
    EXPECT_EQ(store->bucketCounts().value(0).value(10), 1);
    EXPECT_EQ(store->bucketCounts().value(1).value(10), 1);

    // The same rows found by a search count the same.
    seedRows(today(), threeCamerasOneNg(cycle));
    search("2026-12-09 09:30:00.000", "2026-12-09 11:00:00.000");
    EXPECT_EQ(store->totalCount(), 1);
    EXPECT_EQ(store->ngCount(), 1);
    // The range 09:30–11:00 has two buckets, 09:30–10:30 and 10:30–11:00, and the 10:00 cycle
    // falls into the first bucket of the second list.
    EXPECT_EQ(store->bucketCounts(), (QList<QList<int>>{{0, 0}, {1, 0}}));
    EXPECT_EQ(store->bucketLabels().value(0), QStringList({"12-09 09:30:00", "12-09 10:30:00"}));
}

TEST_F(ResultSearch, RecheckThatTurnedOkCountsNgTodayAsInASearch)
{
    const QDateTime cycle = at("2026-12-09 10:00:00.000");
    // The same camera and cycle start appear twice: NG at one second, then OK at three seconds.
    const QList<RoundRecord> rows{roundOf(0, 0, cycle, cycle.addSecs(1), {0}), roundOf(0, 0, cycle, cycle.addSecs(3), {1})};
    for (const RoundRecord &r : rows)
        live(r);
    countToday();
    EXPECT_EQ(store->totalCount(), 1);
    EXPECT_EQ(store->ngCount(), 1) << "the re-check does not hide the NG it answered";

    seedRows(today(), rows);
    search("2026-12-09 00:00:00.000", "2026-12-09 18:00:00.000");
    EXPECT_EQ(store->totalCount(), 1);
    EXPECT_EQ(store->ngCount(), 1);
}

TEST_F(ResultSearch, CameraFilterCountsOnlyThatCamerasVerdict)
{
    const QDateTime cycle = at("2026-12-09 10:00:00.000");
    live(roundOf(1, 0, cycle, cycle.addMSecs(100), {0}));
    live(roundOf(2, 0, cycle, cycle.addMSecs(200), {1}));
    live(roundOf(1, 0, cycle.addSecs(20), cycle.addSecs(20).addMSecs(100), {1}));
    countToday(2);
    // With camera 2 as the filter, only the cycle that has a camera 2 row is counted, and its row
    // is OK.
    EXPECT_EQ(store->totalCount(), 1) << "camera 1's cycle alone is not counted";
    EXPECT_EQ(store->ngCount(), 0);
}

TEST_F(ResultSearch, RangeOverDayFilesReadsEachAndSkipsAMissingOne)
{
    seedRows(dayFile("2026-12-07"), {roundOf(0, 0, at("2026-12-07 11:59:59.999"), at("2026-12-07 12:00:00.100"), {0}),
                                     roundOf(0, 0, at("2026-12-07 12:00:00.000"), at("2026-12-07 12:00:00.100"), {1}),
                                     roundOf(0, 0, at("2026-12-07 23:59:59.900"), at("2026-12-07 23:59:59.950"), {0})});
    seedRows(today(), {roundOf(0, 0, at("2026-12-09 07:59:59.600"), at("2026-12-09 07:59:59.700"), {1}),
                       roundOf(0, 0, at("2026-12-09 08:00:00.001"), at("2026-12-09 08:00:00.100"), {0})});
    // A file under today's date in the archive is not today's.
    seedRows(dayFile("2026-12-09"), {roundOf(0, 0, at("2026-12-09 01:00:00.000"), at("2026-12-09 01:00:00.100"), {0})});

    search("2026-12-07 12:00:00.000", "2026-12-09 08:00:00.000");
    EXPECT_EQ(store->totalCount(), 3) << "12:00 and 23:59:59.900 of the 7th, 07:59:59.600 of the 9th";
    EXPECT_EQ(store->ngCount(), 1);
    // The range is 44 hours, more than a day, so there are 24 equal buckets.
    EXPECT_EQ(store->bucketCounts().value(0).size(), 24);
}

TEST_F(ResultSearch, DayFileThatCannotBeOpenedEndsTheSearchWithWhatWasFound)
{
    seedRows(dayFile("2026-12-07"), {roundOf(0, 0, at("2026-12-07 12:00:00.000"), at("2026-12-07 12:00:00.100"), {0})});
    // A folder where the 8th's file should be; the search stops there and keeps only the 7th's
    // row.
    ASSERT_TRUE(QDir().mkpath(dayFile("2026-12-08")));
    seedRows(today(), {roundOf(0, 0, at("2026-12-09 07:00:00.000"), at("2026-12-09 07:00:00.100"), {0})});
    search("2026-12-07 00:00:00.000", "2026-12-09 18:00:00.000");
    EXPECT_EQ(store->totalCount(), 1);
}

TEST_F(ResultSearch, NoFilesGiveZeroCountsAndARateThatIsNotANumber)
{
    search("2026-12-01 00:00:00.000", "2026-12-01 05:00:00.000");
    EXPECT_EQ(store->totalCount(), 0);
    // No cycles give a total of zero; the rate is then 0/0, which is not a number.
    EXPECT_TRUE(std::isnan(store->ngRate()));
    EXPECT_EQ(store->bucketCounts(), (QList<QList<int>>{{0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}}));
}

TEST_F(ResultSearch, TemperatureSearchOfARegionReturnsOnlyItsSeries)
{
    QList<int> oks;
    QList<int> temps;
    for (int i = 0; i < 12; ++i) {
        oks << 1;
        // Only ROIs 3 and 11 carry temperatures, 43 and 51; -1 means none.
        temps << (i == 3 || i == 11 ? 40 + i : -1);
    }
    const QDateTime cycle = at("2026-12-08 10:00:00.000");
    seedRows(dayFile("2026-12-08"), {roundOf(0, 1, cycle, cycle.addSecs(1), oks, temps)});

    EXPECT_EQ(searchTemperatures("2026-12-08 00:00:00.000", "2026-12-08 23:59:59.999", 3).keys(),
              QStringList{"C:0_D:1_F:3"});
    const SeriesMap eleven = searchTemperatures("2026-12-08 00:00:00.000", "2026-12-08 23:59:59.999", 11);
    ASSERT_EQ(eleven.keys(), QStringList{"C:0_D:1_F:11"});
    EXPECT_EQ(eleven.first().first().value, 51);
    // With no region filter, both ROIs' series are returned.
    EXPECT_EQ(searchTemperatures("2026-12-08 00:00:00.000", "2026-12-08 23:59:59.999").size(), 2);
}

TEST_F(ResultSearch, RegionFilterOfTenOrMoreCountsThatRoi)
{
    const QDateTime cycle = at("2026-12-09 10:00:00.000");
    QList<int> oks = QVector<int>(12, 1).toList();
    oks[10] = 0;
    live(roundOf(0, 0, cycle, cycle.addSecs(1), oks));
    countToday(-1, -1, 1);
    // The region filter must match ROI 10 as a whole number, so region 1 does not count ROI 10's
    // NG.
    EXPECT_EQ(store->ngCount(), 0) << "ROI 10 is not ROI 1";
    countToday(-1, -1, 10);
    EXPECT_EQ(store->ngCount(), 1);
}

TEST_F(ResultSearch, SecondSearchWhileOneRunsIsRefused)
{
    seedRows(dayFile("2026-12-08"), {roundOf(0, 0, at("2026-12-08 10:00:00.000"), at("2026-12-08 10:00:01.000"), {0})});
    // A writer holding the file keeps the search waiting inside it.
    HeldWriteLock lock(dayFile("2026-12-08"));
    store->setQuery(rangeQuery("2026-12-08 00:00:00.000", "2026-12-08 23:59:59.999"));
    store->setStatisticsMode(TemperatureChartData::StatisticsSearch);
    SearchDone done(store->searchThread());
    ASSERT_TRUE(store->startSearch());
    // While the first search waits on the locked file, a second start is refused.
    EXPECT_FALSE(store->startSearch());

    lock.release();
    ASSERT_TRUE(done.waitResults());
    // Lets any queued signals arrive, so a second search's result would appear in the order before
    // it is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(done.order, QStringList{"res"});
    EXPECT_EQ(store->ngCount(), 1);
}

TEST_F(ResultSearch, StatisticsSearchInChartSearchModeRunsTheTemperatureSearchFirst)
{
    seedRows(today(), {roundOf(0, 0, at("2026-12-09 10:00:00.000"), at("2026-12-09 10:00:01.000"), {1}, {45})});
    SearchDone done(store->searchThread());
    store->setQuery(rangeQuery("2026-12-09 00:00:00.000", "2026-12-09 18:00:00.000"));
    store->setChartMode(TemperatureChartData::ChartSearch);
    store->setStatisticsMode(TemperatureChartData::StatisticsSearch);
    ASSERT_TRUE(store->startSearch());
    ASSERT_TRUE(done.waitResults());
    // With both search modes set, one start runs the temperature search and then the statistics
    // search.
    EXPECT_EQ(done.order, QStringList({"temp", "res"}));
    EXPECT_EQ(store->currentSeries().size(), 1);
    EXPECT_EQ(store->totalCount(), 1);
}

TEST(SearchSql, BoundsAndFiltersAreBoundNotWritten)
{
    const ResultColumns columns{ResultColumn::RoundStart, ResultColumn::RoiResult};
    // The range bounds are always bound as :from and :to; -1 adds no filter clause.
    EXPECT_EQ(buildSearchSql(-1, -1, columns),
              QStringLiteral("select roundstart, roi_result from res_report where roundstart between :from and :to"));
    EXPECT_EQ(buildSearchSql(2, 1, columns),
              QStringLiteral("select roundstart, roi_result from res_report where roundstart between :from and :to "
                             "and idx_detect = :detect and idx_camera = :camera"));
    // A value of -2 in the first argument gives no SQL at all.
    EXPECT_TRUE(buildSearchSql(-2, 0, columns).isEmpty());
}

}  // namespace
