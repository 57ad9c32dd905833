/*
 * Keeps one camera's detection record in memory: ownership, deep copying and comparison. The
 * record owns the shapes in roiShapes, and both the destructor and copyFrom free them through
 * clearRoiList. copyFrom copies the numeric arrays byte for byte and rebuilds each shape from its
 * JSON form, so source and copy hold no shape in common. equals compares every array entry, while
 * positionEquals looks only at what lies within one position's count. Damage marks are set by
 * loading or markAllDamaged and cleared one position at a time.
 */
#include "detection/roi/cammersingleton.h"

#include <QJsonObject>

#include <algorithm>
#include <cstring>

CammerSingleton::CammerSingleton(int cameraIndex)
    : cameraIndex(cameraIndex)
{
}

CammerSingleton::~CammerSingleton()
{
    // The lists hold raw pointers the record owns, so each shape has to be deleted here; the QList
    // only frees the pointers themselves.
    for (RoiShapeList &list : roiShapes)
        clearRoiList(list);
}

QString CammerSingleton::tableName() const
{
    return QStringLiteral("cammer%1").arg(cameraIndex);
}

void CammerSingleton::clearRoiList(RoiShapeList &list)
{
    // takeLast removes the pointer before it is deleted, so the list never holds a freed entry.
    while (!list.isEmpty())
        delete list.takeLast();
}

void CammerSingleton::copyFrom(const CammerSingleton &source)
{
    // Copying a record onto itself would empty its lists before reading them and lose every shape.
    if (&source == this)
        return;
    cameraIndex = source.cameraIndex;
    // The arrays are plain ints, so memcpy copies every entry, also those beyond a position's
    // count. damaged is left as it is.
    std::memcpy(roiCount, source.roiCount, sizeof roiCount);
    std::memcpy(toolParam, source.toolParam, sizeof toolParam);
    std::memcpy(lowerLimit, source.lowerLimit, sizeof lowerLimit);
    std::memcpy(upperLimit, source.upperLimit, sizeof upperLimit);
    std::memcpy(toolType, source.toolType, sizeof toolType);
    std::memcpy(shapeType, source.shapeType, sizeof shapeType);
    std::memcpy(outputIndex, source.outputIndex, sizeof outputIndex);
    std::memcpy(templateExtra, source.templateExtra, sizeof templateExtra);

    // Destination lists are emptied, not removed. For example, with 8 destination lists and 3
    // source lists, lists 0..2 are replaced and 3..7 stay empty, so their indexes remain valid.
    for (RoiShapeList &list : roiShapes)
        clearRoiList(list);
    for (int i = 0; i < source.roiShapes.size(); ++i) {
        RoiShapeList copies;
        for (ROIInterface *shape : source.roiShapes[i]) {
            QJsonObject form;
            shape->saveJson(form);
            // Each copy is made by saving the shape to JSON and loading that into a new shape of
            // the same type. Its bounds are then worked out again from the loaded form.
            ROIInterface *copy = createRoiShape(shape->type());
            copy->loadJson(form);
            copy->updateBounds();
            copies.append(copy);
        }
        if (i < roiShapes.size())
            roiShapes[i] = copies;
        else
            roiShapes.append(copies);
    }
}

bool CammerSingleton::positionEquals(const CammerSingleton &other, int t) const
{
    // A position outside 0..7 counts as unchanged.
    if (t < 0 || t >= kDetectPositions)
        return true;
    if (roiCount[t] != other.roiCount[t]
        || std::memcmp(templateExtra[t], other.templateExtra[t], sizeof templateExtra[t]) != 0)
        return false;
    // The clamp keeps a bad stored count from reading past the 50 ROI slots. outputIndex is kept
    // per ROI number and is not split by position.
    const int count = std::clamp(roiCount[t], 0, kMaxRois);
    for (int k = 0; k < count; ++k) {
        if (toolParam[t][k] != other.toolParam[t][k] || lowerLimit[t][k] != other.lowerLimit[t][k]
            || upperLimit[t][k] != other.upperLimit[t][k] || toolType[t][k] != other.toolType[t][k]
            || shapeType[t][k] != other.shapeType[t][k] || outputIndex[k] != other.outputIndex[k])
            return false;
    }
    const RoiShapeList none;
    // A position without a list is compared as an empty list.
    const RoiShapeList &mine = t < roiShapes.size() ? roiShapes[t] : none;
    const RoiShapeList &theirs = t < other.roiShapes.size() ? other.roiShapes[t] : none;
    if (mine.size() != theirs.size())
        return false;
    for (int k = 0; k < mine.size(); ++k) {
        if (!mine[k]->equals(theirs[k]))
            return false;
    }
    return true;
}

void CammerSingleton::markAllDamaged()
{
    std::fill(std::begin(damaged), std::end(damaged), true);
}

void CammerSingleton::clearDamage(int t)
{
    if (t >= 0 && t < kDetectPositions)
        damaged[t] = false;
}

bool CammerSingleton::equals(const CammerSingleton &other) const
{
    if (cameraIndex != other.cameraIndex)
        return false;
    if (std::memcmp(roiCount, other.roiCount, sizeof roiCount) != 0
        || std::memcmp(toolParam, other.toolParam, sizeof toolParam) != 0
        || std::memcmp(lowerLimit, other.lowerLimit, sizeof lowerLimit) != 0
        || std::memcmp(upperLimit, other.upperLimit, sizeof upperLimit) != 0
        || std::memcmp(toolType, other.toolType, sizeof toolType) != 0
        || std::memcmp(shapeType, other.shapeType, sizeof shapeType) != 0
        || std::memcmp(outputIndex, other.outputIndex, sizeof outputIndex) != 0
        || std::memcmp(templateExtra, other.templateExtra, sizeof templateExtra) != 0)
        return false;
    // A position without a list holds no shapes, like one with an empty
    // list: copyFrom keeps the destination's lists (the view indexes them)
    // and only empties those the source does not have.
    const RoiShapeList none;
    // Walking the longer of the two list counts means extra lists on either side must be empty.
    // For example, 8 lists against 3 are equal only if lists 3..7 hold no shapes.
    const int lists = std::max(roiShapes.size(), other.roiShapes.size());
    for (int i = 0; i < lists; ++i) {
        const RoiShapeList &mine = i < roiShapes.size() ? roiShapes[i] : none;
        const RoiShapeList &theirs = i < other.roiShapes.size() ? other.roiShapes[i] : none;
        if (mine.size() != theirs.size())
            return false;
        for (int k = 0; k < mine.size(); ++k) {
            if (!mine[k]->equals(theirs[k]))
                return false;
        }
    }
    return true;
}
