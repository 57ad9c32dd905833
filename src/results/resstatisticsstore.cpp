#include "results/resstatisticsstore.h"

#include "base/atomicfile.h"
#include "results/counterfile.h"
#include "results/resultconnection.h"
#include "results/resultschema.h"
#include "results/temperaturechartdata.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>

#include <mutex>

ResStatisticsStore *gpResStatisticsStore = nullptr;

namespace {

// A day of statistics starts at 08:00: a start before then, without
// "restime.txt", still belongs to the day before.
constexpr int kDayStartHour = 8;

QDateTime eightOClock(const QDate &date)
{
    return QDateTime(date, QTime(kDayStartHour, 0));
}

}  // namespace

ResStatisticsStore::ResStatisticsStore(int cameras, int positions, const ResultFiles &files, ResultClock clock,
                                       TemperatureChartData *results)
    : files(files)
    , clock(clock ? std::move(clock) : systemResultClock())
    , results(results)
    , camerasInUse(cameras)
    , positionsInUse(positions)
{
    opened = LoadCounters();
    LoadDayStart();
    if (results) {
        results->setCounterRows(camerasInUse, positionsInUse);
        results->setFileDay(statisticsDay());
        // The day check at the next cycle start may be a long way off.
        laterDayCheck = QObject::connect(results, &TemperatureChartData::laterDayWaiting, results,
                                         [this] { CheckDate(); });
    }
}

ResStatisticsStore::~ResStatisticsStore()
{
    QObject::disconnect(laterDayCheck);
    if (results && results->holdsLaterDay())
        CheckDate();
}

QDate ResStatisticsStore::statisticsDay() const
{
    return QDateTime::fromSecsSinceEpoch(dayStartS).date();
}

bool ResStatisticsStore::LoadCounters()
{
    clearCounters(liveCounters);
    ResultConnection connection(files.currentDatabase(), ResultConnection::Mode::ReadWrite);
    if (!connection.open()) {
        qCritical("hourly counters: cannot open %s: %s", qUtf8Printable(files.currentDatabase()),
                  qUtf8Printable(connection.lastError()));
        return false;
    }
    if (!ensureResultSchema(connection.database()))
        return false;
    QSqlDatabase db = connection.database();
    QString error;
    // Counts that cannot be read start from zero on the screen only: the
    // file's are the writer's, which reads them for itself.
    if (!loadCounters(db, liveCounters, camerasInUse, positionsInUse, &error))
        qWarning("hourly counters of %s not read: %s", qUtf8Printable(files.currentDatabase()), qUtf8Printable(error));
    return true;
}

void ResStatisticsStore::LoadDayStart()
{
    QFile file(files.dayStartFile());
    if (file.open(QIODevice::ReadOnly)) {
        bool number = false;
        const quint32 stored = QString::fromLatin1(file.readAll()).trimmed().toUInt(&number);
        if (number) {
            dayStartS = stored;
            day = QDateTime::fromSecsSinceEpoch(dayStartS).date().toString(QString::fromLatin1(ResultFiles::kDayFormat));
            return;
        }
        // Read as 0 it would archive today's rows as 1970-01-01.
        qWarning("%s holds no day start; the day starts again from the clock", qUtf8Printable(file.fileName()));
    }
    const QDateTime now = clock();
    startDayAt(now.time().hour() < kDayStartHour ? now.date().addDays(-1) : now.date());
    day = QDateTime::fromSecsSinceEpoch(dayStartS).date().toString(QString::fromLatin1(ResultFiles::kDayFormat));
}

void ResStatisticsStore::startDayAt(const QDate &date)
{
    dayStartS = quint32(eightOClock(date).toSecsSinceEpoch());
    // Kept in memory when it cannot be written; the next start decides again.
    writeFileAtomically(files.dayStartFile(), QByteArray::number(dayStartS));
}

bool ResStatisticsStore::CheckDate()
{
    return changeDay(clock().date());
}

bool ResStatisticsStore::changeDay(const QDate &today)
{
    if (statisticsDay() == today)
        return false;
    // A day that could not be archived stays the current one, counters and
    // all: clearing them, or moving the day on, would let the next save
    // overwrite the ended day's counts in the file that still holds them.
    // The next check tries again; the new day's rows go into the file
    // meanwhile rather than wait in memory.
    if (!archiveFor(today)) {
        if (results)
            results->keepLaterDaysInCurrentFile();
        return false;
    }
    startDayAt(today);
    // Yesterday's counts would otherwise go on in today's hours.
    clearCounters(liveCounters);
    return true;
}

bool ResStatisticsStore::ArchiveResDB()
{
    return archiveFor(clock().date());
}

bool ResStatisticsStore::archiveFor(const QDate &today)
{
    // Rows the result store still holds belong to the day that ends, and
    // none is written while the file moves.
    std::unique_lock<std::mutex> writesHeld;
    if (results)
        writesHeld = results->holdWrites();
    const QString folder = QDir::cleanPath(QDir(files.archiveFolder()).absolutePath());
    const QString target = QStringLiteral("%1/%2.db").arg(folder, day);
    qInfo("%s", qUtf8Printable(target));
    QDir().mkpath(folder);
    if (!QFile::rename(files.currentDatabase(), target)) {
        // Retried at every check (every cycle start): logged once per run
        // of failures.
        if (!archiveFailing)
            qWarning("fail rename %s to %s; the day is archived at a later check",
                     qUtf8Printable(files.currentDatabase()), qUtf8Printable(target));
        archiveFailing = true;
        return false;
    }
    archiveFailing = false;
    qInfo("rename %s.db success", qUtf8Printable(day));
    CreateResDB(files);
    if (results) {
        results->dropDaysBefore(today);
        // Still under the hold: the rows that waited for the new day go
        // into the new file, and those of the ended day after it into the
        // archive.
        results->setFileDay(today);
    }
    day = today.toString(QString::fromLatin1(ResultFiles::kDayFormat));
    return true;
}

bool ResStatisticsStore::AddResult(int hour, bool ok, int camera, int position)
{
    CheckDate();
    if (!countableResult(CountedResult{hour, ok, camera, position})) {
        qWarning("hourly counters: result of hour %d, camera %d, position %d is out of range, not counted", hour,
                 camera, position);
        return false;
    }
    countInCurrentDay(hour, ok, camera, position);
    return true;
}

void ResStatisticsStore::countInCurrentDay(int hour, bool ok, int camera, int position)
{
    addCountedResults(liveCounters, {CountedResult{hour, ok, camera, position}});
}

bool ResStatisticsStore::AddResult(const QDateTime &stamp, bool ok, int camera, int position)
{
    if (!stamp.isValid() || !countableResult(CountedResult{stamp.time().hour(), ok, camera, position})) {
        qWarning("hourly counters: result of camera %d, position %d at \"%s\" has no time stamp or is out of "
                 "range, not counted",
                 camera, position, qUtf8Printable(stamp.toString(Qt::ISODateWithMs)));
        return false;
    }
    const QDate date = stamp.date();
    // A row of a new day moves the day on before it is counted, whether or
    // not the clock's check has come yet.
    if (date > statisticsDay())
        changeDay(qMax(date, clock().date()));
    else
        CheckDate();
    // An ended day's result is counted in its archive file only, by the
    // writer of its row.
    if (date >= statisticsDay())
        countInCurrentDay(stamp.time().hour(), ok, camera, position);
    return true;
}
