/*
 * Converts a stored count of tenths or seconds into a timer interval in milliseconds.
 */
#include "control/cycle/cyclerules.h"

#include <algorithm>
#include <limits>

namespace CycleRules {

int timerMs(int32_t count, int msPerUnit)
{
    // Multiplied in 64 bits, so a large count times 1000 cannot overflow.
    const int64_t ms = int64_t(count) * msPerUnit;
    // Negative counts give 0; for example, 30 tenths at 100 ms give 3000.
    return int(std::clamp<int64_t>(ms, 0, std::numeric_limits<int>::max()));
}

}  // namespace CycleRules
