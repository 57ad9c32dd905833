#include "params/sqlitecheck.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include <atomic>

namespace {

QString uniqueConnectionName()
{
    static std::atomic<quint64> counter{0};
    return QStringLiteral("sqlite-check-%1").arg(++counter);
}

// SQLite's result codes for a file that is damaged or no database
// (SQLITE_CORRUPT, SQLITE_NOTADB); any other failure says nothing of the file.
SqliteFileCheck verdictOf(const QSqlError &error)
{
    const QString code = error.nativeErrorCode();
    const bool damaged = code == QLatin1String("11") || code == QLatin1String("26");
    return {damaged, error.text()};
}

SqliteFileCheck runCheck(QSqlDatabase &db)
{
    // Read-only: a check must never change the file it judges.
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    if (!db.open())
        return verdictOf(db.lastError());
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA quick_check")))
        return verdictOf(query.lastError());
    QStringList answers;
    while (query.next())
        answers << query.value(0).toString();
    if (query.lastError().isValid())
        return verdictOf(query.lastError());
    if (answers != QStringList{QStringLiteral("ok")})
        return {true, answers.join(QStringLiteral("; ")).left(500)};
    return {};
}

}  // namespace

SqliteFileCheck checkSqliteFile(const QString &path)
{
    if (!QFileInfo::exists(path))
        return {};
    const QString name = uniqueConnectionName();
    SqliteFileCheck result;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        result = runCheck(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return result;
}
