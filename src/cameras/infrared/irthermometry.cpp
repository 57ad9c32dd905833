/*
 * Builds the infrared camera's thermometry preset from the temperature ROIs and turns the camera's
 * rule reports back into query answers. writePresetRules resets the first 21 rule entries to
 * defaults. It then fills one entry per measurable ROI, a centroid point for position 0 and a
 * region for position 1, and records each ROI's statistic and offset in IrMeasureTables.
 * IrRuleResults keeps each rule's latest report behind a mutex. irRuleValue joins a ROI's rule
 * result with its table entries to form the JSON answer. Writing and reading both map ROIs to rule
 * ids through irRuleId, so each entry is read back for the ROI it was written for.
 */
#include "cameras/infrared/irthermometry.h"

#include "detection/tools/detecttool.h"
#include "irnetsdk.h"
#include "cameras/temperatureroisettings.h"

#include <QDebug>
#include <QJsonDocument>
#include <QPointF>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr float kDefaultEmissivity = 0.9f;
constexpr float kDefaultReflectiveCelsius = 20.0f;
constexpr uint8_t kDistanceUnit = 2;
constexpr uint8_t kEmissivityMode = 255;
constexpr uint8_t kCalibPoint = 0;
constexpr uint8_t kCalibBox = 1;
constexpr uint8_t kCalibLine = 2;
constexpr float kCentre = 0.5f;
constexpr double kNoArea = 1e-12;

using IrRecord::put;

// Formats "ID:<ruleId>" into a zeroed buffer and copies the whole buffer, so the name field's
// bytes after the text are zero; snprintf truncates a name longer than the field.
void putName(uint8_t *entry, int ruleId)
{
    char name[IrRecord::kRuleNameBytes] = {};
    std::snprintf(name, sizeof name, "ID:%d", ruleId);
    std::memcpy(entry + IrRecord::kRuleName, name, sizeof name);
}

// Writes at most kRuleRegionMax points, each as 8 bytes (x float, then y float); the slots past
// the given points are written as (0, 0), so corners from an earlier write do not remain.
void putRegion(uint8_t *entry, const QList<QPointF> &points)
{
    const int count = std::min<int>(points.size(), IrRecord::kRuleRegionMax);
    put<uint32_t>(entry, IrRecord::kRuleRegionCount, uint32_t(count));
    for (int k = 0; k < IrRecord::kRuleRegionMax; ++k) {
        const QPointF p = k < count ? points.at(k) : QPointF();
        put<float>(entry, IrRecord::kRuleRegionPoints + k * 8, float(p.x()));
        put<float>(entry, IrRecord::kRuleRegionPoints + k * 8 + 4, float(p.y()));
    }
}

// Zeroes the whole entry, then sets a disabled default rule: emissivity 0.9, reflective
// temperature 20 °C with reflection off, point calibration at the frame centre (0.5, 0.5), and a
// region of all-zero points.
void resetRule(uint8_t *entry, int ruleId)
{
    std::memset(entry, 0, IrRecord::kRuleBytes);
    put<uint8_t>(entry, IrRecord::kRuleEnabled, 0);
    put<uint8_t>(entry, IrRecord::kRuleId, uint8_t(ruleId));
    put<float>(entry, IrRecord::kRuleEmissivity, kDefaultEmissivity);
    put<uint8_t>(entry, IrRecord::kRuleDistanceUnit, kDistanceUnit);
    put<uint8_t>(entry, IrRecord::kRuleReflectiveOn, 0);
    put<float>(entry, IrRecord::kRuleReflective, kDefaultReflectiveCelsius);
    putName(entry, ruleId);
    put<uint8_t>(entry, IrRecord::kRuleEmissivityMode, kEmissivityMode);
    put<uint8_t>(entry, IrRecord::kRuleCalibType, kCalibPoint);
    put<float>(entry, IrRecord::kRulePointX, kCentre);
    put<float>(entry, IrRecord::kRulePointY, kCentre);
    putRegion(entry, QList<QPointF>());
    put<uint32_t>(entry, IrRecord::kRuleRegionCount, IrRecord::kRuleRegionMax);
}

}  // namespace

// Example: detect 1, roi 3 gives 1 × 10 + 3 + 1 = 14; detect 0, roi 0 gives 1. Valid inputs give
// ids 1 to 20, and 0 marks any position or ROI number outside the ranges.
int irRuleId(int detect, int roi)
{
    if (detect < 0 || detect >= kIrRulePositions || roi < 0 || roi >= kIrRulesPerPosition)
        return 0;
    return detect * kIrRulesPerPosition + roi + 1;
}

