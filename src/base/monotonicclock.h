#pragma once

#include <QtGlobal>

#include <chrono>

// The one clock the moments of the machine are told on across threads: when
// the IO thread read an input edge, when a camera's frame began its exposure,
// when a check was triggered. Monotonic (std::chrono::steady_clock, the same
// CLOCK_MONOTONIC that QElapsedTimer and the camera libraries' host stamps
// use), in microseconds; never set back by a change of the wall clock.
inline qint64 monotonicUs()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}
