#include "results/temperaturechartdata.h"

#include "results/datathread.h"
#include "results/resultconnection.h"
#include "results/resultfilecheck.h"
#include "results/resultexport.h"
#include "results/resultjson.h"
#include "results/resultkeys.h"
#include "results/resultrowqueue.h"
#include "results/resultschema.h"
#include "results/resultwalk.h"
#include "results/storedtime.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <limits>
#include <map>
#include <tuple>
#include <utility>

namespace {

constexpr qint64 kMsPerMinute = 60000;
// QTimer takes its period in an int of milliseconds.
constexpr qint64 kLongestTimerMs = std::numeric_limits<int>::max();
constexpr int kLongestIntervalMinutes = int(kLongestTimerMs / kMsPerMinute);
constexpr qint64 kMsPerSecond = 1000;
constexpr int kTemperatureTool = 9;
constexpr int kMsOfLastSecond = 999;

QDateTime dayStart(const QDate &day)
{
    return QDateTime(day, QTime(0, 0));
}

QDateTime dayEnd(const QDate &day)
{
    return QDateTime(day, QTime(23, 59, 59, kMsOfLastSecond));
}

TemperaturePoint pointOf(qint64 detectMs, int value)
{
    return TemperaturePoint{double(detectMs / kMsPerSecond), double(value)};
}

// Copies that share no data with the map, which goes on changing.
SeriesMap deepCopy(const SeriesMap &series)
{
    SeriesMap copy;
    for (auto it = series.cbegin(); it != series.cend(); ++it)
        copy.insert(copy.cend(), it.key(), TemperatureSeries(it.value().cbegin(), it.value().cend()));
    return copy;
}

RoiResultMap deepCopy(const RoiResultMap &results)
{
    RoiResultMap copy;
    for (auto it = results.cbegin(); it != results.cend(); ++it)
        copy.insert(copy.cend(), it.key(), it.value());
    return copy;
}

// One searched per-ROI result; a day's worth is sorted before counting.
struct SearchedItem {
    ResultKey key;
    RoiResultItem item;
};

}  // namespace

namespace {

TemperatureChartData *processStore = nullptr;

}  // namespace

TemperatureChartData *TemperatureChartData::GetInstance()
{
    if (!processStore)
        processStore = new TemperatureChartData;
    return processStore;
}

void TemperatureChartData::endInstance()
{
    delete std::exchange(processStore, nullptr);
}

TemperatureChartData::TemperatureChartData(const ResultFiles &files, ResultClock clock, QObject *parent)
    : QObject(parent)
    , resultFiles(files)
    , clock(clock ? std::move(clock) : systemResultClock())
{
    searchWorker = new dataThread(this, this);
    searchWorker->setObjectName(QStringLiteral("chart search"));
    exportRun = new ExportRun(this);
    connect(exportRun, &ExportRun::finished, this, [this](const ExportSummary &summary) {
        // A tool that does not say where wrote the file named in the README.
        emit exportFinish(summary.rows, summary.file.isEmpty() ? QDir(exportFolder).filePath(QStringLiteral("result.csv"))
                                                               : summary.file);
    });
    connect(exportRun, &ExportRun::failed, this, &TemperatureChartData::exportFailed);
    connect(&regularTimer, &QTimer::timeout, this, &TemperatureChartData::regularIntervalElapsed);
    rows = std::make_unique<ResultRowQueue>(
        resultFiles, [this] { return openAndLoad(); }, [this] { emit laterDayWaiting(); });
}

TemperatureChartData::~TemperatureChartData()
{
    // The writer reads this object's members while it loads.
    rows->finish();
    searchWorker->wait();
}

void TemperatureChartData::openDatabase()
{
    if (!tellEmptyResultFile(resultFiles))
        setAsideDamagedResultFile(resultFiles);
    const QDate today = clock().date();
    query.start = dayStart(today);
    query.end = dayEnd(today);
    buildTodayBuckets();
    // The clock is read here only: tests change theirs from this thread.
    loadDay = today;
    rows->start();
}

