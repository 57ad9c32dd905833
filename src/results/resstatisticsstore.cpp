#include "results/resstatisticsstore.h"

#include "base/atomicfile.h"
#include "results/resultconnection.h"
#include "results/resultschema.h"
#include "results/temperaturechartdata.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <mutex>

#include <sys/stat.h>

ResStatisticsStore *gpResStatisticsStore = nullptr;

namespace {

// A day of statistics starts at 08:00: a start before then, without
// "restime.txt", still belongs to the day before.
constexpr int kDayStartHour = 8;
constexpr int kLastHour = 23;

constexpr char kSelectCounters[] = "SELECT value1, value2 FROM resstatistics WHERE name = ?";
constexpr char kUpdateCounters[] = "UPDATE resstatistics SET value1 = ?, value2 = ? WHERE name = ?";

std::pair<quint64, quint64> fileIdentity(const QString &path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {0, 0};
    return {quint64(info.st_dev), quint64(info.st_ino)};
}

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
    clearCounters(liveCounters);
    opened = openConnection();
    if (opened) {
        LoadCounters(connection->database(), liveCounters);
        connection->close();
    }
    LoadDayStart();
    if (results) {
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

bool ResStatisticsStore::openConnection()
{
    if (!connection)
        connection = std::make_unique<ResultConnection>(files.currentDatabase(), ResultConnection::Mode::ReadWrite);
    if (connection->isOpen() && fileIdentity(files.currentDatabase()) == openedFile)
        return true;
    connection->close();
    if (!connection->open()) {
        qCritical("hourly counters: cannot open %s: %s", qUtf8Printable(files.currentDatabase()),
                  qUtf8Printable(connection->lastError()));
        return false;
    }
    if (!ensureResultSchema(connection->database())) {
        connection->close();
        return false;
    }
    openedFile = fileIdentity(files.currentDatabase());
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
    if (connection)
        connection->close();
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
    if (hour < 0 || hour > kLastHour || camera < 0 || camera > kAllIndex || position < 0 || position > kAllIndex) {
        qWarning("hourly counters: result of hour %d, camera %d, position %d is out of range, not counted", hour,
                 camera, position);
        return false;
    }
    countInCurrentDay(hour, ok, camera, position);
    return true;
}

void ResStatisticsStore::countInCurrentDay(int hour, bool ok, int camera, int position)
{
    CounterRecord &row = liveCounters.row(camera, position);
    ++(ok ? row.value1 : row.value2)[hour];
    sumCounters(liveCounters);
    // Counted in memory when the file cannot be opened; the next result
    // tries again.
    if (openConnection())
        SaveCounters(connection->database(), liveCounters);
}

bool ResStatisticsStore::AddResult(const QDateTime &stamp, bool ok, int camera, int position)
{
    if (!stamp.isValid() || camera < 0 || camera > kAllIndex || position < 0 || position > kAllIndex) {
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
    if (date < statisticsDay())
        countInEndedDay(date, stamp.time().hour(), ok, camera, position);
    else
        countInCurrentDay(stamp.time().hour(), ok, camera, position);
    return true;
}

void ResStatisticsStore::countInEndedDay(const QDate &date, int hour, bool ok, int camera, int position)
{
    const QString file = files.dayFile(date);
    QDir().mkpath(QFileInfo(file).path());
    ResultConnection ended(file, ResultConnection::Mode::ReadWrite);
    if (!ended.open() || !ensureResultSchema(ended.database())) {
        qWarning("hourly counters: a result of %s not counted in %s: %s",
                 qUtf8Printable(date.toString(QString::fromLatin1(ResultFiles::kDayFormat))), qUtf8Printable(file),
                 qUtf8Printable(ended.lastError()));
        return;
    }
    CounterSet set;
    LoadCounters(ended.database(), set);
    CounterRecord &row = set.row(camera, position);
    ++(ok ? row.value1 : row.value2)[hour];
    sumCounters(set);
    SaveCounters(ended.database(), set);
}

void ResStatisticsStore::LoadCounters(QSqlDatabase &db, CounterSet &set)
{
    clearCounters(set);
    QSqlQuery query(db);
    if (!query.prepare(QString::fromLatin1(kSelectCounters)))
        return;
    for (const auto &[camera, position] : counterRowsInUse(camerasInUse, positionsInUse)) {
        query.addBindValue(counterRowName(camera, position));
        if (!query.exec()) {
            qWarning("hourly counters: %s not read: %s", qUtf8Printable(counterRowName(camera, position)),
                     qUtf8Printable(query.lastError().text()));
            continue;
        }
        if (!query.next())
            continue;
        CounterRecord &row = set.row(camera, position);
        row.value1 = countersFromText(query.value(0).toString());
        row.value2 = countersFromText(query.value(1).toString());
        query.finish();
    }
}

bool ResStatisticsStore::SaveCounters(QSqlDatabase &db, const CounterSet &set)
{
    if (!db.transaction()) {
        qWarning("hourly counters not stored: %s", qUtf8Printable(db.lastError().text()));
        return false;
    }
    bool stored = true;
    {
        QSqlQuery query(db);
        stored = query.prepare(QString::fromLatin1(kUpdateCounters));
        for (const auto &[camera, position] : counterRowsInUse(camerasInUse, positionsInUse)) {
            if (!stored)
                break;
            const CounterRecord &row = set.row(camera, position);
            query.addBindValue(counterText(row.value1));
            query.addBindValue(counterText(row.value2));
            query.addBindValue(counterRowName(camera, position));
            stored = query.exec();
        }
        if (!stored)
            qWarning("hourly counters not stored: %s", qUtf8Printable(query.lastError().text()));
    }
    if (stored && db.commit())
        return true;
    db.rollback();
    return false;
}
