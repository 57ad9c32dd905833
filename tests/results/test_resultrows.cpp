// Rows of the result store: their layout from a real detection, the first
// start, the queue while today's rows load, and writes that fail.
#include "damagedfiles.h"
#include "messagecapture.h"
#include "base/operatornotices.h"
#include "resultfixtures.h"
#include "results/storedtime.h"
#include "results/temperaturechartdata.h"

#include "detection/engine/detectengine.h"
#include "../detection/enginerig.h"
#include "../detection/enginetestframes.h"

#include <QFile>
#include <QTest>

#include <opencv2/core/utility.hpp>

namespace {

// Tests how the result store turns detection rounds into rows of the current database file. Rows
// are appended and then flushed, so a test can read the file back at once. Rows that cannot be
// written wait in a queue: before today's rows have loaded, while another connection holds the
// write lock, or while the file cannot be opened. They are written in order with a later row.
// Other tests cover which rows are marked "Regular recording" under the interval timer, and how a
// damaged or empty file is set aside or started again with one operator notice.
constexpr int kWaitMs = 10000;
// Every ROI in these tests is placed at the rig's one position.
constexpr int kT = EngineRig::kPosition;

class ResultRows : public WorkDirTest
{
protected:
    void SetUp() override
    {
        WorkDirTest::SetUp();
        // The engine's OpenCV calls on one thread: the store is what these
        // tests check, and TBB's workers synchronise where ThreadSanitizer
        // cannot see it.
        cv::setNumThreads(0);
    }

    void openStore()
    {
        store = std::make_unique<TemperatureChartData>(ResultFiles(root()), clock.clock());
        store->openDatabase();
        // openDatabase finishes loading on its own schedule, so the test waits until the store
        // reports it is ready.
        ASSERT_TRUE(QTest::qWaitFor([&] { return store->isReady(); }, kWaitMs));
    }

    // What the cycle does with a detection's row: the start of the cycle
    // added, into the store.
    void storeRow(const DetectOutcome &outcome, const QDateTime &roundStart)
    {
        // A detection that evaluated no ROI has no row, and nothing is stored for it.
        if (!outcome.row)
            return;
        const DetectRound &round = *outcome.row;
        RoundRecord row;
        row.camera = round.camera;
        row.detect = round.detect;
        row.roundStart = roundStart;
        row.detectStart = round.detectStart;
        row.result = round.result;
        row.roiDetail = round.roiDetails;
        row.roiResult = round.roiResults;
        detect(row);
    }

    // A row appended, and the writer done with it.
    void detect(const RoundRecord &row)
    {
        store->appendRow(row);
        // Flushing right after the append writes the row now or leaves it queued, so
        // pendingRowCount and the file can be checked on the next line.
        store->flushPendingRows();
    }

    QString database() const { return path(QStringLiteral("ResStatistics.db")); }

