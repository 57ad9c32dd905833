#pragma once

#include "results/counterset.h"
#include "results/resultclock.h"
#include "results/resultfiles.h"

#include <QString>

#include <memory>
#include <utility>

class ResultConnection;
class TemperatureChartData;

// The hourly result counters of the statistics day, kept in table
// resstatistics of the current result file, and the day itself: its start
// (08:00 of the day) in "restime.txt". At the first check on a new date the
// current file moves into the archive folder under the day that ended, a
// new one is made, and today's data of the result store and the counters
// start again from zero.
//
// Interface thread only. The connection stays open between results and is
// closed for the move.
class ResStatisticsStore
{
public:
    // `cameras` and `positions`: those in use, whose rows are read and
    // written. `results` (may be null) has its today's data emptied at the
    // day change.
    ResStatisticsStore(int cameras, int positions, const ResultFiles &files = ResultFiles(),
                       ResultClock clock = systemResultClock(), TemperatureChartData *results = nullptr);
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
    // the camera's own row) in clock hour `hour` and stores the counters.
    // False (logged, nothing counted) for a value out of range.
    bool AddResult(int hour, bool ok, int camera, int position);
    // Moves the current file to "<archive>/<dayText>.db" and makes a new
    // one; false (logged, the file stays) when it cannot be moved.
    bool ArchiveResDB();

    const CounterSet &counters() const { return liveCounters; }
    // 08:00 local time of the statistics day, in seconds since the epoch.
    quint32 dayStart() const { return dayStartS; }
    const QString &dayText() const { return day; }

private:
    bool openConnection();
    void LoadDayStart();
    void startDayAt(const QDate &date);
    void LoadCounters(CounterSet &set);
    bool SaveCounters(const CounterSet &set);

    CounterSet liveCounters;
    ResultFiles files;
    ResultClock clock;
    TemperatureChartData *results;
    int camerasInUse;
    int positionsInUse;
    std::unique_ptr<ResultConnection> connection;
    // The file the open connection writes to (device and inode): a damaged
    // file set aside while running is renamed, and the counters must follow
    // to the new one.
    std::pair<quint64, quint64> openedFile{0, 0};
    bool opened = false;
    bool archiveFailing = false;
    quint32 dayStartS = 0;
    QString day;
};

// The one instance, created by the main window after the image folders.
extern ResStatisticsStore *gpResStatisticsStore;
