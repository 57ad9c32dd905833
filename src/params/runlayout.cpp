/*
 * Derives a RunLayout's position and template counts from a record, leaving the camera fields at
 * their defaults.
 */
#include "params/runlayout.h"

#include <QtGlobal>

RunLayout RunLayout::of(const SystemParam &record)
{
    RunLayout layout;
    layout.positionCount = qBound(0, detectPositionsFor(record.machineType), int(kDetectPositions));
    layout.templateSlots = qMax(1, int(record.templateCount));
    return layout;
}
