#pragma once

#include <QJsonObject>

#include <optional>

// How the temperature tool asks the thermal camera for the temperature of a
// ROI. The camera view implements it over its camera; tests script it.
class TemperatureProbe
{
public:
    virtual ~TemperatureProbe() = default;

    // The camera's reply for ROI `roi` of detection position `detect`:
    // "value" in degrees Celsius and, where the camera reports a spot,
    // "point_x" and "point_y" as fractions of the image width and height.
    // Nothing when the camera gave no reply.
    virtual std::optional<QJsonObject> queryTemperature(int detect, int roi) = 0;
};
