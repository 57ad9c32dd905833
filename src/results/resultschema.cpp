#include "results/resultschema.h"

#include "results/counterset.h"
#include "results/resultconnection.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

// Only the description column lacks NOT NULL.
const char kResReportSchema[] =
    "CREATE TABLE IF NOT EXISTS res_report(idx                INTEGER PRIMARY KEY,roundstart         VARCHAR(32) NOT "
    "NULL,detectstart        VARCHAR(32) NOT NULL,idx_camera         INT NOT NULL,idx_detect         INT NOT "
    "NULL,roi_detail         TEXT NOT NULL,roi_result         TEXT NOT NULL,result             tinyint NOT "
    "NULL,description        TEXT)";

namespace {

constexpr char kCounterSchema[] =
    "CREATE TABLE IF NOT EXISTS resstatistics(name VARCHAR(16) NOT NULL, value1 TEXT NOT NULL, value2 TEXT NOT NULL)";
// Older files may have the table without a unique name, so a row is added
// only when its name is not there.
constexpr char kAddCounterRow[] =
    "INSERT INTO resstatistics(name, value1, value2) SELECT ?, ?, ? WHERE NOT EXISTS "
    "(SELECT 1 FROM resstatistics WHERE name = ?)";
// Raised when the layout changes; a file at this version needs nothing.
constexpr int kSchemaVersion = 1;

bool run(QSqlQuery &query, const QString &statement)
{
    if (query.exec(statement))
        return true;
    // Only the first 60 characters of the statement are logged, enough to tell which one failed.
    qCritical("result file: \"%s\" failed: %s", qUtf8Printable(statement.left(60)),
              qUtf8Printable(query.lastError().text()));
    return false;
}

bool addCounterRows(QSqlQuery &query)
{
    if (!query.prepare(QString::fromLatin1(kAddCounterRow)))
        return false;
    // Both values of every counter row start as the text counterText makes of an empty list.
    const QString zeros = counterText(QList<int>());
    // Both indexes run from 0 to kAllIndex inclusive, so (kAllIndex + 1) squared rows are tried,
    // each with its own exec of the one prepared statement.
    for (int c = 0; c <= kAllIndex; ++c) {
        for (int p = 0; p <= kAllIndex; ++p) {
            const QString name = counterRowName(c, p);
            query.addBindValue(name);
            query.addBindValue(zeros);
            query.addBindValue(zeros);
            // The name is bound twice: once as the inserted value and once for the NOT EXISTS
            // check. A file that already has some rows therefore gets only the missing ones.
            query.addBindValue(name);
            if (!query.exec()) {
                qCritical("result file: counter row %s not added: %s", qUtf8Printable(name),
                          qUtf8Printable(query.lastError().text()));
                return false;
            }
        }
    }
    return true;
}

}  // namespace

bool ensureResultSchema(QSqlDatabase &db)
{
    QSqlQuery query(db);
    if (query.exec(QStringLiteral("PRAGMA user_version")) && query.next() && query.value(0).toInt() >= kSchemaVersion)
        return true;
    query.finish();

    // BEGIN IMMEDIATE: two openers completing the same new file one after
    // the other, never interleaved.
    if (!run(query, QStringLiteral("BEGIN IMMEDIATE")))
        return false;
    // && stops at the first failure. The version is stamped only after both tables and all counter
    // rows exist.
    const bool made = run(query, QString::fromLatin1(kResReportSchema))
                      && run(query, QString::fromLatin1(kCounterSchema)) && addCounterRows(query)
                      && run(query, QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion));
    query.finish();
    if (made && run(query, QStringLiteral("COMMIT")))
        return true;
    // This also runs when COMMIT itself failed; its own result is not checked.
    query.exec(QStringLiteral("ROLLBACK"));
    qCritical("result file %s: tables not made", qUtf8Printable(db.databaseName()));
    return false;
}

bool CreateResDB(const ResultFiles &files)
{
    ResultConnection connection(files.currentDatabase(), ResultConnection::Mode::ReadWrite);
    if (!connection.open()) {
        qCritical("cannot open %s: %s", qUtf8Printable(connection.file()), qUtf8Printable(connection.lastError()));
        return false;
    }
    return ensureResultSchema(connection.database());
}
