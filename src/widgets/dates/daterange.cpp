/*
 * Builds the search ranges of a date dialog from the chosen dates and times, falling back to the
 * last day up to now.
 */
#include "widgets/dates/daterange.h"

namespace {
constexpr int kRangeDays = 1;
}

dayTime lastDayRange(const QDateTime &now)
{
    return {now.addDays(-kRangeDays), now};
}

dayTime rangeFromChoice(const QDate &startDate, const QTime &startTime, const QDate &endDate,
                        const QTime &endTime, const QDateTime &now)
{
    // An invalid date makes that end invalid, so only an end whose date was never chosen reaches
    // the fallbacks below.
    dayTime range{QDateTime(startDate, startTime), QDateTime(endDate, endTime)};
    if (!range.endTime.isValid())
        range.endTime = now;
    if (!range.startTime.isValid())
        range.startTime = lastDayRange(now).startTime;
    return range;
}

bool isOrderedRange(const dayTime &range)
{
    // Equal ends count as unordered.
    return range.startTime < range.endTime;
}
