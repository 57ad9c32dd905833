/*
 * Checks how temperatureRoiSettings decodes a tool's packed words. The toolParam word gives offset
 * from its high half and emissivity as its low half read unsigned and divided by 100. The high
 * half of lowerLimit gives the statistic, and the high half of upperLimit gives the reflected
 * temperature. Example: low half 75 gives 0.75, and 0xFFFF gives 655.35.
 */
#include "temperaturerois.h"
#include "cameras/temperatureroisettings.h"

#include <gtest/gtest.h>

TEST(TemperatureRoiSettings, ReadTheCamerasHalvesOfTheRoiWords)
{
    const struct {
        int param;
        int lower;
        int upper;
        TemperatureRoiSettings expected;
    } cases[] = {
        {halves(-2, 75), halves(RegionMaximum, 20), halves(-5, 35), {RegionMaximum, -2, 0.75, -5}},
        {halves(3, 100), halves(RegionAverage, -40), halves(25, -10), {RegionAverage, 3, 1.0, 25}},
        // A high half of all ones is -1: no statistic, so the minimum.
        {halves(0, 0xFFFF), int(0xFFFF0000u), 0, {-1, 0, 655.35, 0}},
    };
    for (const auto &c : cases) {
        CammerSingleton record(0);
        record.toolParam[1][4] = c.param;
        record.lowerLimit[1][4] = c.lower;
        record.upperLimit[1][4] = c.upper;
        const TemperatureRoiSettings settings = temperatureRoiSettings(record, 1, 4);
        EXPECT_EQ(settings.statistic, c.expected.statistic);
        EXPECT_EQ(settings.offset, c.expected.offset);
        EXPECT_DOUBLE_EQ(settings.emissivity, c.expected.emissivity);
        EXPECT_EQ(settings.reflected, c.expected.reflected);
    }
}
