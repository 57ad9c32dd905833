#pragma once

#include "detection/roi/cammersingleton.h"
#include "cameras/temperatureroisettings.h"
#include "cameras/thermal/thermalsession.h"

#include <json/json.h>

#include <QList>

// The positions whose temperature ROIs the thermal REST camera measures:
// 0 as points, 1 as regions.
constexpr int kMeasuredPositions = 2;

// Per detection position and ROI number: which statistic a region's
// temperature is (RegionStatistic; any other value reads the minimum).
using RegionStatisticTable = int[kDetectPositions][kMaxRois];

struct MeasureObject {
    ThermalSession::ObjectType type = ThermalSession::PointObject;
    Json::Value body;
};

// The distance setting (metres x 100) in metres, as both the instrument and
// every measurement object get it.
double thermalDistanceMetres(int distanceWord);

// The measurement objects the camera gets for a detection record: one per
// rectangle temperature ROI of positions 0 (a point at its centre, "P<n>")
// and 1 (its rectangle as a region, "R<n>"). distanceWord is the camera's
// distance setting (metres x 100), written in metres. statistics receives the statistic of
// every such ROI (all others 0).
QList<MeasureObject> measureObjectsOf(const CammerSingleton &record, int distanceWord,
                                      RegionStatisticTable &statistics);
