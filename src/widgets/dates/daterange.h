#pragma once

#include <QDate>
#include <QDateTime>
#include <QMetaType>
#include <QTime>

// A time range of the statistics and chart searches.
struct dayTime {
    QDateTime startTime;
    QDateTime endTime;
};
Q_DECLARE_METATYPE(dayTime)

// The last 24 hours up to `now`: what a range falls back to.
dayTime lastDayRange(const QDateTime &now);

// The range a confirmed choice gives: a date with its time (midnight when
// no time was picked); an end that was never chosen is `now`, a start that
// was never chosen is 24 hours before `now`.
dayTime rangeFromChoice(const QDate &startDate, const QTime &startTime, const QDate &endDate,
                        const QTime &endTime, const QDateTime &now);

// A usable range starts before it ends.
bool isOrderedRange(const dayTime &range);
