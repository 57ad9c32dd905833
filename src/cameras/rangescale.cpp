/*
 * Counts the whole steps a device value lies above its range's minimum, truncating toward zero and
 * giving 0 on a non-positive step or non-finite input.
 */
#include "cameras/rangescale.h"

#include <QtGlobal>

#include <cmath>
#include <limits>

int stepsAboveMinimum(double value, double minimum, double step)
{
    if (!(step > 0) || !std::isfinite(value) || !std::isfinite(minimum))
        return 0;
    const double steps = (value - minimum) / step;
    if (!std::isfinite(steps))
        return 0;
    // The bound keeps the int cast defined for huge quotients, e.g. (7.5 - 0) / 2 = 3.75 gives 3,
    // and -3.75 gives -3.
    return int(qBound(double(std::numeric_limits<int>::min()), std::trunc(steps),
                      double(std::numeric_limits<int>::max())));
}
