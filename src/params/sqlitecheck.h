#pragma once

#include <QString>

// Whether an SQLite file is damaged: it is no database, or SQLite's own
// quick check (which reads every page, so damage in the middle of the file
// is found too) finds fault with it. A file that does not exist, or one that
// cannot be looked at now (locked by a writer, not readable, a folder), is
// not called damaged: only SQLite's own verdict moves a file aside.
struct SqliteFileCheck {
    bool damaged = false;
    QString problem;  // what is wrong, or why it could not be checked, for the log
};
SqliteFileCheck checkSqliteFile(const QString &path);
