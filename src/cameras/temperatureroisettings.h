#pragma once

#include "detection/roi/cammersingleton.h"

// Which temperature of a region a temperature ROI reads; any other value
// reads the minimum.
enum RegionStatistic { RegionMinimum = 0, RegionAverage = 1, RegionMaximum = 2 };

// The thermal camera's settings of one temperature ROI. They ride in the
// ROI's 32-bit words beside the temperature tool's own values, each in a
// 16-bit half.
struct TemperatureRoiSettings {
    int statistic = RegionMinimum;  // high half of the lower-limit word, signed
    int offset = 0;                 // degrees added; high half of the tool parameter, signed
    double emissivity = 0;          // low half of the tool parameter, unsigned, / 100
    int reflected = 0;              // degrees; high half of the upper-limit word, signed
};

// The settings of ROI roi of detection position detect (both in range).
TemperatureRoiSettings temperatureRoiSettings(const CammerSingleton &record, int detect, int roi);
