#include "control/operationlog.h"

#include "base/answerwatch.h"
#include "base/atomicfile.h"
#include "base/storagefaults.h"
#include "base/damagedfile.h"
#include "base/operatornotices.h"
#include "params/sqlitecheck.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

namespace {

constexpr char kCreateTable[] =
    "CREATE TABLE IF NOT EXISTS RECORD(recordtime     VARCHAR(255),recordpassword VARCHAR(255),remarks        "
    "VARCHAR(1024))";
constexpr char kInsertRow[] = "INSERT INTO RECORD(recordtime, recordpassword, remarks) VALUES(?, ?, ?)";
constexpr char kFirstRowTime[] = "00.00.00";
constexpr char kFirstRowUser[] = "auto";
// The row every new file starts with, so that a day's file is never empty.
const char *const kFirstRowText = "自动条目,生成新的数据库";
constexpr char kCreateConnection[] = "dbRecordCreate";
constexpr char kProbeColumns[] = "SELECT recordtime, recordpassword, remarks FROM RECORD LIMIT 1";
// SQLite's result codes for a damaged file: SQLITE_CORRUPT, SQLITE_NOTADB.
const QStringList kDamagedCodes{QStringLiteral("11"), QStringLiteral("26")};
// An insert that has not come back by then is told as a disk that does not answer.
constexpr std::chrono::milliseconds kAnswerBoundMs{2000};
// Rows kept while the disk takes none; beyond, the oldest are dropped (logged).
constexpr int kMaxWaitingRows = 100000;

QSqlDatabase recordConnection()
{
    const QString name = QString::fromLatin1(OperationLog::kConnection);
    if (QSqlDatabase::contains(name))
        return QSqlDatabase::database(name, false);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(QString::fromLatin1(OperationLog::kDatabaseFile));
    return db;
}

bool insertRow(QSqlDatabase &db, const QString &timeOfDay, const QString &user, const QString &text,
               QString *nativeError = nullptr)
{
    QSqlQuery query(db);
    query.prepare(QString::fromLatin1(kInsertRow));
    query.addBindValue(timeOfDay);
    query.addBindValue(user);
    query.addBindValue(text);
    if (query.exec())
        return true;
    qWarning("operation log: row \"%s\" not stored: %s", qUtf8Printable(text),
             qUtf8Printable(query.lastError().text()));
    if (nativeError)
        *nativeError = query.lastError().nativeErrorCode();
    return false;
}

}  // namespace

OperationLog::OperationLog()
    : watch(std::make_unique<AnswerWatch>(kAnswerBoundMs))
{
}

OperationLog::~OperationLog()
{
    if (!waitingRows.isEmpty() && !retry())
        qCritical("operation log: %d rows could not be written to %s before the end and are lost",
                  int(waitingRows.size()), kDatabaseFile);
    close();
    QSqlDatabase::removeDatabase(QString::fromLatin1(kConnection));
}

bool OperationLog::createDatabase()
{
    bool created = false;
    {
        // A connection of its own, so that the log's connection keeps
        // naming the file it had open.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QString::fromLatin1(kCreateConnection));
        db.setDatabaseName(QString::fromLatin1(kDatabaseFile));
        if (db.open()) {
            QSqlQuery query(db);
            created = query.exec(QString::fromLatin1(kCreateTable))
                      && insertRow(db, QString::fromLatin1(kFirstRowTime), QString::fromLatin1(kFirstRowUser),
                                   QString::fromUtf8(kFirstRowText));
            if (!created)
                qWarning("operation log: %s not created: %s", kDatabaseFile, qUtf8Printable(query.lastError().text()));
            db.close();
        } else {
            qWarning("operation log: cannot create %s: %s", kDatabaseFile, qUtf8Printable(db.lastError().text()));
        }
    }
    QSqlDatabase::removeDatabase(QString::fromLatin1(kCreateConnection));
    return created;
}

bool OperationLog::open()
{
    QSqlDatabase db = recordConnection();
    if (db.isOpen())
        return true;
    const QString file = QString::fromLatin1(kDatabaseFile);
    if (!QFile::exists(file)) {
        createDatabase();
    } else if (QFileInfo(file).size() == 0) {
        // Cut before its first page was written: nothing to keep aside, but
        // without the table every line would be refused.
        qCritical("operation log: %s is empty (0 bytes); a new one is begun", kDatabaseFile);
        if (createDatabase())
            OperatorNotices::post(QCoreApplication::translate("OperationLog", "操作记录文件 %1 为空（0 字节），已新建记录文件")
                                      .arg(file));
    } else {
        bool tableMissing = false;
        if (!setAsideWhenDamaged(checkFile(&tableMissing)) && tableMissing) {
            qWarning("operation log: %s has no table RECORD; it is made", kDatabaseFile);
            createDatabase();
        }
    }
    if (db.open())
        return true;
    qWarning("operation log: cannot open %s: %s", kDatabaseFile, qUtf8Printable(db.lastError().text()));
    return false;
}