bool TemperatureChartData::openAndLoad()
{
    {
        ResultConnection connection(resultFiles.currentDatabase(), ResultConnection::Mode::ReadWrite);
        if (!connection.open() || !ensureResultSchema(connection.database())) {
            if (!openFailing) {
                qCritical("result store: cannot open %s: %s; rows are kept in memory until it opens",
                          qUtf8Printable(resultFiles.currentDatabase()), qUtf8Printable(connection.lastError()));
            }
            openFailing = true;
            return false;
        }
    }
    openFailing = false;
    loadToday(loadDay);
    return true;
}

void TemperatureChartData::loadToday(const QDate &today)
{
    SeriesMap series;
    RoiResultMap results;
    StoredTimeReader times;
    ResultQuery range;
    range.start = dayStart(today);
    range.end = dayEnd(today);
    const ResultColumns columns{ResultColumn::RoundStart, ResultColumn::DetectStart, ResultColumn::Camera,
                                ResultColumn::Detect,     ResultColumn::RoiDetail,   ResultColumn::RoiResult};
    int skipped = 0;
    walkResultRows(resultFiles, today, range, columns, [&](const QSqlQuery &row) {
        const QString roundText = row.value(0).toString();
        const std::optional<qint64> roundMs = times.msSinceEpoch(roundText);
        const std::optional<qint64> detectMs = times.msSinceEpoch(row.value(1).toString());
        if (!roundMs || !detectMs) {
            if (skipped++ == 0)
                qWarning("result store: a row of %s has an unreadable time, skipped", qUtf8Printable(roundText));
            return;
        }
        const int camera = row.value(2).toInt();
        const int detect = row.value(3).toInt();
        visitRoiDetail(row.value(4).toString(), [&](int i, const int *values, int count) {
            TemperatureSeries &points = series[seriesKeyText(camera, detect, i)];
            if (count > 1 && values[0] == kTemperatureTool)
                points.append(pointOf(*detectMs, values[1]));
        });
        visitRoiResult(row.value(5).toString(), [&](int j, int ok) {
            results.insert(ResultKey{*detectMs, camera, detect, j}, RoiResultItem{*detectMs, *roundMs, ok});
        });
    });
    if (skipped > 0)
        qWarning("result store: %d rows of today with unreadable times skipped", skipped);

    {
        // Rows that arrived while loading are newer than every stored one:
        // their points go after the loaded ones, and their results win.
        std::lock_guard<std::mutex> lock(todayLock);
        for (auto it = series.begin(); it != series.end(); ++it) {
            TemperatureSeries &live = todaySeriesMap[it.key()];
            live = it.value() + live;
        }
        for (auto it = results.cbegin(); it != results.cend(); ++it) {
            if (!todayResults.contains(it.key()))
                todayResults.insert(it.key(), it.value());
        }
    }
    ready.store(true);
    qInfo("finish read");
}

bool TemperatureChartData::isReady() const
{
    // The load ends inside the writer's preparation, a moment before the
    // writer counts itself prepared; until then every new row would still
    // carry the regular-recording mark.
    return ready.load() && rows->takesRows();
}

void TemperatureChartData::appendRow(const RoundRecord &row, HourlyCount counting)
{
    // A row of a day that ended goes into that day's file only: today's
    // figures were emptied of that day.
    const QDate fileDay = rows->fileDay();
    const QDate day = row.roundStart.date();
    if (!fileDay.isValid() || !day.isValid() || day >= fileDay)
        updateRealtimeSeries(row);
    rows->append(row, counting);
}

void TemperatureChartData::setFileDay(const QDate &day)
{
    rows->setFileDay(day);
}

QDate TemperatureChartData::fileDay() const
{
    return rows->fileDay();
}

void TemperatureChartData::keepLaterDaysInCurrentFile()
{
    rows->keepLaterDaysInCurrentFile();
}

bool TemperatureChartData::holdsLaterDay() const
{
    return rows->holdsLaterDay();
}

void TemperatureChartData::setCounterRows(int cameras, int positions)
{
    rows->setCounterRows(cameras, positions);
}

