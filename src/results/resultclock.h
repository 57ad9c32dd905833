#pragma once

#include "base/wallclock.h"

#include <QDateTime>

#include <functional>

// Where the result stores take "now" from: the local date-time of the
// records' clock. Tests pass a fake one so that day changes and "today"
// happen when they say.
using ResultClock = std::function<QDateTime()>;

inline ResultClock systemResultClock()
{
    return [] { return wallClockNow(); };
}
