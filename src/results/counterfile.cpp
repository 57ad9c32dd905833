/*
 * Turns result rows into hourly counter increments and moves counters between a CounterSet and
 * table resstatistics. countedResultOf derives the hour, verdict, camera and position, and
 * countableResult screens them. addCountedResults increments a set and re-sums it. loadCounters
 * and saveCounters read and update the rows listed by counterRowsInUse, and addToStoredCounters
 * chains load, add and save on one connection.
 */
#include "results/counterfile.h"

#include "results/resultrecords.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

constexpr int kLastHour = kCounterHours - 1;

constexpr char kSelectCounters[] = "SELECT value1, value2 FROM resstatistics WHERE name = ?";
constexpr char kUpdateCounters[] = "UPDATE resstatistics SET value1 = ?, value2 = ? WHERE name = ?";

}  // namespace

QDateTime countedStamp(const RoundRecord &row)
{
    return row.roundStart.isValid() ? row.roundStart : row.detectStart;
}

CountedResult countedResultOf(const RoundRecord &row)
{
    const QDateTime stamp = countedStamp(row);
    // A row with neither time valid gets hour -1, which countableResult rejects. Any non-zero
    // result counts as OK: a stamp of 14:37 with result 1 gives hour 14, ok true.
    return CountedResult{stamp.isValid() ? stamp.time().hour() : -1, row.result != 0, row.camera, row.detect};
}

bool countableResult(const CountedResult &result)
{
    return result.hour >= 0 && result.hour <= kLastHour && result.camera >= 0 && result.camera <= kAllIndex &&
           result.position >= 0 && result.position <= kAllIndex;
}

void addCountedResults(CounterSet &set, const QList<CountedResult> &results)
{
    for (const CountedResult &result : results) {
        CounterRecord &row = set.row(result.camera, result.position);
        // Increments the OK or NG list at the result's hour. The result must already have passed
        // countableResult and the set must have been filled by clearCounters, since neither row()
        // nor the list index is range-checked here.
        ++(result.ok ? row.value1 : row.value2)[result.hour];
    }
    // The camera totals and the all-cameras rows are recomputed from the per-camera position rows
    // once every result has been added.
    sumCounters(set);
}

bool loadCounters(QSqlDatabase &db, CounterSet &set, int cameras, int positions, QString *error)
{
    // Cleared first so that rows the table lacks, and rows not in use, stay zero.
    clearCounters(set);
    QSqlQuery query(db);
    if (!query.prepare(QString::fromLatin1(kSelectCounters))) {
        *error = query.lastError().text();
        return false;
    }
    for (const auto &[camera, position] : counterRowsInUse(cameras, positions)) {
        query.addBindValue(counterRowName(camera, position));
        if (!query.exec()) {
            *error = QStringLiteral("%1 not read: %2").arg(counterRowName(camera, position), query.lastError().text());
            return false;
        }
        // No row of that name in the table: its counts stay zero.
        if (!query.next())
            continue;
        CounterRecord &row = set.row(camera, position);
        row.value1 = countersFromText(query.value(0).toString());
        row.value2 = countersFromText(query.value(1).toString());
        // Releases the result set before the next exec reuses the prepared statement.
        query.finish();
    }
    return true;
}

bool saveCounters(QSqlDatabase &db, const CounterSet &set, int cameras, int positions, QString *error)
{
    QSqlQuery query(db);
    if (!query.prepare(QString::fromLatin1(kUpdateCounters))) {
        *error = query.lastError().text();
        return false;
    }
    // Rows are only updated, never inserted, so a name the table lacks writes nothing and still
    // succeeds.
    for (const auto &[camera, position] : counterRowsInUse(cameras, positions)) {
        const CounterRecord &row = set.row(camera, position);
        query.addBindValue(counterText(row.value1));
        query.addBindValue(counterText(row.value2));
        query.addBindValue(counterRowName(camera, position));
        // Stops at the first failing row. Earlier rows are already updated inside the caller's
        // transaction.
        if (!query.exec()) {
            *error = QStringLiteral("%1 not written: %2").arg(counterRowName(camera, position), query.lastError().text());
            return false;
        }
    }
    return true;
}

bool addToStoredCounters(QSqlDatabase &db, const QList<CountedResult> &results, int cameras, int positions,
                         QString *error)
{
    // An empty list reads and writes nothing.
    if (results.isEmpty())
        return true;
    CounterSet set;
    // A failed read returns before anything is written.
    if (!loadCounters(db, set, cameras, positions, error))
        return false;
    addCountedResults(set, results);
    return saveCounters(db, set, cameras, positions, error);
}
