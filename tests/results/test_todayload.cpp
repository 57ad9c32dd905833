// Today's rows come back after a restart, also those of the day's last
// second, and the load runs beside live rows without losing any.
#include "searchdone.h"
#include "resultfixtures.h"
#include "results/resultkeys.h"
#include "results/temperaturechartdata.h"

#include <QTest>

namespace {

constexpr int kWaitMs = 20000;

class TodayLoad : public WorkDirTest
{
protected:
    std::unique_ptr<TemperatureChartData> makeStore()
    {
        return std::make_unique<TemperatureChartData>(ResultFiles(root()), clock.clock());
    }

    // Forwards to appendRow so each test reads as one detection per call.
    static void detect(TemperatureChartData &store, const RoundRecord &row)
    {
        store.appendRow(row);
    }

    QString database() const { return path(QStringLiteral("ResStatistics.db")); }

    // The clock starts 200 ms before midnight, so a row at 23:59:59.500 with its detection 200 ms
    // later still falls on today.
    FakeClock clock{at("2026-12-09 23:59:59.800")};
};

TEST_F(TodayLoad, RestartOnTheSameDayRestoresSeriesPointsAndResults)
{
    const QDateTime first = at("2026-12-09 08:00:00.000");
    const QDateTime last = at("2026-12-09 23:59:59.500");
    {
        auto store = makeStore();
        store->openDatabase();
        ASSERT_TRUE(QTest::qWaitFor([&] { return store->isReady(); }, kWaitMs));
        // The second ROI carries the temperature, 61 here; the first ROI's -1 gives its series key
        // but no point.
        detect(*store, roundOf(0, 1, first, first.addSecs(3), {1, 1}, {-1, 61}));
        detect(*store, roundOf(0, 1, last, last.addMSecs(200), {1, 0}, {-1, 64}));
    }
    // Yesterday's row is not today's.
    seedRows(database(), {roundOf(0, 1, at("2026-12-08 12:00:00.000"), at("2026-12-08 12:00:01.000"), {1, 1}, {-1, 50})});

    auto store = makeStore();
    store->openDatabase();
    ASSERT_TRUE(QTest::qWaitFor([&] { return store->isReady(); }, kWaitMs));

    const SeriesMap series = store->todaySeries();
    EXPECT_EQ(series.keys(), QStringList({"C:0_D:1_F:0", "C:0_D:1_F:1"})) << "a key for every evaluated ROI";
    EXPECT_TRUE(series.value(QStringLiteral("C:0_D:1_F:0")).isEmpty());
    const TemperatureSeries points = series.value(QStringLiteral("C:0_D:1_F:1"));
    ASSERT_EQ(points.size(), 2);
    EXPECT_EQ(points[0].value, 61);
    EXPECT_EQ(points[1].value, 64);
    // Points are keyed by whole seconds since the epoch, so the detection at 23:59:59.700 keys at
    // 23:59:59.
    EXPECT_EQ(points[1].key, double(last.addMSecs(200).toSecsSinceEpoch()));
    const RoiResultMap results = store->todayRoiResults();
    // Two of today's rows × two ROIs each = 4; yesterday's row adds none.
    EXPECT_EQ(results.size(), 4);
    EXPECT_EQ(results.value(ResultKey{last.addMSecs(200).toMSecsSinceEpoch(), 0, 1, 1}).ok, 0)
        << "the last second's row is loaded";
    // Live plot points come only from rows appended after the load.
    EXPECT_TRUE(store->newPoints().isEmpty()) << "loaded points are not new to the live plot";

    // And a search of the day finds it too.
    store->setQuery(rangeQuery("2026-12-09 00:00:00.000", "2026-12-09 23:59:59.999"));
    store->setChartMode(TemperatureChartData::ChartSearch);
    SearchDone done(store->searchThread());
    ASSERT_TRUE(store->startSearch());
    ASSERT_TRUE(done.waitTemperatures());
    EXPECT_EQ(store->currentSeries().value(QStringLiteral("C:0_D:1_F:1")).size(), 2);
}

TEST_F(TodayLoad, RecheckInTheSameCycleKeepsBothDetectionsOfToday)
{
    auto store = makeStore();
    store->openDatabase();
    ASSERT_TRUE(QTest::qWaitFor([&] { return store->isReady(); }, kWaitMs));
    const QDateTime cycle = at("2026-12-09 09:00:00.000");
    // Same cycle start, different detection starts (1 s and 3 s), so the two detections keep
    // separate keys instead of one replacing the other.
    detect(*store, roundOf(0, 0, cycle, cycle.addSecs(1), {0}));
    detect(*store, roundOf(0, 0, cycle, cycle.addSecs(3), {1}));

    const RoiResultMap results = store->todayRoiResults();
    ASSERT_EQ(results.size(), 2);
    // The earlier detection's NG comes first and the re-check's OK last, as the test expects.
    EXPECT_EQ(results.first().ok, 0);
    EXPECT_EQ(results.last().ok, 1);
    EXPECT_TRUE(store->flushPendingRows());
    EXPECT_EQ(storedRows(database()).size(), 2) << "both detections are stored";

    // And so after a restart.
    auto restarted = makeStore();
    restarted->openDatabase();
    ASSERT_TRUE(QTest::qWaitFor([&] { return restarted->isReady(); }, kWaitMs));
    EXPECT_EQ(restarted->todayRoiResults().size(), 2);
}

// Run under ThreadSanitizer too: the load's pool thread and the interface
// thread's live rows write today's maps at the same time.
TEST_F(TodayLoad, LiveRowsDuringTheLoadAreAllKeptAndStored)
{
    // 3000 cycles 5 s apart from 06:00 end near 10:10, before the 20:00 live rows, so loaded
    // points must precede live ones.
    constexpr int kStoredCycles = 3000;
    constexpr int kLiveCycles = 200;
    const QDateTime morning = at("2026-12-09 06:00:00.000");
    QList<RoundRecord> stored;
    for (int i = 0; i < kStoredCycles; ++i) {
        const QDateTime cycle = morning.addSecs(i * 5);
        stored << roundOf(i % 2, 0, cycle, cycle.addMSecs(500), {1, 1}, {-1, 40 + i % 10});
    }
    seedRows(database(), stored);

    auto store = makeStore();
    store->openDatabase();
    const QDateTime evening = at("2026-12-09 20:00:00.000");
    int liveDuringLoad = 0;
    for (int i = 0; i < kLiveCycles; ++i) {
        const QDateTime cycle = evening.addSecs(i * 5);
        // Counts rows appended before the load finished; it is only recorded at the end and never
        // asserted.
        if (!store->isReady())
            ++liveDuringLoad;
        detect(*store, roundOf(i % 2, 0, cycle, cycle.addMSecs(500), {1, i % 7 == 0 ? 0 : 1}, {-1, 70}));
    }
    // Waits for both the load and the write queue, so the file count below includes every live
    // row.
    ASSERT_TRUE(QTest::qWaitFor([&] { return store->isReady() && store->pendingRowCount() == 0; }, kWaitMs));
    RecordProperty("live rows during the load", liveDuringLoad);

    const RoiResultMap results = store->todayRoiResults();
    // Each row has two ROIs: 2 × (3000 + 200) = 6400 results.
    EXPECT_EQ(results.size(), 2 * (kStoredCycles + kLiveCycles));
    const SeriesMap series = store->todaySeries();
    // Only ROI 1 carries a temperature, so both cameras' ROI-1 series together hold one point per
    // row.
    const int points = series.value(QStringLiteral("C:0_D:0_F:1")).size() + series.value(QStringLiteral("C:1_D:0_F:1")).size();
    EXPECT_EQ(points, kStoredCycles + kLiveCycles);
    // Loaded points first, then the live ones, each in time order.
    const TemperatureSeries camera0 = series.value(QStringLiteral("C:0_D:0_F:1"));
    EXPECT_TRUE(std::is_sorted(camera0.begin(), camera0.end(),
                               [](const TemperaturePoint &a, const TemperaturePoint &b) { return a.key < b.key; }));
    EXPECT_EQ(storedRows(database()).size(), kStoredCycles + kLiveCycles);
}

}  // namespace
