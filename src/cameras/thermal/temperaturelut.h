#pragma once

#include <QString>

#include <json/json.h>

#include <cstdint>
#include <vector>

// Degrees Celsius for every 16-bit raw value of the thermal REST camera.
// The camera lists points (raw value, temperature); between points the
// table is linear, below the first and above the last it stays flat.
struct TemperatureLut {
    static constexpr int kEntries = 65536;

    std::vector<float> celsius = std::vector<float>(kEntries, 0.0f);
    int first = 0;  // raw range the camera's points cover
    int last = 0;
    bool valid = false;

    // The temperature of a raw value, clamped into the covered range.
    float at(uint16_t raw) const;
};

// Fills lut from the camera's point list [{"r": raw, "t": degrees}, ...].
// The points must rise strictly in r; the table ends at the first point
// that does not, or that is out of range (a temperature beyond a million
// degrees included) or not a number (a line says so).
// false (and *problem) for an empty or unusable list: lut is then invalid.
bool interpolateLutPoints(const Json::Value &points, TemperatureLut *lut, QString *problem);
