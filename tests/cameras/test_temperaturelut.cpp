/*
 * Tests how a JSON list of raw-to-temperature points becomes a TemperatureLut, and how
 * CalculateFromFactoryLUT corrects a kelvin table in place. interpolateLutPoints fills celsius for
 * raw values 0 to 65535, interpolating linearly between points. It holds the first temperature
 * below the first point and the last used temperature from the last used point up. It stops at the
 * first unusable point and fails only when the list or its first point is unusable.
 * CalculateFromFactoryLUT returns a status and rewrites entries from first to last, inclusive.
 */
#include "radiometry.h"
#include "cameras/thermal/temperaturelut.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Builds a JSON array of {"r": raw, "t": degrees} objects in the given order, the shape
// interpolateLutPoints reads.
Json::Value pointList(const std::vector<std::pair<int, double>> &points)
{
    Json::Value list(Json::arrayValue);
    for (const auto &p : points) {
        Json::Value point(Json::objectValue);
        point["r"] = p.first;
        point["t"] = p.second;
        list.append(point);
    }
    return list;
}

}  // namespace

TEST(TemperatureLut, InterpolatesBetweenPointsAndStaysFlatBeyondThem)
{
    TemperatureLut lut;
    ASSERT_TRUE(interpolateLutPoints(pointList({{100, 20.0}, {200, 30.0}}), &lut, nullptr));
    EXPECT_TRUE(lut.valid);
    EXPECT_EQ(lut.first, 100);
    EXPECT_EQ(lut.last, 200);
    // Halfway from raw 100 to 200 is halfway from 20 to 30: 20 + 50 / 100 * 10 = 25.
    EXPECT_FLOAT_EQ(lut.celsius[150], 25.0f);
    for (int raw : {0, 50, 99, 100})
        EXPECT_FLOAT_EQ(lut.celsius[size_t(raw)], 20.0f) << raw;
    for (int raw : {200, 201, 40000, 65535})
        EXPECT_FLOAT_EQ(lut.celsius[size_t(raw)], 30.0f) << raw;
    EXPECT_FLOAT_EQ(lut.at(60000), 30.0f);
}

TEST(TemperatureLut, EndsAtThePointThatDoesNotRise)
{
    TemperatureLut lut;
    // Raw 200 appears twice; the second one does not rise, so it ends the table. The 90 and the
    // point at 300 are never used, and raw 250 reads 30.
    ASSERT_TRUE(interpolateLutPoints(pointList({{100, 20.0}, {200, 30.0}, {200, 90.0}, {300, 99.0}}), &lut, nullptr));
    EXPECT_EQ(lut.last, 200);
    EXPECT_FLOAT_EQ(lut.celsius[250], 30.0f);
}

TEST(TemperatureLut, UnusableListsGiveNoTable)
{
    const struct {
        const char *what;
        Json::Value points;
    } cases[] = {
        {"empty list", Json::Value(Json::arrayValue)},
        {"not a list", Json::Value(7)},
        {"first raw not a number", [] {
             Json::Value list = pointList({{100, 20.0}});
             // A string raw is not taken as a number, even when it spells one.
             list[0]["r"] = "100";
             return list;
         }()},
        {"first raw beyond the table", pointList({{70000, 20.0}})},
        {"first raw negative", pointList({{-1, 20.0}})},
    };
    for (const auto &c : cases) {
        TemperatureLut lut;
        QString problem;
        // Every case fails, leaves valid false and gives a reason.
        EXPECT_FALSE(interpolateLutPoints(c.points, &lut, &problem)) << c.what;
        EXPECT_FALSE(lut.valid) << c.what;
        EXPECT_FALSE(problem.isEmpty()) << c.what;
    }
}

TEST(TemperatureLut, PointsBeyondTheTableEndIt)
{
    TemperatureLut lut;
    // 70000 lies past the last raw, 65535; the table ends at 200 and the call still succeeds.
    ASSERT_TRUE(interpolateLutPoints(pointList({{100, 20.0}, {200, 30.0}, {70000, 99.0}}), &lut, nullptr));
    EXPECT_EQ(lut.last, 200);
    EXPECT_FLOAT_EQ(lut.celsius[65535], 30.0f);
}

