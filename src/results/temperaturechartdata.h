#pragma once

#include "results/resultclock.h"
#include "results/resultfiles.h"
#include "results/resultrecords.h"
#include "results/resultrows.h"
#include "results/resultstatistics.h"

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <memory>
#include <mutex>

class dataThread;
class ExportRun;
class ResultRowQueue;

// The result store. Every camera detection of every mould cycle becomes one
// row of table res_report in the day's result file; today's temperature
// series and per-ROI results are kept in memory for the chart and the
// production statistics; searches over any range run on the search thread,
// and an export runs the export tool.
//
// Threads: any thread appends a row; today's data takes it at once and the
// row writer's thread writes it (see ResultRowQueue), which also loads
// today's rows at start-up. The modes, the query and the timers belong to
// the interface thread. The writer and the search thread read and write the
// files on connections of their own. Today's maps and the search results
// are guarded, so the screens read copies at any time.
class TemperatureChartData : public QObject
{
    Q_OBJECT
public:
    enum ChartMode { ChartLive = 0, ChartPaused = 1, ChartSearch = 2 };
    enum StatisticsMode { StatisticsToday = 0, StatisticsSearch = 1 };

    // The process-wide store on the working folder, created on first use.
    static TemperatureChartData *GetInstance();
    // The program's end: the process-wide store writes its queued rows and
    // its threads end; a later GetInstance would make a new one.
    static void endInstance();

    explicit TemperatureChartData(const ResultFiles &files = ResultFiles(), ResultClock clock = systemResultClock(),
                                  QObject *parent = nullptr);
    // Writes the rows still queued (what cannot be is logged), then waits
    // for the start-up load and a running search.
    ~TemperatureChartData() override;

    // Sets today's range and buckets; the writer makes sure today's file
    // has its tables and loads today's rows. Rows are queued until the load
    // is done, and written then. When the file cannot be opened, nothing is
    // loaded and rows stay queued; each later row tries again.
    void openDatabase();
    // Today's rows have been loaded and the writer takes new ones.
    bool isReady() const;

    // One camera's detection, a complete row. Today's series (its
    // temperature ROIs) and per-ROI results take it at once, unless its day
    // has ended; the row is queued for the writer, which writes it once
    // today's rows are loaded, into the file of its day (ResultRowQueue).
    // A write that fails is logged and the rows stay queued for the next
    // one. A row that counts is counted in the hourly counters of its file
    // as it is written. Any thread.
    void appendRow(const RoundRecord &row, HourlyCount counting = HourlyCount::Skip);
    // Only today's series and per-ROI results take the row (nothing is
    // written). Any thread.
    void updateRealtimeSeries(const RoundRecord &row);
    // Waits until the writer has tried every row appended so far; true when
    // all are written. At exit, so that no row is left in memory.
    bool flushPendingRows();
    int pendingRowCount() const;
    // Flushes and keeps the writer off the current file while the hold
    // lives, so the file can be moved.
    std::unique_lock<std::mutex> holdWrites();

    // Marks the first row written after every `minutes` as a regular
    // recording; 0: every row is one (no timer); less than 0: no timer
    // (only the first row after start-up is one).
    void setRegularInterval(int minutes);
    int regularInterval() const { return intervalMinutes; }
    bool regularTimerActive() const { return regularTimer.isActive(); }
    int regularTimerMs() const { return regularTimer.interval(); }
    // The timer's period has passed: the next row written is a regular
    // recording.
    void regularIntervalElapsed();

    static QString roiDetailToJson(const QList<RoiDetailRow> &details);
    static QString roiResultToJson(const QList<int> &results);

    // Today's data, as copies.
    SeriesMap todaySeries() const;
    SeriesMap newPoints() const;  // added since the live plot last took them
    RoiResultMap todayRoiResults() const;
    void clearNewPoints();
    // The new points, emptied in the same step, so none slips between a
    // copy and a clear.
    SeriesMap takeNewPoints();
    void clearTodayRoiResults();
    void clearTodaySeries();
    // Today's data of the days before `day` goes: at the day change, rows
    // of the new day that came before it stay.
    void dropDaysBefore(const QDate &day);