    FakeClock clock{QDateTime::currentDateTime()};
    std::unique_ptr<TemperatureChartData> store;
};

TEST_F(ResultRows, DetectionWithMixedToolsWritesOneRowOfItsEvaluatedRois)
{
    openStore();
    EngineRig rig;
    // The alarm area 7 appears in the defect ROI's detail entry, next to the 10 and 3 given with
    // that ROI.
    rig.settings.alarmArea = 7;
    rig.addRoi(kT, ToolDefect, cv::Rect(20, 20, 50, 40), 3, 10, 50);
    rig.addRoi(kT, ToolIgnoreArea, cv::Rect(0, 0, 10, 10));
    rig.addRoi(kT, ToolTemperature, cv::Rect(10, 10, 30, 30), 0, 20, 60);
    // The spot parameter packs two numbers, 30 in the low byte and 200 shifted by 8, which is
    // 51230; the detail lists them as 30,200.
    rig.addRoi(kT, ToolSpot, cv::Rect(90, 10, 60, 40), 30 | (200 << 8), 0, 100000);
    rig.addRoi(kT, ToolWhiteSpotArea, cv::Rect(10, 70, 60, 40), 0, 250, 0);
    const cv::Mat frame = syntheticScene(cv::Size(160, 120), 5);
    rig.setTemplates(kT, {frame});
    rig.view->cameraIndex = 1;
    // The reply for the third ROI gives 41.7, and the temperature entry in the detail holds it as
    // 41.
    rig.host.replies[2] = QJsonObject{{"value", 41.7}};
    rig.build();

    const QDateTime cycle = QDateTime::currentDateTime();
    storeRow(rig.detect(frame), cycle);
    RecordingHost &host = rig.host;

    const auto &v = rig.view->roiValue[kT];
    const auto &ok = rig.view->roiOk[kT];
    // The detail has one entry for each of the defect, temperature, spot and white-spot ROIs, the
    // last one empty; the ignore area has none.
    const QString detail = QStringLiteral("[[0,%1,10,7,3],[9,41,20,60,0],[1,%2,0,100000,30,200],[]]")
                               .arg(v[0])
                               .arg(v[3]);
    // The results skip index 1, the ignore area, so only the evaluated ROIs' verdicts are listed,
    // in ROI order.
    const QString results = QStringLiteral("[%1,%2,%3,%4]").arg(int(ok[0])).arg(int(ok[2])).arg(int(ok[3])).arg(int(ok[4]));
    ASSERT_EQ(host.rounds.size(), 1);
    // Field order of a stored row: cycle start, detection start, camera, detect index, detail,
    // results, overall verdict, description. The first row after opening is a regular recording.
    const QString expected = QStringList{storedTimeText(cycle), storedTimeText(host.rounds[0].detectStart),
                                         QStringLiteral("1"), QString::number(kT), detail, results,
                                         QString::number(rig.view->resultOk ? 1 : 0),
                                         QStringLiteral("Regular recording")}
                                 .join(QLatin1Char('|'));
    EXPECT_EQ(storedRows(database()), QStringList{expected});
}

TEST_F(ResultRows, DetectionThatEvaluatedNoRoiWritesNothing)
{
    openStore();
    EngineRig rig;
    rig.addRoi(kT, ToolIgnoreArea, cv::Rect(0, 0, 10, 10));
    rig.addRoi(kT, ToolTargetLocation, cv::Rect(20, 20, 30, 30));
    rig.addRoi(kT, ToolAngleCorrection, cv::Rect(60, 20, 30, 30));
    rig.build();
    storeRow(rig.detect(syntheticScene(cv::Size(160, 120), 5)), QDateTime::currentDateTime());

    EXPECT_TRUE(storedRows(database()).isEmpty());
    // A round with no evaluated ROI adds nothing to today's results or to the temperature series.
    EXPECT_TRUE(store->todayRoiResults().isEmpty());
    EXPECT_TRUE(store->todaySeries().isEmpty());
}

TEST_F(ResultRows, FirstStartInAnEmptyFolderStoresTheFirstRowAndHasTheCounterRows)
{
    openStore();
    const QDateTime now = QDateTime::currentDateTime();
    detect(roundOf(0, 0, now, now.addMSecs(300), {1}));

    EXPECT_EQ(storedRows(database()).size(), 1);
    const QStringList counters = queryRows(database(), QStringLiteral("SELECT name, value1 FROM resstatistics"));
    // Besides the row, the first start creates 81 counter rows in resstatistics, among them C8_D8
    // with 24 zero values.
    EXPECT_EQ(counters.size(), 81);
    EXPECT_TRUE(counters.contains(QStringLiteral("C8_D8|") + QStringLiteral("0 ").repeated(24)));
}

TEST_F(ResultRows, RowsOfADetectionWithATemperatureRoiGoToTheSeriesAndTheResults)
{
    openStore();
    const QDateTime cycle = at("2026-12-09 10:00:00.000");
    // Only the third ROI has a temperature, 55; -1 marks the other two as having none.
    detect(roundOf(1, 0, cycle, cycle.addSecs(2), {1, 0, 1}, {-1, -1, 55}));

    // The series key is built from camera 1, detect 0 and ROI index 2.
    const QString key = QStringLiteral("C:1_D:0_F:2");
    // A series point is keyed by the detection start in whole seconds since the epoch.
    const TemperatureSeries expected{{double(cycle.addSecs(2).toSecsSinceEpoch()), 55.0}};
    EXPECT_EQ(store->todaySeries().keys(), QStringList{key});
    ASSERT_EQ(store->todaySeries().value(key).size(), 1);
    EXPECT_EQ(store->todaySeries().value(key)[0].key, expected[0].key);
    EXPECT_EQ(store->newPoints().value(key).size(), 1);
    const RoiResultMap results = store->todayRoiResults();
    ASSERT_EQ(results.size(), 3);
    const qint64 detectedMs = cycle.addSecs(2).toMSecsSinceEpoch();
    // Results are keyed by detection time in milliseconds, camera, detect and ROI, so the three
    // ROIs give three entries; ROI 1 holds the 0 verdict.
    EXPECT_EQ(results.value(ResultKey{detectedMs, 1, 0, 1}).ok, 0);
    EXPECT_EQ(results.value(ResultKey{detectedMs, 1, 0, 2}).roundStartMs, cycle.toMSecsSinceEpoch());
}

TEST_F(ResultRows, RowsQueuedBeforeTheLoadAreWrittenInOrderAsRegularRecordings)
{
    store = std::make_unique<TemperatureChartData>(ResultFiles(root()), clock.clock());
    const QDateTime now = QDateTime::currentDateTime();
    // Not opened yet: today's rows are not loaded, so rows wait.
    for (int i = 0; i < 3; ++i)
        detect(roundOf(i, 0, now, now.addMSecs(i), {1}));
    // With no database opened, each flush leaves its row in the queue and nothing reaches the
    // file.
    EXPECT_EQ(store->pendingRowCount(), 3);
    EXPECT_TRUE(storedRows(database()).isEmpty());

    store->openDatabase();
    // After the load the queued rows are written without another append, and all three are
    // expected as regular recordings.
    ASSERT_TRUE(QTest::qWaitFor([&] { return store->pendingRowCount() == 0; }, kWaitMs));
    detect(roundOf(3, 0, now, now.addMSecs(3), {1}));

    const QStringList rows = storedRows(database());
    ASSERT_EQ(rows.size(), 4);
    for (int i = 0; i < 3; ++i) {
        // Each queued row keeps its own detection time and camera, which shows the queue kept
        // their order.
        EXPECT_TRUE(rows[i].startsWith(storedTimeText(now) + QLatin1Char('|') + storedTimeText(now.addMSecs(i))
                                       + QStringLiteral("|%1|").arg(i)));
        EXPECT_TRUE(rows[i].endsWith(QStringLiteral("|Regular recording")));
    }
    // The row written after the queue drained has an empty description, so it ends with the
    // verdict 1 and a separator.
    EXPECT_TRUE(rows[3].endsWith(QStringLiteral("|1|"))) << "the flag was cleared by the write";
}

TEST_F(ResultRows, EveryIntervalTheNextRowIsARegularRecording)
{
    openStore();
    const QDateTime now = QDateTime::currentDateTime();
    detect(roundOf(0, 0, now, now, {1}));
    detect(roundOf(0, 0, now, now.addMSecs(1), {1}));
    // The elapsed interval marks only the next row as a regular recording; the row after it is
    // plain again.
    store->regularIntervalElapsed();
    detect(roundOf(0, 0, now, now.addMSecs(2), {1}));
    detect(roundOf(0, 0, now, now.addMSecs(3), {1}));

    QStringList descriptions;
    for (const QString &row : storedRows(database()))
        descriptions << row.section(QLatin1Char('|'), 7);
    EXPECT_EQ(descriptions, QStringList({"Regular recording", "", "Regular recording", ""}));
}

TEST_F(ResultRows, AnIntervalOfZeroMakesEveryRowARegularRecordingWithoutATimer)
{
    openStore();
    store->setRegularInterval(0);
    // With an interval of zero no timer runs; every row is marked instead.
    EXPECT_FALSE(store->regularTimerActive()) << "no timer firing on every pass of the event loop";
    const QDateTime now = QDateTime::currentDateTime();
    for (int i = 0; i < 3; ++i)
        detect(roundOf(0, 0, now, now.addMSecs(i), {1}));

    QStringList descriptions;
    for (const QString &row : storedRows(database()))
        descriptions << row.section(QLatin1Char('|'), 7);
    EXPECT_EQ(descriptions, QStringList({"Regular recording", "Regular recording", "Regular recording"}));

    // Back to an interval: only the first row after each period.
    store->setRegularInterval(30);
    detect(roundOf(0, 0, now, now.addMSecs(3), {1}));
    // After a 30 interval is set, the next row is not marked, so it ends with an empty
    // description.
    EXPECT_TRUE(storedRows(database()).last().endsWith(QStringLiteral("|1|")));
}

TEST_F(ResultRows, WriteThatFailsIsLoggedAndTheRowsAreWrittenWithTheNext)
{
    openStore();
    const QDateTime now = QDateTime::currentDateTime();
    detect(roundOf(0, 0, now, now, {1}));
    ASSERT_EQ(storedRows(database()).size(), 1);

    // Another connection holds the write lock longer than a writer waits.
    HeldWriteLock lock(database());
    MessageCapture log;
    // The write fails while the lock is held; the row stays queued and the failure is logged with
    // the number of rows.
    detect(roundOf(1, 0, now, now.addMSecs(1), {0}));
    EXPECT_EQ(store->pendingRowCount(), 1);
    EXPECT_TRUE(log.contains(QStringLiteral("1 rows not written"))) << log.all().join('\n').toStdString();

    lock.release();
    detect(roundOf(2, 0, now, now.addMSecs(2), {1}));
    EXPECT_EQ(store->pendingRowCount(), 0);
    const QStringList rows = storedRows(database());
    ASSERT_EQ(rows.size(), 3);
    // Both rows are written by the next flush, the earlier queued one first; the fields after the
    // cycle times are camera, detect and verdict.
    EXPECT_TRUE(rows[1].contains(QStringLiteral("|1|0|")));
    EXPECT_TRUE(rows[2].contains(QStringLiteral("|2|0|")));
}

TEST_F(ResultRows, FileThatCannotBeOpenedKeepsRowsQueuedUntilItCan)
{
    // A folder where the file should be: SQLite cannot open it.
    ASSERT_TRUE(QDir().mkpath(database()));
    store = std::make_unique<TemperatureChartData>(ResultFiles(root()), clock.clock());
    store->openDatabase();
    const QDateTime now = QDateTime::currentDateTime();
    detect(roundOf(0, 0, now, now, {1}));
    // The store never becomes ready, and the row stays queued.
    EXPECT_FALSE(store->isReady());
    EXPECT_EQ(store->pendingRowCount(), 1);

    ASSERT_TRUE(QDir().rmdir(database()));
    // Once the folder is gone, the next append retries the open and writes both rows in order.
    detect(roundOf(1, 0, now, now.addMSecs(1), {1}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return store->pendingRowCount() == 0; }, kWaitMs));
    EXPECT_EQ(storedRows(database()).size(), 2);
}

