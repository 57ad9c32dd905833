#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QSqlQuery>
#include <QString>

// Stored rows for the fuzz entry points: a (name, value) table in a SQLite
// database in memory, filled anew for each input.
namespace fuzztable {

using Rows = QList<QPair<QString, QString>>;

// A query on the one database of the process (a connection of its own).
QSqlQuery &query();

// Table `table` (name text, value text) holding exactly `rows`.
void fill(const QString &table, const Rows &rows);

// The bytes as lines (a line feed ends one); each line's first blank
// separates the row's name from its value.
Rows namedRows(const QByteArray &bytes);

// Every row of `table` sorted by name then value.
Rows read(const QString &table);

}  // namespace fuzztable