void TemperatureChartData::updateRealtimeSeries(const RoundRecord &r)
{
    const qint64 detectMs = r.detectStart.toMSecsSinceEpoch();
    const qint64 roundMs = r.roundStart.toMSecsSinceEpoch();
    const int n = qMin(r.roiDetail.size(), r.roiResult.size());
    std::lock_guard<std::mutex> lock(todayLock);
    for (int i = 0; i < n; ++i) {
        if (r.roiDetail[i].value(0) == kTemperatureTool) {
            const QString key = seriesKeyText(r.camera, r.detect, i);
            const TemperaturePoint point = pointOf(detectMs, r.roiDetail[i].value(1));
            todaySeriesMap[key].append(point);
            newPointsMap[key].append(point);
        }
        // Keyed by the detection, as a search keys them: a re-check of the
        // same cycle is kept beside the NG it answered, so today's figures
        // count that cycle NG like a search of the same rows.
        todayResults.insert(ResultKey{detectMs, r.camera, r.detect, i},
                            RoiResultItem{detectMs, roundMs, r.roiResult[i]});
    }
}

bool TemperatureChartData::flushPendingRows()
{
    return rows->flush();
}

int TemperatureChartData::pendingRowCount() const
{
    return rows->pending();
}

std::unique_lock<std::mutex> TemperatureChartData::holdWrites()
{
    return rows->holdFile();
}

void TemperatureChartData::regularIntervalElapsed()
{
    rows->markRegularDue();
}

void TemperatureChartData::setRegularInterval(int minutes)
{
    intervalMinutes = minutes;
    rows->setEveryRowRegular(minutes == 0);
    if (minutes <= 0) {
        // A zero period would fire on every pass of the event loop: at 0
        // every row is marked as it is queued instead.
        if (minutes < 0)
            qWarning("regular recording every %d minutes: only the first row is one", minutes);
        regularTimer.stop();
        return;
    }
    // Computed in 64 bits: minutes x 60000 overflows an int from 35792
    // minutes on, which would stop the timer or make it fire every few
    // seconds.
    qint64 periodMs = qint64(minutes) * kMsPerMinute;
    if (minutes > kLongestIntervalMinutes) {
        qWarning("regular recording every %d minutes is longer than the timer holds; recording every %d minutes",
                 minutes, kLongestIntervalMinutes);
        periodMs = qint64(kLongestIntervalMinutes) * kMsPerMinute;
    }
    regularTimer.setInterval(int(periodMs));
    regularTimer.start();
}

QString TemperatureChartData::roiDetailToJson(const QList<RoiDetailRow> &details)
{
    return ::roiDetailToJson(details);
}

QString TemperatureChartData::roiResultToJson(const QList<int> &results)
{
    return ::roiResultToJson(results);
}

SeriesMap TemperatureChartData::todaySeries() const
{
    std::lock_guard<std::mutex> lock(todayLock);
    return deepCopy(todaySeriesMap);
}

SeriesMap TemperatureChartData::newPoints() const
{
    std::lock_guard<std::mutex> lock(todayLock);
    return deepCopy(newPointsMap);
}

RoiResultMap TemperatureChartData::todayRoiResults() const
{
    std::lock_guard<std::mutex> lock(todayLock);
    return deepCopy(todayResults);
}

void TemperatureChartData::clearNewPoints()
{
    std::lock_guard<std::mutex> lock(todayLock);
    newPointsMap.clear();
}

SeriesMap TemperatureChartData::takeNewPoints()
{
    std::lock_guard<std::mutex> lock(todayLock);
    SeriesMap taken;
    taken.swap(newPointsMap);  // never shared: readers get deep copies
    return taken;
}

void TemperatureChartData::clearTodayRoiResults()
{
    std::lock_guard<std::mutex> lock(todayLock);
    todayResults.clear();
}

void TemperatureChartData::clearTodaySeries()
{
    std::lock_guard<std::mutex> lock(todayLock);
    todaySeriesMap.clear();
}