// A result file found damaged at start, or when a write finds it damaged,
// refused every row of the run: it is kept aside and the rows go into a new
// one.
TEST_F(ResultRows, ADamagedResultFileIsKeptAsideAndTheRowsGoIntoANewOne)
{
    // Each damage kind starts from a fresh file: the old one and its set-aside copies are removed,
    // a new database is created, grown, then damaged, and old notices are taken away.
    for (FileDamage damage : {FileDamage::NotADatabase, FileDamage::Middle, FileDamage::Cut}) {
        QFile::remove(database());
        for (const QString &copy : damagedCopiesOf(database()))
            QFile::remove(copy);
        ASSERT_TRUE(CreateResDB(ResultFiles(root())));
        ASSERT_TRUE(growSqliteFile(database()));
        ASSERT_TRUE(damageSqliteFile(database(), damage));
        OperatorNotices::instance().take();

        store = std::make_unique<TemperatureChartData>(ResultFiles(root()), clock.clock());
        store->openDatabase();
        const QDateTime now = QDateTime::currentDateTime();
        detect(roundOf(0, 0, now, now, {1}));
        // Whatever the damage, the row ends up written: one row in the new file, one set-aside
        // copy and one notice.
        ASSERT_TRUE(QTest::qWaitFor([&] { return store->pendingRowCount() == 0; }, kWaitMs)) << damageName(damage);
        EXPECT_EQ(storedRows(database()).size(), 1) << damageName(damage);
        EXPECT_EQ(damagedCopiesOf(database()).size(), 1) << damageName(damage);
        EXPECT_EQ(OperatorNotices::instance().take().size(), 1) << damageName(damage) << ": told once";
        // The store is destroyed before the next pass removes and recreates its files.
        store.reset();
    }
}

