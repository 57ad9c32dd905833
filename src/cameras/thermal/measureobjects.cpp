/*
 * Turns a detection record into the thermal camera's measurement objects: each rectangle
 * temperature ROI of positions 0 and 1 becomes a point or a region body. Each body carries the
 * ROI's settings from temperatureRoiSettings and the shared distance. The same pass fills the
 * statistics table that roiTemperature later uses to pick a region's reply key.
 */
#include "cameras/thermal/measureobjects.h"

#include "detection/tools/detecttool.h"

#include <QDebug>

#include <algorithm>
#include <cstring>

namespace {

constexpr int kAlarmCelsius = 100;
// The distance word holds metres x 100.
constexpr double kPercent = 100.0;

Json::Value corner(int x, int y)
{
    Json::Value point(Json::objectValue);
    point["x"] = double(x);
    point["y"] = double(y);
    return point;
}

}  // namespace

double thermalDistanceMetres(int distanceWord)
{
    return distanceWord / kPercent;
}

QList<MeasureObject> measureObjectsOf(const CammerSingleton &record, int distanceWord,
                                      RegionStatisticTable &statistics)
{
    // Zeroed first so that ROIs not measured, including those skipped below, read RegionMinimum,
    // and entries of an earlier record do not survive.
    std::memset(statistics, 0, sizeof(RegionStatisticTable));
    QList<MeasureObject> objects;
    for (int d = 0; d < kMeasuredPositions; ++d) {
        // Clamping keeps a negative or oversized count from indexing past kMaxRois.
        const int count = std::clamp(record.roiCount[d], 0, kMaxRois);
        for (int j = 0; j < count; ++j) {
            if (record.toolType[d][j] != ToolTemperature || record.shapeType[d][j] != RoiShapeRect)
                continue;
            // roiShapes may be shorter than the counts; a missing shape skips the ROI before its
            // statistic is stored.
            const ROIInterface *shape =
                d < record.roiShapes.size() && j < record.roiShapes[d].size() ? record.roiShapes[d][j] : nullptr;
            if (!shape) {
                qWarning("thermal camera: temperature ROI %d of position %d has no shape; not measured", j, d);
                continue;
            }
            const TemperatureRoiSettings settings = temperatureRoiSettings(record, d, j);
            statistics[d][j] = settings.statistic;

            MeasureObject object;
            Json::Value &body = object.body;
            body["alarm-t"] = kAlarmCelsius;
            body["api-visible"] = true;
            body["distance"] = thermalDistanceMetres(distanceWord);
            body["emissivity"] = settings.emissivity;
            body["mb-slot"] = 0;
            body["osd-visible"] = true;
            body["offset"] = settings.offset;
            body["reflect-t"] = settings.reflected;

            const QRect r = shape->bounds;
            // Position 1 becomes a region; position 0 becomes a point.
            if (d != 0) {
                Json::Value polygon(Json::arrayValue);
                polygon.append(corner(r.left(), r.top()));
                // QRect's right and bottom are inclusive, so a 100 x 50 rectangle at (10, 20)
                // gives corners (10,20), (10,69), (109,69) and (109,20).
                polygon.append(corner(r.left(), r.bottom()));
                polygon.append(corner(r.right(), r.bottom()));
                polygon.append(corner(r.right(), r.top()));
                body["polygon"] = polygon;
                body["label"] = QStringLiteral("R%1").arg(j).toStdString();
                body["avg"] = true;
                body["layer"] = 0;
                body["max"] = true;
                body["min"] = true;
                object.type = ThermalSession::RegionObject;
            } else {
                Json::Value pos(Json::objectValue);
                // Integer centre: left 10 and right 109 give x 59.
                pos["x"] = (r.left() + r.right()) / 2;
                pos["y"] = (r.top() + r.bottom()) / 2;
                body["pos"] = pos;
                body["label"] = QStringLiteral("P%1").arg(j).toStdString();
                object.type = ThermalSession::PointObject;
            }
            objects.append(object);
        }
    }
    return objects;
}
