/*
 * Turns a temperature query into a queryMeasure call and reads the reply back out of its result.
 */
#include "cameratemperatureprobe.h"

#include "camerainterface.h"
#include "measurequery.h"

std::optional<QJsonObject> CameraTemperatureProbe::queryTemperature(int detect, int roi)
{
    // Without a camera there is nothing to ask, so no reply.
    if (!camera)
        return std::nullopt;
    QVariant result;
    camera->queryMeasure(MeasureQuery{detect, roi}.toVariant(), &result, 0);
    return measureReplyOf(result);
}
