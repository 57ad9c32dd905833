#pragma once

#include "temperatureprobe.h"

class CameraInterface;

// The temperature tool's probe over a thermal camera: the query goes to
// the camera's queryMeasure, and a camera that leaves the result untouched
// (it did not answer, or has no such measurement) gives no reply, which the
// tool judges NG.
class CameraTemperatureProbe : public TemperatureProbe
{
public:
    explicit CameraTemperatureProbe(CameraInterface *camera) : camera(camera) {}

    std::optional<QJsonObject> queryTemperature(int detect, int roi) override;

private:
    CameraInterface *camera;
};
