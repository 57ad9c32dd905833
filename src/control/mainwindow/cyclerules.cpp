/*
 * Gives the cycle parameters, with built-in defaults until gpSystemParam is set, and position and
 * camera counts clamped to the array sizes.
 */
#include "cyclerules.h"

#include "cameradiscovery.h"

#include <QtGlobal>

namespace CycleRules {

const SystemParam &params()
{
    static const SystemParam defaults = makeDefaultSystemParam();
    return gpSystemParam ? *gpSystemParam : defaults;
}

int positions()
{
    return qBound(0, DetectCount, int(kDetectPositions));
}

int cameras()
{
    return qBound(0, OpenCameraCount, int(kCameraSlots));
}

}  // namespace CycleRules
