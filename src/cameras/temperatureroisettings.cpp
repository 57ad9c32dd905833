/*
 * Splits a ROI's 32-bit words into the thermal settings, taking the high half as a signed 16-bit
 * number and the low half as an unsigned one.
 */
#include "cameras/temperatureroisettings.h"

#include <cstdint>

namespace {

constexpr double kPercent = 100.0;
constexpr int kHalfBits = 16;
constexpr uint32_t kLowHalf = 0xFFFFu;

int highSigned(int word)
{
    // The unsigned shift then narrowing to int16_t makes a high half of 0xFFFF read -1.
    return int(int16_t(uint32_t(word) >> kHalfBits));
}

int lowUnsigned(int word)
{
    // A low half of 95 becomes emissivity 0.95 below.
    return int(uint32_t(word) & kLowHalf);
}

}  // namespace

TemperatureRoiSettings temperatureRoiSettings(const CammerSingleton &record, int detect, int roi)
{
    TemperatureRoiSettings settings;
    settings.statistic = highSigned(record.lowerLimit[detect][roi]);
    settings.offset = highSigned(record.toolParam[detect][roi]);
    settings.emissivity = lowUnsigned(record.toolParam[detect][roi]) / kPercent;
    settings.reflected = highSigned(record.upperLimit[detect][roi]);
    return settings;
}
