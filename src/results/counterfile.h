#pragma once

#include "results/counterset.h"

#include <QDateTime>
#include <QList>
#include <QString>

class QSqlDatabase;
struct RoundRecord;

// One result for the hourly counters: the clock hour it counts in, the
// camera's verdict, the camera and the position (8: all).
struct CountedResult {
    int hour = 0;
    bool ok = true;
    int camera = 0;
    int position = 0;
};

// The time a row counts at: its cycle's start (its detection's when no
// cycle had begun), the time that decides its file.
QDateTime countedStamp(const RoundRecord &row);
// What a row counts: its verdict in the hour of its countedStamp.
CountedResult countedResultOf(const RoundRecord &row);
// The hour is 0..23, the camera and the position 0..8.
bool countableResult(const CountedResult &result);
// The results into `set`, its sums made again.
void addCountedResults(CounterSet &set, const QList<CountedResult> &results);

// The counter rows in use (counterRowsInUse) of table resstatistics. A row
// the table lacks stays zero; false (the reason in `error`) when a read
// fails, so that nothing is written back over counts that were not read.
bool loadCounters(QSqlDatabase &db, CounterSet &set, int cameras, int positions, QString *error);
// Writes the counter rows in use, in their order, inside the caller's
// transaction.
bool saveCounters(QSqlDatabase &db, const CounterSet &set, int cameras, int positions, QString *error);
// Inside the caller's transaction, the one that writes the rows counted: the
// file's counters read, the results added and the rows written back, so a
// file's counts and its rows are stored, or not, together.
bool addToStoredCounters(QSqlDatabase &db, const QList<CountedResult> &results, int cameras, int positions,
                         QString *error);