QString OperationLog::checkFile(bool *tableMissing)
{
    const SqliteFileCheck check = checkSqliteFile(QString::fromLatin1(kDatabaseFile));
    if (check.damaged)
        return check.problem;
    QString problem;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QString::fromLatin1(kCreateConnection));
        db.setDatabaseName(QString::fromLatin1(kDatabaseFile));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        QSqlQuery probe(db);
        // A file without the table is made whole by createDatabase; one whose
        // table has other columns can take no line.
        if (db.open() && !probe.exec(QString::fromLatin1(kProbeColumns))) {
            const QString error = probe.lastError().text();
            if (error.contains(QLatin1String("no such column")))
                problem = error;
            else if (error.contains(QLatin1String("no such table")))
                *tableMissing = true;
        }
        probe = QSqlQuery();
        db.close();
    }
    QSqlDatabase::removeDatabase(QString::fromLatin1(kCreateConnection));
    return problem;
}

bool OperationLog::setAsideWhenDamaged(const QString &problem)
{
    if (problem.isEmpty())
        return false;
    close();
    qCritical("operation log: %s is damaged (%s); a new one is begun", kDatabaseFile, qUtf8Printable(problem));
    const QString aside = moveDamagedFileAside(QString::fromLatin1(kDatabaseFile));
    if (aside.isEmpty())
        return false;
    createDatabase();
    OperatorNotices::post(QCoreApplication::translate("OperationLog", "操作记录文件 %1 已损坏，已另存为 %2，已新建记录文件")
                              .arg(QLatin1String(kDatabaseFile), aside));
    return true;
}

bool OperationLog::isOpen() const
{
    return QSqlDatabase::contains(QString::fromLatin1(kConnection))
           && QSqlDatabase::database(QString::fromLatin1(kConnection), false).isOpen();
}

void OperationLog::close()
{
    if (QSqlDatabase::contains(QString::fromLatin1(kConnection)))
        QSqlDatabase::database(QString::fromLatin1(kConnection), false).close();
}

bool OperationLog::append(const QString &timeOfDay, const QString &user, const QString &text)
{
    if (waitingRows.size() >= kMaxWaitingRows) {
        qCritical("operation log: %d rows wait for %s; the oldest, \"%s\", is dropped", int(waitingRows.size()),
                  kDatabaseFile, qUtf8Printable(waitingRows.first().text));
        waitingRows.removeFirst();
    }
    waitingRows.append(Row{timeOfDay, user, text});
    return retry();
}

bool OperationLog::retry()
{
    const QString file = QString::fromLatin1(kDatabaseFile);
    while (!waitingRows.isEmpty()) {
        watch->begin(file);
        const bool stored = store(waitingRows.first());
        watch->end();
        if (!stored) {
            const StorageFault fault = classifyWriteFailure(file);
            StorageFaults::failed(file, fault, QStringLiteral("%1 rows wait").arg(waitingRows.size()));
            // A connection opened on a read-only disk stays read-only: the
            // next try opens it anew.
            if (fault == StorageFault::ReadOnly)
                close();
            return false;
        }
        waitingRows.removeFirst();
    }
    StorageFaults::recovered(file);
    return true;
}

bool OperationLog::store(const Row &row)
{
    if (!open())
        return false;
    QSqlDatabase db = recordConnection();
    QString error;
    if (insertRow(db, row.timeOfDay, row.user, row.text, &error))
        return true;
    // Damage found while running: the file goes aside and the line goes
    // into the new one, so no alarm line is lost to it.
    if (!kDamagedCodes.contains(error) || !setAsideWhenDamaged(QStringLiteral("SQLite error %1").arg(error))
        || !open())
        return false;
    return insertRow(db, row.timeOfDay, row.user, row.text);
}

void OperationLog::loadDate(const QDate &today)
{
    QFile file(QString::fromLatin1(kDateFile));
    if (file.open(QIODevice::ReadOnly)) {
        const QString word = QString::fromUtf8(file.readAll()).simplified().section(QLatin1Char(' '), 0, 0);
        // The day names the archive file, so only a real date is taken.
        if (QDate::fromString(word, QString::fromLatin1(kDateFormat)).isValid()) {
            openedOn = word;
            return;
        }
        qWarning("operation log: %s holds no date (\"%s\"); today is used", kDateFile, qUtf8Printable(word));
    }
    openedOn = today.toString(QString::fromLatin1(kDateFormat));
    writeDateFile(openedOn);
}

bool OperationLog::checkDate(const QDate &today)
{
    const QString day = today.toString(QString::fromLatin1(kDateFormat));
    if (day == openedOn)
        return false;
    close();
    const QString archive = QStringLiteral("%1/%2.db").arg(QDir(QString::fromLatin1(kArchiveFolder)).absolutePath(), openedOn);
    // When the archive exists already (the clock went back) the entries stay
    // in the open file, which gets one more first row.
    if (!QFile::rename(QString::fromLatin1(kDatabaseFile), archive))
        qWarning("operation log: %s could not become %s; logging goes on in it", kDatabaseFile, qUtf8Printable(archive));
    createDatabase();
    openedOn = day;
    writeDateFile(day);
    return true;
}

bool OperationLog::writeDateFile(const QString &date)
{
    return writeFileAtomically(QString::fromLatin1(kDateFile), date.toUtf8());
}
