#pragma once

#include "params/systemparam.h"

#include <QString>

#include <vector>

// The range a settings page lets the operator enter, in stored units
// (tenths of a second for the delays and pulses). The pages take their
// boxes' ranges from here and the loader holds a stored value to the same
// range, so that a damaged row can neither stall the cycle nor switch it
// off.
struct ParamRange {
    int32_t min;
    int32_t max;
    int32_t alsoAllowed;  // one value outside min..max that is valid too (a "never")

    constexpr ParamRange(int32_t lo, int32_t hi) : min(lo), max(hi), alsoAllowed(lo) {}
    constexpr ParamRange(int32_t lo, int32_t hi, int32_t extra) : min(lo), max(hi), alsoAllowed(extra) {}
    constexpr bool contains(int32_t value) const { return value == alsoAllowed || (value >= min && value <= max); }
    constexpr int32_t clamp(int32_t value) const { return value < min ? min : (value > max ? max : value); }
};

namespace ParamRanges {
// System page.
constexpr ParamRange detectDelay{0, 10000};
constexpr ParamRange cavityRecheck{0, 10};
constexpr ParamRange filterSize{1, 10};
constexpr ParamRange alarmArea{0, 1000};
// Input and output page.
constexpr ParamRange inputTimeout{0, 10000};
constexpr ParamRange outputPulse{0, 1000};
constexpr ParamRange preCutClose{0, 100};
constexpr ParamRange debounceTime{0, 100};
constexpr ParamRange alarmDuration{0, 100};
constexpr ParamRange outputIdleLevel{0, 1};
constexpr ParamRange comPort{0, 8};
// Advanced page.
constexpr ParamRange maxOffset{1, 8000};
constexpr ParamRange diffFactor{0, 4};
constexpr ParamRange minSpot{1, 20};
constexpr ParamRange rotationCorrection{0, 180};
constexpr ParamRange screenOffTime{30, 9999, 0};
constexpr ParamRange autoLogoutTime{0, 1000};
constexpr ParamRange templateCount{1, 100};
constexpr ParamRange imageKeep{0, 500};
// Camera page (visible-light cameras; a thermal camera's boxes are narrower).
constexpr ParamRange exposure{1, 100};
constexpr ParamRange gain{0, 64};
constexpr ParamRange sharpness{0, 100};
constexpr ParamRange contrast{0, 200};
constexpr ParamRange gamma{0, 250};
constexpr ParamRange captureSpeed{0, 32};
}  // namespace ParamRanges

// One stored value the loader found outside its page's range.
struct ParamOutOfRange {
    QString field;  // "trigInDelay[1]"
    int32_t stored;
    ParamRange range;
    int32_t used;   // what the program runs with: the nearest end of the range
};

// Holds every field of `record` that a settings page edits to that page's
// range and returns what it changed.
std::vector<ParamOutOfRange> holdToPageRanges(SystemParam *record);

// "trigInDelay[1] 2147483647 (0..10000, 10000 used)", for the log and the
// operator.
QString describe(const ParamOutOfRange &value);
