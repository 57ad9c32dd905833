#include "sqlitecheck.h"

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

SqliteFileCheck runCheck(QSqlDatabase &db)
{
    // Read-only: a check must never change the file it judges.
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    if (!db.open())
        return {true, db.lastError().text()};
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA quick_check")))
        return {true, query.lastError().text()};
    QStringList answers;
    while (query.next())
        answers << query.value(0).toString();
    if (query.lastError().isValid())
        return {true, query.lastError().text()};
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