void TemperatureChartData::dropDaysBefore(const QDate &day)
{
    const qint64 dayStartMs = dayStart(day).toMSecsSinceEpoch();
    const double dayStartS = double(dayStartMs / kMsPerSecond);
    std::lock_guard<std::mutex> lock(todayLock);
    for (auto it = todayResults.begin(); it != todayResults.end();)
        it = it.value().roundStartMs < dayStartMs ? todayResults.erase(it) : std::next(it);
    // A series left without points was the ended day's alone.
    for (auto it = todaySeriesMap.begin(); it != todaySeriesMap.end();) {
        TemperatureSeries &points = it.value();
        points.erase(std::remove_if(points.begin(), points.end(),
                                    [&](const TemperaturePoint &p) { return p.key < dayStartS; }),
                     points.end());
        it = points.isEmpty() ? todaySeriesMap.erase(it) : std::next(it);
    }
}

bool TemperatureChartData::startSearch()
{
    if (searching.load()) {
        qInfo("result search refused: the previous one still runs");
        return false;
    }
    // Past its last signal, the thread may still be returning.
    searchWorker->wait();
    searching.store(true);
    // The thread works on this copy, so the screens may change the query
    // and the modes while it runs.
    job = SearchJob{chartMode(), statisticsMode(), query, clock().date()};
    {
        std::lock_guard<std::mutex> lock(searchLock);
        searchSeriesMap = std::make_shared<const SeriesMap>();
    }
    searchWorker->start(QThread::InheritPriority);
    return true;
}

bool TemperatureChartData::searchRunning() const
{
    return searching.load();
}

SeriesMap TemperatureChartData::currentSeries() const
{
    return chartMode() == ChartSearch ? searchSeries() : todaySeries();
}

SeriesMap TemperatureChartData::searchSeries() const
{
    std::shared_ptr<const SeriesMap> found;
    {
        std::lock_guard<std::mutex> lock(searchLock);
        found = searchSeriesMap;
    }
    return *found;
}

void TemperatureChartData::searchTemperatures(const ResultQuery &q, const QDate &today)
{
    SeriesMap found;
    // Each series' key text is made once, not per point.
    std::map<std::tuple<int, int, int>, TemperatureSeries *> seriesOf;
    StoredTimeReader times;
    const ResultColumns columns{ResultColumn::DetectStart, ResultColumn::Camera, ResultColumn::Detect,
                                ResultColumn::RoiDetail};
    const WalkEnd end = walkResultRows(resultFiles, today, q, columns, [&](const QSqlQuery &row) {
        const std::optional<qint64> detectMs = times.msSinceEpoch(row.value(0).toString());
        if (!detectMs)
            return;
        const int camera = row.value(1).toInt();
        const int detect = row.value(2).toInt();
        visitRoiDetail(row.value(3).toString(), [&](int i, const int *values, int count) {
            if ((q.region != -1 && q.region != i) || count < 2 || values[0] != kTemperatureTool)
                return;
            TemperatureSeries *&series = seriesOf[{camera, detect, i}];
            if (!series)
                series = &found[seriesKeyText(camera, detect, i)];
            series->append(pointOf(*detectMs, values[1]));
        });
    });
    if (end == WalkEnd::Unreadable)
        qWarning("temperature search ended early: a day file could not be opened");
    auto published = std::make_shared<const SeriesMap>(std::move(found));
    std::lock_guard<std::mutex> lock(searchLock);
    searchSeriesMap = std::move(published);
}

