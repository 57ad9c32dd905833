#pragma once

#include <QStringList>

class CammerSingleton;

// What saving a camera's taught ROIs writes to the operation log: one line
// per ROI added, deleted or changed, and whether a change touches the
// target location or the angle correction, whose models must then be
// trained again.
struct RoiChangeLog {
    QStringList lines;
    bool locationChanged = false;
};

// Compares the committed record (before) with the edited one (after) of
// camera `camera` over the first positionCount positions, in the interface
// language.
RoiChangeLog roiChangeLog(const CammerSingleton &before, const CammerSingleton &after, int camera, int machineType,
                          int positionCount);
