/*
 * Backs the table-driven fuzz entry points with one in-memory SQLite database shared through one
 * QSqlQuery. fill() recreates a table of two text columns from rows, often ones namedRows() cut
 * from raw input, and read() returns the table sorted. Both finish the shared query, so the next
 * caller starts from an inactive query.
 */
#include "fuzztable.h"

#include "fuzztargets.h"

#include <QDir>
#include <QSqlDatabase>
#include <QVariant>

#include <algorithm>

namespace fuzztable {

QSqlQuery &query()
{
    static const QString connection = QStringLiteral("fuzztable");
    // Created once, on the first call, on its own named connection; a database that does not open
    // aborts the run.
    static QSqlQuery *shared = [] {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        database.setDatabaseName(QStringLiteral(":memory:"));
        FUZZ_CHECK(database.open());
        return new QSqlQuery(database);
    }();
    return *shared;
}

void fill(const QString &table, const Rows &rows)
{
    QSqlQuery &q = query();
    FUZZ_CHECK(q.exec(QStringLiteral("drop table if exists %1").arg(table)));
    FUZZ_CHECK(q.exec(QStringLiteral("create table %1 (name text, value text)").arg(table)));
    for (const auto &row : rows) {
        FUZZ_CHECK(q.prepare(QStringLiteral("insert into %1 (name, value) values (?, ?)").arg(table)));
        q.addBindValue(row.first);
        q.addBindValue(row.second);
        FUZZ_CHECK(q.exec());
    }
    q.finish();
}

Rows namedRows(const QByteArray &bytes)
{
    Rows rows;
    for (const QByteArray &line : bytes.split('\n')) {
        // The line splits at its first blank only: "a b c" gives name "a" and value "b c". A line
        // without a blank becomes the name with an empty value.
        const int blank = line.indexOf(' ');
        const QString text = QString::fromUtf8(line);
        if (blank < 0)
            rows.append({text, QString()});
        else
            rows.append({QString::fromUtf8(line.left(blank)), QString::fromUtf8(line.mid(blank + 1))});
    }
    return rows;
}

Rows read(const QString &table)
{
    QSqlQuery &q = query();
    FUZZ_CHECK(q.exec(QStringLiteral("select name, value from %1").arg(table)));
    Rows rows;
    while (q.next())
        rows.append({q.value(0).toString(), q.value(1).toString()});
    q.finish();
    std::sort(rows.begin(), rows.end());
    return rows;
}

}  // namespace fuzztable
