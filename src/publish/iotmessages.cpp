/*
 * Builds the JSON payload object for each agent message through chained JsonObjectText setters.
 * The key spellings here are exactly what the agent receives, so renaming a literal changes the
 * payload.
 */
#include "publish/iotmessages.h"

JsonObjectText DeviceSetMessage::payload() const
{
    return JsonObjectText()
        .setString(QStringLiteral("device_id"), deviceId)
        .setString(QStringLiteral("encrypt_device_id"), encryptDeviceId)
        .setString(QStringLiteral("device_name"), deviceName)
        .setInteger(QStringLiteral("camera_count"), cameraCount);
}

JsonObjectText ResultSimpleMessage::payload() const
{
    // The object is built in steps because the per-position keys come from a loop.
    JsonObjectText object;
    object.setString(QStringLiteral("business_id"), businessId)
        .setInteger(QStringLiteral("detect_time"), detectTime)
        .setInteger(QStringLiteral("model"), model)
        .setInteger(QStringLiteral("camera_count"), cameraCount);
    // The loop writes the keys detect_0 to detect_3, each holding its position's mask.
    // period_result follows them.
    for (int i = 0; i < kReportedPositions; ++i)
        object.setString(QStringLiteral("detect_%1").arg(i), detect[i]);
    object.setBool(QStringLiteral("period_result"), periodResult);
    return object;
}

JsonObjectText AlarmOperateMessage::payload() const
{
    return JsonObjectText()
        .setString(QStringLiteral("business_id"), businessId)
        .setString(QStringLiteral("cameras"), cameras)
        .setInteger(QStringLiteral("detect_index"), detectIndex)
        .setInteger(QStringLiteral("start_time"), startTime)
        .setInteger(QStringLiteral("finish_time"), finishTime)
        .setString(QStringLiteral("operator"), operatorName)
        .setInteger(QStringLiteral("break_method"), breakMethod);
}

JsonObjectText DetectPictureMessage::payload() const
{
    // These keys are camel case except "picture_path". Each literal is sent exactly as spelled.
    return JsonObjectText()
        .setString(QStringLiteral("businessId"), businessId)
        .setInteger(QStringLiteral("createTime"), createTime)
        .setInteger(QStringLiteral("cameraIndex"), cameraIndex)
        .setInteger(QStringLiteral("detectIndex"), detectIndex)
        .setBool(QStringLiteral("detectResult"), detectResult)
        .setString(QStringLiteral("picture_path"), picturePath);
}

JsonObjectText OperateMessage::payload() const
{
    // The time is sent as an integer count of seconds, stamped by the bean when the log line was
    // forwarded.
    return JsonObjectText()
        .setString(QStringLiteral("message"), message)
        .setString(QStringLiteral("operator"), operatorName)
        .setString(QStringLiteral("type"), type)
        .setInteger(QStringLiteral("operate_time"), operateTime);
}