// Stores the report under the rule's id after range checks; calibration types other than point,
// box or line are ignored.
void IrRuleResults::apply(const IrThermometryUpload &report)
{
    const int id = report.ruleId;
    std::lock_guard<std::mutex> guard(lock);
    if (report.ruleCalibType == kCalibPoint) {
        // The last record is a region's only.
        if (id < 1 || id >= kIrRuleRecords)
            return;
        Slot &slot = records[size_t(id - 1)];
        // Only the three temperatures are set for a point, so the slot's extreme-point coordinates
        // keep whatever an earlier report left there.
        slot.result.minimum = slot.result.average = slot.result.maximum = report.pointTemperature;
        slot.reported = true;
    } else if (report.ruleCalibType == kCalibBox || report.ruleCalibType == kCalibLine) {
        if (id < 1 || id > kIrRuleRecords)
            return;
        Slot &slot = records[size_t(id - 1)];
        slot.result = Result{report.minTemperature,  report.averageTemperature, report.maxTemperature,
                             report.maxPoint.x,      report.maxPoint.y,         report.minPoint.x,
                             report.minPoint.y};
        slot.reported = true;
    }
}

// The id is checked before the lock is taken; a rule gives nothing until apply has stored a report
// for it since the last clear.
std::optional<IrRuleResults::Result> IrRuleResults::result(int ruleId) const
{
    if (ruleId < 1 || ruleId > kIrRuleRecords)
        return std::nullopt;
    std::lock_guard<std::mutex> guard(lock);
    const Slot &slot = records[size_t(ruleId - 1)];
    if (!slot.reported)
        return std::nullopt;
    return slot.result;
}

void IrRuleResults::clear()
{
    std::lock_guard<std::mutex> guard(lock);
    // Returns every slot to unreported with zeroed results.
    records.fill(Slot());
}

// Shoelace centroid; the sign of the area cancels, so either winding works. Example: the square
// (0,0), (1,0), (1,1), (0,1) gives area 1 and sums cx = cy = 3, so the centroid is (3/6, 3/6) =
// (0.5, 0.5).
QPointF polygonCentroid(const QList<QPointF> &corners)
{
    if (corners.size() < 3)
        return QPointF();
    double area = 0, cx = 0, cy = 0;
    for (int k = 0; k < corners.size(); ++k) {
        const QPointF &a = corners.at(k);
        const QPointF &b = corners.at((k + 1) % corners.size());
        const double c = a.x() * b.y() - b.x() * a.y();
        area += c / 2;
        cx += (a.x() + b.x()) * c;
        cy += (a.y() + b.y()) * c;
    }
    // Collinear or degenerate corners give a near-zero area, and dividing by it would blow up, so
    // (0, 0) is returned instead.
    if (std::abs(area) <= kNoArea)
        return QPointF();
    return QPointF(cx / (6 * area), cy / (6 * area));
}