// An empty file (cut before its first page) was begun anew in silence: the
// day's counters and rows it should have held were gone unseen.
TEST_F(ResultRows, AnEmptyResultFileIsToldOnceAndTheRowsGoIntoItsNewTables)
{
    // A zero-byte file at the current database's name.
    writeFile(QString::fromLatin1(ResultFiles::kCurrentDatabase), QByteArray());
    OperatorNotices::instance().take();

    store = std::make_unique<TemperatureChartData>(ResultFiles(root()), clock.clock());
    store->openDatabase();
    const QDateTime now = QDateTime::currentDateTime();
    detect(roundOf(0, 0, now, now, {1}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return store->pendingRowCount() == 0; }, kWaitMs));
    EXPECT_EQ(storedRows(database()).size(), 1);
    // An empty file leaves no set-aside copy; the store starts new tables in it, and the notice
    // names the file.
    EXPECT_TRUE(damagedCopiesOf(database()).isEmpty()) << "0 bytes hold nothing to keep";
    const QStringList notices = OperatorNotices::instance().take();
    ASSERT_EQ(notices.size(), 1) << "told once";
    EXPECT_TRUE(notices.first().contains(QLatin1String(ResultFiles::kCurrentDatabase)));
}

TEST_F(ResultRows, AResultFileDamagedWhileRunningIsKeptAsideAtTheNextWrite)
{
    store = std::make_unique<TemperatureChartData>(ResultFiles(root()), clock.clock());
    store->openDatabase();
    const QDateTime now = QDateTime::currentDateTime();
    detect(roundOf(0, 0, now, now, {1}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return store->isReady() && store->pendingRowCount() == 0; }, kWaitMs));
    // The file is damaged after the store has written to it, so the damage is found by the next
    // write and not at open.
    ASSERT_TRUE(damageSqliteFile(database(), FileDamage::NotADatabase));

    detect(roundOf(1, 0, now, now.addMSecs(1), {1}));
    // The row is written by the same flush that found the damage: the file is set aside and the
    // row goes into the new file.
    EXPECT_EQ(store->pendingRowCount(), 0);
    EXPECT_EQ(storedRows(database()).size(), 1) << "the new file holds the row";
    EXPECT_EQ(damagedCopiesOf(database()).size(), 1);
}

}  // namespace
