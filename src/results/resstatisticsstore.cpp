#include "results/resstatisticsstore.h"

#include "base/atomicfile.h"
#include "results/resultconnection.h"
#include "results/resultschema.h"
#include "results/temperaturechartdata.h"

#include <QDir>
#include <QFile>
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
        LoadCounters(liveCounters);
        connection->close();
    }
    LoadDayStart();
}

ResStatisticsStore::~ResStatisticsStore() = default;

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
    const QDate today = clock().date();
    if (QDateTime::fromSecsSinceEpoch(dayStartS).date() == today)
        return false;
    // A day that could not be archived stays the current one, counters and
    // all: clearing them, or moving the day on, would let the next save
    // overwrite the ended day's counts in the file that still holds them.
    // The next check tries again.
    if (!ArchiveResDB())
        return false;
    startDayAt(today);
    // Yesterday's counts would otherwise go on in today's hours.
    clearCounters(liveCounters);
    return true;
}

bool ResStatisticsStore::ArchiveResDB()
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
        results->clearTodayRoiResults();
        results->clearTodaySeries();
    }
    day = clock().date().toString(QString::fromLatin1(ResultFiles::kDayFormat));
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
    CounterRecord &row = liveCounters.row(camera, position);
    ++(ok ? row.value1 : row.value2)[hour];
    sumCounters(liveCounters);
    SaveCounters(liveCounters);
    return true;
}

void ResStatisticsStore::LoadCounters(CounterSet &set)
{
    clearCounters(set);
    QSqlQuery query(connection->database());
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

bool ResStatisticsStore::SaveCounters(const CounterSet &set)
{
    if (!openConnection())
        return false;  // counted in memory; the next result tries again
    QSqlDatabase &db = connection->database();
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