void writePresetRules(const CammerSingleton &record, int distanceWord, QSize frame, uint8_t *preset,
                      size_t presetBytes, IrMeasureTables *tables)
{
    *tables = IrMeasureTables();
    // The tables are already reset, so an early return still leaves no statistic or offset from an
    // earlier call; a zero frame dimension would also make the corner division below meaningless.
    if (!preset || presetBytes < IrRecord::kThermometryPresetBytes || frame.width() <= 0 || frame.height() <= 0)
        return;
    // The entry of rule id r starts (r − 1) × kRuleBytes after the first rule.
    uint8_t *entries = preset + IrRecord::kPresetFirstRule;
    // Ids 1 to 21 cover every id irRuleId can return, at most 1 × 10 + 9 + 1 = 20, so ROIs removed
    // since the last write lose their rules.
    for (int i = 0; i < kIrResetRules; ++i)
        resetRule(entries + i * IrRecord::kRuleBytes, i + 1);

    for (int d = 0; d < kIrRulePositions; ++d) {
        // Clamping keeps a bad count from indexing past the ROI arrays.
        const int count = std::clamp(record.roiCount[d], 0, kMaxRois);
        for (int j = 0; j < count; ++j) {
            const int shapeType = record.shapeType[d][j];
            if (record.toolType[d][j] != ToolTemperature
                || (shapeType != RoiShapeRect && shapeType != RoiShapePolygon))
                continue;
            const int ruleId = irRuleId(d, j);
            // With d in range, an id of 0 here means a ROI number of 10 or more.
            if (ruleId == 0) {
                qWarning("infrared camera: temperature ROI %d of position %d is not measured, only ROIs 0 to %d "
                         "have a rule of their own",
                         j, d, kIrRulesPerPosition - 1);
                continue;
            }
            // roiShapes may hold fewer entries than roiCount, so both sizes are checked before
            // indexing.
            ROIInterface *shape =
                d < record.roiShapes.size() && j < record.roiShapes[d].size() ? record.roiShapes[d][j] : nullptr;
            if (!shape) {
                qWarning("infrared camera: temperature ROI %d of position %d has no shape; not measured", j, d);
                continue;
            }
            const TemperatureRoiSettings settings = temperatureRoiSettings(record, d, j);
            tables->statistic[d][j] = settings.statistic;
            tables->offset[d][j] = settings.offset;

            QList<QPointF> corners;
            // Corners become fractions of the frame; e.g. (320, 240) in a 640 × 480 frame becomes
            // (0.5, 0.5).
            for (const QPoint &p : shape->corners())
                corners.append(QPointF(double(p.x()) / frame.width(), double(p.y()) / frame.height()));

            uint8_t *entry = entries + (ruleId - 1) * IrRecord::kRuleBytes;
            // Position 1 measures the region inside the corners (box calibration), while other
            // positions measure one point at the centroid, which is (0, 0) for fewer than three
            // corners.
            if (d == 1) {
                putRegion(entry, corners);
                put<uint8_t>(entry, IrRecord::kRuleCalibType, kCalibBox);
            } else {
                const QPointF centre = polygonCentroid(corners);
                put<float>(entry, IrRecord::kRulePointX, float(centre.x()));
                put<float>(entry, IrRecord::kRulePointY, float(centre.y()));
                put<uint8_t>(entry, IrRecord::kRuleCalibType, kCalibPoint);
            }
            // These fields overwrite the reset defaults: the rule is enabled, and reflection is
            // switched on with the ROI's own reflected temperature.
            put<uint8_t>(entry, IrRecord::kRuleEnabled, 1);
            // Only the low 16 bits of distanceWord are stored.
            put<uint16_t>(entry, IrRecord::kRuleDistance, uint16_t(distanceWord));
            put<uint8_t>(entry, IrRecord::kRuleId, uint8_t(ruleId));
            put<float>(entry, IrRecord::kRuleEmissivity, float(settings.emissivity));
            put<uint8_t>(entry, IrRecord::kRuleDistanceUnit, kDistanceUnit);
            put<uint8_t>(entry, IrRecord::kRuleReflectiveOn, 1);
            put<float>(entry, IrRecord::kRuleReflective, float(settings.reflected));
            put<uint8_t>(entry, IrRecord::kRuleEmissivityMode, kEmissivityMode);
            putName(entry, ruleId);
        }
    }
}

// The mode selects the reading. RegionAverage gives the average with no point, RegionMaximum gives
// the maximum and its coordinates, and any other mode gives the minimum and its coordinates.
// Example: minimum 25.5 with offset 2 gives {"value": 27.5, "point_x": …, "point_y": …}.
std::optional<QJsonObject> irRuleValue(const IrRuleResults &results, const IrMeasureTables &tables, int detect,
                                       int roi)
{
    const int ruleId = irRuleId(detect, roi);
    if (ruleId == 0) {
        qWarning("infrared camera: position %d ROI %d has no rule; no temperature", detect, roi);
        return std::nullopt;
    }
    const std::optional<IrRuleResults::Result> r = results.result(ruleId);
    if (!r) {
        qWarning("infrared camera: rule %d has not reported; no temperature", ruleId);
        return std::nullopt;
    }
    // The tables are read only after irRuleId has accepted detect and roi.
    const int mode = tables.statistic[detect][roi];
    QJsonObject answer;
    double celsius = r->minimum;
    if (mode == RegionAverage) {
        celsius = r->average;
    } else if (mode == RegionMaximum) {
        celsius = r->maximum;
        answer.insert(QStringLiteral("point_x"), r->maxX);
        answer.insert(QStringLiteral("point_y"), r->maxY);
    } else {
        answer.insert(QStringLiteral("point_x"), r->minX);
        answer.insert(QStringLiteral("point_y"), r->minY);
    }
    answer.insert(QStringLiteral("value"), tables.offset[detect][roi] + celsius);
    qDebug().noquote() << "infrared camera rule" << ruleId
                       << QJsonDocument(answer).toJson(QJsonDocument::Compact);
    return answer;
}
