#pragma once

#include <QString>

// The ways a database file on the panel gets damaged: a power cut while it
// grew (cut), a file replaced by something else (not a database), a bad
// sector or a stray write inside it (damaged in the middle).
enum class FileDamage { Cut, NotADatabase, Middle };

const char *damageName(FileDamage damage);

// Damages the SQLite file at `path` in place. Middle overwrites a page inside
// the file with garbage, so the file's header and first page stay readable;
// the file needs at least three pages (see growSqliteFile). False when the
// file could not be changed.
bool damageSqliteFile(const QString &path, FileDamage damage);

// Adds a table of filler rows so that the file has pages enough for Middle.
bool growSqliteFile(const QString &path);

// The files beside `path` it was kept as ("<name>.damaged-<time>").
QStringList damagedCopiesOf(const QString &path);