// A temperature no float holds (or one that would make the steps between
// two points overflow) ends the table like any unusable point: every value
// the table gives stays a number.
TEST(TemperatureLut, TemperaturesBeyondAnyCameraEndIt)
{
    for (const double degrees : {-1e300, 1e300, 3e38, -3e38}) {
        TemperatureLut lut;
        ASSERT_TRUE(interpolateLutPoints(pointList({{100, 20.0}, {200, 30.0}, {300, degrees}}), &lut, nullptr))
            << degrees;
        EXPECT_EQ(lut.last, 200) << degrees;
        for (const int raw : {0, 150, 200, 250, 65535})
            EXPECT_TRUE(std::isfinite(lut.at(uint16_t(raw)))) << degrees << " at " << raw;
        TemperatureLut first;
        QString problem;
        // The same temperature on the first point leaves nothing to build from, so the call fails
        // with a reason.
        EXPECT_FALSE(interpolateLutPoints(pointList({{100, degrees}, {200, 30.0}}), &first, &problem)) << degrees;
        EXPECT_FALSE(problem.isEmpty()) << degrees;
    }
}

TEST(TemperatureLut, ASinglePointIsItsTemperatureEverywhere)
{
    TemperatureLut lut;
    // With one point, the flat part below it and the flat part from it up meet, giving 42 at every
    // raw value.
    ASSERT_TRUE(interpolateLutPoints(pointList({{500, 42.0}}), &lut, nullptr));
    EXPECT_FLOAT_EQ(lut.at(0), 42.0f);
    EXPECT_FLOAT_EQ(lut.at(500), 42.0f);
    EXPECT_FLOAT_EQ(lut.at(65535), 42.0f);
}

TEST(Radiometry, ABlackBodyAtNoDistanceKeepsTheFactoryTable)
{
    // Entries are kelvin, and 293.15 K is 20 °C. Emissivity 1 with the test's black-body,
    // no-distance arguments leaves entries 0 to 3 within 0.001 of the factory values.
    std::vector<float> table = {250.0f, 293.15f, 350.0f, 900.0f};
    const std::vector<float> factory = table;
    ASSERT_EQ(CalculateFromFactoryLUT(1.0f, 293.15f, 293.15f, 0.0f, 0.5f, 1.0f, 293.15f, table.data(), 0, 3),
              RADIOMETRY_OK);
    for (size_t i = 0; i < table.size(); ++i)
        EXPECT_NEAR(table[i], factory[i], 1e-3) << i;
}

TEST(Radiometry, LowerEmissivityReadsAWarmObjectWarmer)
{
    std::vector<float> table = {320.0f};
    // An object at 320 K, above the 293.15 K surroundings, is corrected upward when emissivity
    // drops to 0.8.
    ASSERT_EQ(CalculateFromFactoryLUT(0.8f, 293.15f, 293.15f, 0.0f, 0.5f, 1.0f, 293.15f, table.data(), 0, 0),
              RADIOMETRY_OK);
    EXPECT_GT(table[0], 320.0f);
}

TEST(Radiometry, RefusesArgumentsItCannotCorrectWith)
{
    float entry = 300.0f;
    // Emissivity 0, emissivity 1.5, a null table and a last index of 65536 are each refused, and
    // the single entry keeps 300.
    EXPECT_EQ(CalculateFromFactoryLUT(0.0f, 293.15f, 293.15f, 0, 0, 1, 293.15f, &entry, 0, 0), RADIOMETRY_BAD_ARGUMENT);
    EXPECT_EQ(CalculateFromFactoryLUT(1.5f, 293.15f, 293.15f, 0, 0, 1, 293.15f, &entry, 0, 0), RADIOMETRY_BAD_ARGUMENT);
    EXPECT_EQ(CalculateFromFactoryLUT(1.0f, 293.15f, 293.15f, 0, 0, 1, 293.15f, nullptr, 0, 0), RADIOMETRY_BAD_ARGUMENT);
    EXPECT_EQ(CalculateFromFactoryLUT(1.0f, 293.15f, 293.15f, 0, 0, 1, 293.15f, &entry, 0, 65536),
              RADIOMETRY_BAD_ARGUMENT);
    EXPECT_FLOAT_EQ(entry, 300.0f);
}
