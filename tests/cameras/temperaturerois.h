#pragma once

// Detection records with temperature ROIs for the thermal camera tests.

#include "detection/roi/cammersingleton.h"
#include "detection/roi/roiinterface.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRect>

#include <cstdint>
#include <memory>

// A ROI word made of its two 16-bit halves.
inline int halves(int high, int low)
{
    return int((uint32_t(uint16_t(high)) << 16) | uint16_t(low));
}

// A record of camera slot `slot` with an empty shape list per position.
inline std::unique_ptr<CammerSingleton> emptyRecord(int slot)
{
    auto record = std::make_unique<CammerSingleton>(slot);
    for (int t = 0; t < kDetectPositions; ++t)
        record->roiShapes.append(RoiShapeList());
    return record;
}

// Appends a ROI to position t of the record; returns its number. A polygon
// is the triangle of the bounds' top-left, top-right and bottom-left corners.
inline int addRoi(CammerSingleton &record, int t, int tool, int shapeType, QRect bounds, int param, int lower,
                  int upper)
{
    ROIInterface *shape = createRoiShape(shapeType);
    if (shapeType == RoiShapePolygon) {
        const auto corner = [](int x, int y) { return QJsonObject{{"x", x}, {"y", y}}; };
        shape->loadJson(QJsonObject{{"points", QJsonArray{corner(bounds.left(), bounds.top()),
                                                          corner(bounds.right(), bounds.top()),
                                                          corner(bounds.left(), bounds.bottom())}}});
    }
    shape->bounds = bounds;
    const int i = record.roiCount[t]++;
    record.toolType[t][i] = tool;
    record.shapeType[t][i] = shapeType;
    record.toolParam[t][i] = param;
    record.lowerLimit[t][i] = lower;
    record.upperLimit[t][i] = upper;
    record.roiShapes[t].append(shape);
    return i;
}