    // The day whose rows the current file holds, set by the day's owner
    // (ResStatisticsStore) at start and at every day change; see
    // ResultRowQueue for where rows of other days go. Any thread.
    void setFileDay(const QDate &day);
    QDate fileDay() const;
    void keepLaterDaysInCurrentFile();
    bool holdsLaterDay() const;
    // The cameras and positions whose counter rows the writer keeps, set by
    // the counters' owner. Any thread.
    void setCounterRows(int cameras, int positions);

    int chartMode() const { return chartModeValue.load(); }
    void setChartMode(int mode) { chartModeValue.store(mode); }
    int statisticsMode() const { return statisticsModeValue.load(); }
    void setStatisticsMode(int mode) { statisticsModeValue.store(mode); }
    const ResultQuery &currentQuery() const { return query; }
    void setQuery(const ResultQuery &q) { query = q; }

    // Starts a search of the current query on the search thread (the modes
    // say which). False, and nothing changes, while a search still runs
    // (until its last finished signal).
    bool startSearch();
    bool searchRunning() const;
    dataThread *searchThread() const { return searchWorker; }
    // Today's series in live mode, the searched ones in search mode.
    SeriesMap currentSeries() const;
    SeriesMap searchSeries() const;

    // Buckets of today.
    void buildTodayBuckets();
    // Counts today's cycles for the current query (statistics mode 0). In
    // search mode the counts are those of the last search, which made them
    // as it read.
    void computeStatistics();
    BucketSet buckets() const;
    QList<QStringList> bucketLabels() const;
    QList<QList<int>> bucketCounts() const;  // OK counts, then NG counts
    int totalCount() const;
    int ngCount() const;
    double ngRate() const;

    // Exports the current query's range (and camera and position) with the
    // export tool into a new folder under `directory`; kind 1 all rows,
    // kind 2 only regular recordings. False when one is running (nothing
    // starts) or it could not start (exportFailed has been emitted).
    bool exportRange(int kind, const QString &directory);
    bool exportRunning() const;

    // The search thread's part.
    struct SearchJob {
        int chartMode = ChartLive;
        int statisticsMode = StatisticsToday;
        ResultQuery query;
        QDate today;  // whose rows are in the current file
    };
    SearchJob searchJob() const { return job; }
    void endSearch() { searching.store(false); }
    void searchTemperatures(const ResultQuery &q, const QDate &today);
    // Reads the per-ROI results of the range and counts them into the
    // buckets of the range, a day file at a time.
    void searchResults(const ResultQuery &q, const QDate &today);

signals:
    // A row of a later day than the current file's waits for the day change
    // (from the writer's thread).
    void laterDayWaiting();
    // The export ended with everything written: how many rows and into
    // which file.
    void exportFinish(int rows, const QString &file);
    void exportFailed(const QString &reason);

private:
    // The writer's preparation: today's file opened, with its tables, and
    // today's rows loaded.
    bool openAndLoad();
    void loadToday(const QDate &today);
    void publishStatistics(const BucketSet &set, const CycleStatistics &stats);

    ResultFiles resultFiles;
    ResultClock clock;

    dataThread *searchWorker = nullptr;
    ExportRun *exportRun = nullptr;
    QString exportFolder;  // of the export running or run last
    // Set by openDatabase before the writer starts; the writer's from then on.
    QDate loadDay;
    bool openFailing = false;
    std::atomic<bool> ready{false};
    std::unique_ptr<ResultRowQueue> rows;

    // Interface thread only.
    QTimer regularTimer;
    int intervalMinutes = 30;
    ResultQuery query;
    SearchJob job;  // set before the search thread starts
    std::atomic<bool> searching{false};
    std::atomic<int> chartModeValue{ChartLive};
    std::atomic<int> statisticsModeValue{StatisticsToday};

    // Today's maps: the start-up load and the live rows both write them in
    // place, so readers get deep copies (a shared copy would be read while
    // the map's data is changed). std::mutex: ThreadSanitizer follows it.
    mutable std::mutex todayLock;
    SeriesMap todaySeriesMap;
    SeriesMap newPointsMap;
    RoiResultMap todayResults;

    // What the last search or count found. Each is replaced whole, never
    // changed in place, so readers may share it.
    mutable std::mutex searchLock;
    std::shared_ptr<const SeriesMap> searchSeriesMap = std::make_shared<const SeriesMap>();
    BucketSet bucketSet;
    CycleStatistics statistics;
};
