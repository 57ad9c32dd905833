#pragma once

#include "detection/roi/cammersingleton.h"

#include <QJsonObject>
#include <QSize>

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>

struct IrThermometryUpload;

// The infrared camera measures temperatures itself, in rules: ROI j of
// detection position d is rule d x 10 + j + 1. Position 0's temperature
// ROIs are points, position 1's regions; only ROI numbers 0..9 have a rule
// of their own (a tenth would take the next position's first rule).
constexpr int kIrRulePositions = 2;
constexpr int kIrRulesPerPosition = 10;
constexpr int kIrRuleRecords = 50;
// Preset entries reset before the ROIs are written (rule ids 1..21).
constexpr int kIrResetRules = 21;

// The rule id of a ROI; 0 when the camera cannot measure it.
int irRuleId(int detect, int roi);

// The latest report of every rule, written by the library's callback
// thread and read by queries on the interface thread.
class IrRuleResults
{
public:
    struct Result {
        float minimum = 0;
        float average = 0;
        float maximum = 0;
        double maxX = 0;
        double maxY = 0;
        double minX = 0;
        double minY = 0;
    };

    // Takes one real-time report (points fill all three temperatures).
    void apply(const IrThermometryUpload &report);
    // The latest result of a rule; nothing before its first report.
    std::optional<Result> result(int ruleId) const;
    // Rules were rewritten: their old results belong to other ROIs.
    void clear();

private:
    struct Slot {
        Result result;
        bool reported = false;
    };
    mutable std::mutex lock;
    std::array<Slot, kIrRuleRecords> records{};
};

// Per detection position and ROI number: which temperature of a rule a ROI
// reads (RegionStatistic) and the degrees added.
struct IrMeasureTables {
    int statistic[kDetectPositions][kMaxRois] = {};
    int offset[kDetectPositions][kMaxRois] = {};
};

// Resets the first rule entries of a thermometry preset record and writes
// one rule per temperature ROI (rectangle or polygon) of positions 0 and 1
// with a ROI number below 10. frame: the camera's frame size, against which
// corners become fractions. distanceWord goes into every rule written.
// presetBytes must be the whole preset record.
void writePresetRules(const CammerSingleton &record, int distanceWord, QSize frame, uint8_t *preset,
                      size_t presetBytes, IrMeasureTables *tables);

// The answer to a temperature query: {"value": offset + temperature} with
// "point_x"/"point_y" for the maximum or minimum; nothing when the ROI has
// no rule or its rule has not reported.
std::optional<QJsonObject> irRuleValue(const IrRuleResults &results, const IrMeasureTables &tables, int detect,
                                       int roi);

// The centroid of a closed polygon (shoelace formula); (0, 0) for fewer
// than three corners or no area.
QPointF polygonCentroid(const QList<QPointF> &corners);
