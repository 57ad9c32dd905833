#pragma once

#include "detection/roi/roiinterface.h"
#include "params/systemparam.h"

#include <QList>
#include <QMetaType>
#include <QSize>

#include <opencv2/core.hpp>

#include <array>

class QSqlQuery;

// ROIs a detection position can hold.
constexpr int kMaxRois = 50;
// Reserved numbers stored with every position's "detect%1" row.
constexpr int kTemplateExtraCount = 8;
// Output choices of a ROI: 0..8 for "N1", "N2", "N4" .. "N10".
constexpr int kOutputChoices = 9;

using RoiShapeList = QList<ROIInterface *>;

// One 8-bit mask per position and ROI number, of bounding-rectangle size,
// 255 inside the shape.
using RoiMaskTable = std::array<std::array<cv::Mat, kMaxRois>, kDetectPositions>;

// What a load found wrong, for the caller to show (the record itself stays
// usable: bad positions load empty, damaged rows with zeros).
struct RecordLoadReport {
    QList<int> badCountPositions;  // stored ROI count outside 0..50
    QStringList damagedRows;       // ROI rows with missing or bad numbers
    bool tableReadable = true;     // false: the table could not be read at all
};

// One camera's detection record: for each of 8 detection positions up to 50
// ROIs, each with its inspection tool, tool parameter, limits and shape, and
// per ROI number the output an NG raises. Stored in table "cammer%1" of
// "PARAM.db" as rows "detect%1" (count and eight reserved numbers) and
// "ROI%1-%2" (six numbers, then the shape's text form).
//
// The record owns its shapes. GUI thread only.
class CammerSingleton
{
public:
    explicit CammerSingleton(int cameraIndex);
    ~CammerSingleton();
    CammerSingleton(const CammerSingleton &) = delete;
    CammerSingleton &operator=(const CammerSingleton &) = delete;

    // Reads every position from the camera's table; missing "detect%1" rows
    // are inserted with count 0. imageSize is the camera image the shapes are
    // clamped into; masks (may be null) receives each shape's mask.
    RecordLoadReport loadFromDb(QSqlQuery &query, QSize imageSize, RoiMaskTable *masks);

    // Writes every position and ROI row and deletes rows of ROI numbers no
    // longer used, all in one transaction; false (and nothing changed) when
    // any statement fails. The rows of a damaged position stay as stored.
    bool saveToDb(QSqlQuery &query) const;

    // Deep copy; the copied shapes are not selected. The damage marks are
    // not copied: they describe this record's stored rows.
    void copyFrom(const CammerSingleton &source);

    // Every array entry (also those beyond a position's count) and every
    // shape equal; a missing shape list counts as an empty one.
    bool equals(const CammerSingleton &other) const;

    // Position t of both records is alike: counts, the ROIs within the
    // count (their output choices included), reserved numbers and shapes.
    bool positionEquals(const CammerSingleton &other, int t) const;

    // Marks every position damaged (the table or the whole file could not
    // be trusted).
    void markAllDamaged();
    // The damage marks the teaching clears when the operator saves a
    // position anew.
    void clearDamage(int t);
    bool isDamaged(int t) const { return t >= 0 && t < kDetectPositions && damaged[t]; }

    // Deletes the shapes of one list, last first, and empties it.
    static void clearRoiList(RoiShapeList &list);

    QString tableName() const;

    int cameraIndex = 0;
    int roiCount[kDetectPositions] = {};
    int toolParam[kDetectPositions][kMaxRois] = {};
    int lowerLimit[kDetectPositions][kMaxRois] = {};
    int upperLimit[kDetectPositions][kMaxRois] = {};
    int toolType[kDetectPositions][kMaxRois] = {};
    int shapeType[kDetectPositions][kMaxRois] = {};
    int outputIndex[kMaxRois] = {};
    int templateExtra[kDetectPositions][kTemplateExtraCount] = {};
    QList<RoiShapeList> roiShapes;

private:
    // Positions whose stored rows were damaged when loaded (a count outside
    // 0..50, a ROI row with missing or bad numbers, an unreadable table):
    // such a position is never judged OK until it is taught again, and its
    // stored rows are not overwritten with what the damage left.
    bool damaged[kDetectPositions] = {};
};

Q_DECLARE_METATYPE(CammerSingleton *)
