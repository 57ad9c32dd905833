#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringView>

#include <optional>

// The times of result rows are stored as local "yyyy-MM-dd hh:mm:ss.zzz".
// Text of that form sorts like the times themselves, so ranges compare the
// stored text with bounds of the same form, to the millisecond.
constexpr char kStoredTimeFormat[] = "yyyy-MM-dd hh:mm:ss.zzz";

QString storedTimeText(const QDateTime &time);

// Reads stored times into milliseconds since the epoch. A search reads two
// per row, and QDateTime::fromString with a format costs microseconds each,
// so the fixed form is read by hand and each day's offset to UTC is worked
// out once (per day, falling back to the full conversion on a day whose
// offset changes). Text of any other form goes through QDateTime.
class StoredTimeReader
{
public:
    std::optional<qint64> msSinceEpoch(QStringView text);

private:
    QDate cachedDay;
    qint64 dayStartMs = 0;  // the cached day's 00:00 local, since the epoch
    bool uniformDay = false;  // the cached day has one UTC offset all day
};
