/*
 * Wraps one shared QSqlQuery for name/value tables: each call prepares a statement holding the
 * checked table name, binds the values and logs any failure, and value and readAll finish the
 * query once they have read. ScopedTransaction runs BEGIN IMMEDIATE, COMMIT and ROLLBACK on that
 * same query, so table calls made while it lives fall inside the transaction.
 */
#include "params/namevaluetable.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QVariant>

namespace {

bool isPlainTableName(const QString &table)
{
    // "cam1" and "sysparam" match; "1cam", "a b" and "t;drop" do not, so a matching name can be
    // put into statements with arg.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return plain.match(table).hasMatch();
}

}  // namespace

NameValueTable::NameValueTable(QSqlQuery &query, const QString &table)
    : query(query), table(table), valid(isPlainTableName(table))
{
    if (!valid)
        qCritical("\"%s\" is not a table name", qUtf8Printable(table));
}

bool NameValueTable::run(const QString &statement, const QVariantList &values)
{
    // An invalid table fails every call before the query is touched.
    if (!valid)
        return false;
    // A failed prepare leaves the old statement behind; binding to it would
    // report a misleading "Parameter count mismatch", so stop here.
    if (!query.prepare(statement)) {
        qCritical("%s: %s", qUtf8Printable(table), qUtf8Printable(query.lastError().text()));
        return false;
    }
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (query.exec())
        return true;
    qCritical("%s: %s", qUtf8Printable(table), qUtf8Printable(query.lastError().text()));
    return false;
}

std::optional<QString> NameValueTable::value(const QString &name, bool *failed)
{
    const bool answered = run(QStringLiteral("select value from %1 where name=?").arg(table), {name});
    // failed reports only a prepare or exec error; a missing row gives nothing with failed false.
    if (failed)
        *failed = !answered;
    std::optional<QString> found;
    if (answered && query.next())
        found = query.value(0).toString();
    // Release the statement: an unfinished select keeps the database
    // read-locked and blocks every other writer.
    query.finish();
    return found;
}

bool NameValueTable::readAll(QHash<QString, QString> *rows)
{
    if (!run(QStringLiteral("select name, value from %1").arg(table), {}))
        return false;
    while (query.next()) {
        const QString name = query.value(0).toString();
        // A name already in rows, from the caller or from an earlier row of this table, keeps its
        // value.
        if (!rows->contains(name))
            rows->insert(name, query.value(1).toString());
    }
    // Stepping can fail half-way through a damaged file.
    const bool complete = !query.lastError().isValid();
    if (!complete)
        qCritical("%s: %s", qUtf8Printable(table), qUtf8Printable(query.lastError().text()));
    query.finish();
    return complete;
}

bool NameValueTable::insert(const QString &name, const QString &value)
{
    return run(QStringLiteral("insert into %1 values(?, ?)").arg(table), {name, value});
}

bool NameValueTable::write(const QString &name, const QString &value)
{
    if (!run(QStringLiteral("update %1 set value=? where name=?").arg(table), {value, name}))
        return false;
    // Zero rows changed means there was no such row, so it falls through to insert; a failed
    // insert returns false.
    if (query.numRowsAffected() > 0)
        return true;
    return insert(name, value);
}

bool NameValueTable::remove(const QString &name)
{
    return run(QStringLiteral("delete from %1 where name=?").arg(table), {name});
}

bool NameValueTable::create()
{
    return run(QStringLiteral("create table if not exists %1 (name text, value text)").arg(table), {});
}

QString NameValueTable::lastError() const
{
    return query.lastError().isValid() ? query.lastError().text() : QString();
}

ScopedTransaction::ScopedTransaction(QSqlQuery &query)
    : query(query)
{
    if (query.exec(QStringLiteral("BEGIN IMMEDIATE")))
        state = State::Open;
    else
        qCritical("no transaction: %s", qUtf8Printable(query.lastError().text()));
}

ScopedTransaction::~ScopedTransaction()
{
    // Only an open transaction is rolled back; after a commit or a failed BEGIN there is nothing
    // to end.
    if (state == State::Open) {
        // Releases any select still stepping on this shared query before the transaction is ended.
        query.finish();
        query.exec(QStringLiteral("ROLLBACK"));
    }
}

bool ScopedTransaction::commit()
{
    if (state != State::Open)
        return false;
    query.finish();
    if (query.exec(QStringLiteral("COMMIT"))) {
        // Done keeps the destructor from rolling back and makes a second commit return false.
        state = State::Done;
        return true;
    }
    qCritical("commit failed: %s", qUtf8Printable(query.lastError().text()));
    return false;  // still open: the destructor rolls back
}
