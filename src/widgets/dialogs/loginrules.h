#pragma once

#include <QDateTime>
#include <QString>

struct SystemParam;

// The built-in technician code. While passwords are in use it is followed by
// the month, day and hour ("MMddhh"), so it changes every hour.
QString advancedCode(bool passwordsInUse, const QDateTime &now);

// The level an entry earns: 2 for the advanced code, 1 for the user
// password, 0 for anything else. The comparison is exact.
int loginLevel(const QString &entered, bool passwordsInUse, const QString &userPassword, const QDateTime &now);

// The user password held in the record, read up to its first zero byte and
// never past the end of its field.
QString userPassword(const SystemParam &record);
