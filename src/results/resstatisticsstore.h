#pragma once

#include "results/counterset.h"
#include "results/resultclock.h"
#include "results/resultfiles.h"

#include <QMetaObject>
#include <QString>

class TemperatureChartData;

// The hourly result counters of the statistics day, as the statistics
// screen shows them, and the day itself: its start (08:00 of the day) in
// "restime.txt". At the first check on a new date the current file moves
// into the archive folder under the day that ended, a new one is made, and
// today's data of the result store and the counters start again from zero.
//
// The counters in the files (table resstatistics) are the result rows'
// writer's (ResultRowQueue): every row that counts is counted in the file
// that takes it, in the hour of its time stamp and in the same transaction,
// so each file's counters add up to its rows, hour by hour. This store
// reads them once, at construction, and then keeps the current day's in
// memory, counting each result as it comes, so that counting never waits
// for the disk. The result store is told the current file's day, and a row
// of a later day waiting there brings the day check about too.
//
// Interface thread only.
class ResStatisticsStore
{
public:
    // `cameras` and `positions`: those in use, whose rows are read and
    // written. `results` (may be null) has its today's data emptied at the
    // day change.
    ResStatisticsStore(int cameras, int positions, const ResultFiles &files = ResultFiles(),
                       ResultClock clock = systemResultClock(), TemperatureChartData *results = nullptr);
    // A row of a new day still waiting for the day change gets it first.
    ~ResStatisticsStore();
    ResStatisticsStore(const ResStatisticsStore &) = delete;
    ResStatisticsStore &operator=(const ResStatisticsStore &) = delete;

    // False when the current file could not be opened or given its tables
    // at construction; the owner tells the operator and restarts the panel.
    bool databaseOpened() const { return opened; }

    // The day check: on a new date, archive the file and start the day.
    // True when the day changed; false also when the archive failed (the
    // ended day stays current, nothing is cleared, the next check retries).
    bool CheckDate();
    // Counts one result of `camera` (0..7, 8 all) and `position` (0..7, 8
    // the camera's own row) in clock hour `hour` of the current day, in
    // memory. False (logged, nothing counted) for a value out of range.
    bool AddResult(int hour, bool ok, int camera, int position);
    // Counts one result row in the day and hour of `stamp` (its cycle's
    // start), in memory, as its file counts it: in the current day's
    // counters; for a later day, in those of the new day after the day
    // change (while the change fails, the current day's, as its rows go
    // into the current file then); an ended day's result only in its
    // archive file.
    bool AddResult(const QDateTime &stamp, bool ok, int camera, int position);
    // Moves the current file to "<archive>/<dayText>.db" and makes a new
    // one; false (logged, the file stays) when it cannot be moved.
    bool ArchiveResDB();

    const CounterSet &counters() const { return liveCounters; }
    // 08:00 local time of the statistics day, in seconds since the epoch.
    quint32 dayStart() const { return dayStartS; }
    const QString &dayText() const { return day; }
    QDate statisticsDay() const;

private:
    // The current file's counters into liveCounters; false when the file
    // cannot be opened or given its tables.
    bool LoadCounters();
    void LoadDayStart();
    void startDayAt(const QDate &date);
    bool changeDay(const QDate &today);
    // ArchiveResDB, the new day being `today`.
    bool archiveFor(const QDate &today);
    void countInCurrentDay(int hour, bool ok, int camera, int position);

    CounterSet liveCounters;
    ResultFiles files;
    ResultClock clock;
    TemperatureChartData *results;
    int camerasInUse;
    int positionsInUse;
    bool opened = false;
    bool archiveFailing = false;
    quint32 dayStartS = 0;
    QString day;
    QMetaObject::Connection laterDayCheck;
};

// The one instance, created by the main window after the image folders.
extern ResStatisticsStore *gpResStatisticsStore;