void TemperatureChartData::searchResults(const ResultQuery &q, const QDate &today)
{
    const BucketSet set = bucketsForRange(q.start, q.end);
    CycleCounter counter(q, set);
    StoredTimeReader times;
    // One day file at a time: its items are sorted into key order and
    // counted, so a search holds a day of items, never the whole range. A
    // cycle's rows all lie in the file of its round start's day, and a
    // later file's detections come after an earlier file's.
    std::vector<SearchedItem> day;
    const ResultColumns columns{ResultColumn::RoundStart, ResultColumn::DetectStart, ResultColumn::Camera,
                                ResultColumn::Detect, ResultColumn::RoiResult};
    auto onRow = [&](const QSqlQuery &row) {
        const std::optional<qint64> roundMs = times.msSinceEpoch(row.value(0).toString());
        const std::optional<qint64> detectMs = times.msSinceEpoch(row.value(1).toString());
        if (!roundMs || !detectMs)
            return;
        const int camera = row.value(2).toInt();
        const int detect = row.value(3).toInt();
        visitRoiResult(row.value(4).toString(), [&](int j, int ok) {
            if (q.region == -1 || q.region == j)
                day.push_back(SearchedItem{ResultKey{*detectMs, camera, detect, j}, RoiResultItem{*detectMs, *roundMs, ok}});
        });
    };
    auto onDayDone = [&] {
        // Rows are stored in the order they were detected, so a day is
        // usually in key order already. A key found twice keeps its last
        // row, as a map would.
        const auto byKey = [](const SearchedItem &a, const SearchedItem &b) { return a.key < b.key; };
        if (!std::is_sorted(day.begin(), day.end(), byKey))
            std::stable_sort(day.begin(), day.end(), byKey);
        for (size_t i = 0; i < day.size(); ++i) {
            if (i + 1 < day.size() && day[i + 1].key == day[i].key)
                continue;
            counter.add(day[i].key, day[i].item);
        }
        day.clear();
    };
    const WalkEnd end = walkResultRows(resultFiles, today, q, columns, onRow, onDayDone);
    if (end == WalkEnd::Unreadable)
        qWarning("statistics search ended early: a day file could not be opened");
    publishStatistics(set, counter.result());
}

void TemperatureChartData::publishStatistics(const BucketSet &set, const CycleStatistics &stats)
{
    std::lock_guard<std::mutex> lock(searchLock);
    bucketSet = set;
    statistics = stats;
}

void TemperatureChartData::buildTodayBuckets()
{
    const BucketSet set = bucketsForDay(clock().date());
    std::lock_guard<std::mutex> lock(searchLock);
    bucketSet = set;
}

void TemperatureChartData::computeStatistics()
{
    if (statisticsMode() == StatisticsSearch)
        return;
    const BucketSet set = buckets();
    CycleCounter counter(query, set);
    {
        std::lock_guard<std::mutex> lock(todayLock);
        for (auto it = todayResults.cbegin(); it != todayResults.cend(); ++it)
            counter.add(it.key(), it.value());
    }
    publishStatistics(set, counter.result());
}

BucketSet TemperatureChartData::buckets() const
{
    std::lock_guard<std::mutex> lock(searchLock);
    return bucketSet;
}

QList<QStringList> TemperatureChartData::bucketLabels() const
{
    std::lock_guard<std::mutex> lock(searchLock);
    return {bucketSet.startLabels, bucketSet.endLabels};
}

QList<QList<int>> TemperatureChartData::bucketCounts() const
{
    std::lock_guard<std::mutex> lock(searchLock);
    return {statistics.okCounts, statistics.ngCounts};
}

int TemperatureChartData::totalCount() const
{
    std::lock_guard<std::mutex> lock(searchLock);
    return statistics.total;
}

int TemperatureChartData::ngCount() const
{
    std::lock_guard<std::mutex> lock(searchLock);
    return statistics.ng;
}

double TemperatureChartData::ngRate() const
{
    std::lock_guard<std::mutex> lock(searchLock);
    return statistics.ngRate;
}

bool TemperatureChartData::exportRange(int kind, const QString &directory)
{
    if (exportRun->isRunning()) {
        qInfo("export refused: the previous one still runs");
        return false;
    }
    const QString folder = QDir(directory).filePath(exportFolderName(clock()));
    if (!QDir().mkpath(folder)) {
        const QString reason = QStringLiteral("cannot create the export folder %1").arg(folder);
        qWarning("export: %s", qUtf8Printable(reason));
        emit exportFailed(reason);
        return false;
    }
    exportFolder = QDir::cleanPath(QDir(folder).absolutePath());
    const QStringList args = exportArguments(query, kind, exportFolder,
                                             QDir::cleanPath(QDir(resultFiles.root()).absolutePath()));
    return exportRun->start(QDir::cleanPath(QFileInfo(resultFiles.exportTool()).absoluteFilePath()), args);
}

bool TemperatureChartData::exportRunning() const
{
    return exportRun->isRunning();
}
