#pragma once

#include <QDateTime>
#include <QString>

// A damaged file is never overwritten: it is renamed beside itself with the
// time it was found, "<name>.damaged-<yyyyMMdd-hhmmss>" (a number added
// when that name is taken), so that what it held can still be recovered,
// and the program starts a new one. Returns the new name, or an empty
// string (logged) when the file could not be moved.
QString moveDamagedFileAside(const QString &path, const QDateTime &when = QDateTime::currentDateTime());
