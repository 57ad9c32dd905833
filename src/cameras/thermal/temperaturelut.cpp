/*
 * Builds the 65536-entry raw-to-Celsius table from the camera's point list. Each usable point that
 * rises strictly above the one before is joined to it linearly. Entries outside the covered raw
 * range repeat the nearest end value. Reading stops at the first bad point and keeps what was
 * built up to then.
 */
#include "cameras/thermal/temperaturelut.h"

#include <QDebug>

#include <algorithm>
#include <cmath>

namespace {

// Far beyond what any camera measures, and small enough that the table
// between two points stays finite in float.
constexpr double kMaxDegrees = 1.0e6;

struct LutPoint {
    int raw = 0;
    float celsius = 0;
};

// The point at index i, when it has an integral raw value inside the table
// and a numeric temperature.
bool readPoint(const Json::Value &points, Json::ArrayIndex i, LutPoint *point)
{
    const Json::Value &entry = points[i];
    if (!entry.isObject() || !entry["r"].isIntegral() || !entry["t"].isNumeric())
        return false;
    const Json::Int64 raw = entry["r"].asInt64();
    if (raw < 0 || raw >= TemperatureLut::kEntries)
        return false;
    const double celsius = entry["t"].asDouble();
    // The negated comparison also refuses a NaN temperature, for which every comparison is false.
    if (!(std::abs(celsius) <= kMaxDegrees))
        return false;
    point->raw = int(raw);
    point->celsius = float(celsius);
    return true;
}

}  // namespace

float TemperatureLut::at(uint16_t raw) const
{
    // Clamping to first..last gives the same result as the flat fill outside that range.
    return celsius[size_t(std::clamp(int(raw), first, last))];
}

bool interpolateLutPoints(const Json::Value &points, TemperatureLut *lut, QString *problem)
{
    auto refuse = [&](const QString &why) {
        if (problem)
            *problem = why;
        lut->valid = false;
        return false;
    };
    if (!points.isArray() || points.empty())
        return refuse(QStringLiteral("the camera's temperature table has no points"));
    LutPoint previous;
    if (!readPoint(points, 0, &previous))
        return refuse(QStringLiteral("the first point of the camera's temperature table is unusable"));

    // Zeroed first so that nothing of an earlier table survives; the flat fills at the end then
    // overwrite the parts outside the points.
    std::fill(lut->celsius.begin(), lut->celsius.end(), 0.0f);
    lut->first = previous.raw;
    lut->last = previous.raw;
    lut->celsius[size_t(previous.raw)] = previous.celsius;
    for (Json::ArrayIndex i = 0; i + 1 < points.size(); ++i) {
        LutPoint next;
        if (!readPoint(points, i + 1, &next)) {
            qWarning("thermal camera temperature table: point %u is unusable; the table ends at raw %d", i + 1,
                     lut->last);
            break;
        }
        if (next.raw <= previous.raw) {
            qWarning("thermal camera temperature table: point %u does not rise; the table ends at raw %d", i + 1,
                     lut->last);
            break;
        }
        const int span = next.raw - previous.raw;
        const float rise = next.celsius - previous.celsius;
        // k runs up to span inclusive, so both end points are written. For example, previous (100,
        // 20.0) and next (104, 24.0) give span 4 and rise 4.0, and entry 102 = 2 * 4.0 / 4 + 20.0
        // = 22.0.
        for (int k = 0; k <= span; ++k)
            lut->celsius[size_t(previous.raw + k)] = float(k) * rise / float(span) + previous.celsius;
        lut->last = next.raw;
        previous = next;
    }
    // With points covering 100..104 as above, entries 0..99 become 20.0 and 105..65535 become
    // 24.0; a single usable point makes the whole table one value.
    std::fill(lut->celsius.begin(), lut->celsius.begin() + lut->first, lut->celsius[size_t(lut->first)]);
    std::fill(lut->celsius.begin() + lut->last + 1, lut->celsius.end(), lut->celsius[size_t(lut->last)]);
    lut->valid = true;
    return true;
}
