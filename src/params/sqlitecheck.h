#pragma once

#include <QString>

// Whether an SQLite file can be trusted: it opens, is a database and passes
// SQLite's own quick check (which reads every page, so damage in the middle
// of the file is found too). A file that does not exist is not damaged.
struct SqliteFileCheck {
    bool damaged = false;
    QString problem;  // what is wrong, for the log
};
SqliteFileCheck checkSqliteFile(const QString &path);
