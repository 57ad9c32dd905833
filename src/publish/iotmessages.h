#pragma once

#include "publish/jsontext.h"

#include <QString>

// The messages the IoT bean sends to the local publishing agent. Each
// names its topic and writes its payload object; the reactor wraps them
// into envelopes. All times are whole seconds since the epoch.

// Announces the device on every new connection.
struct DeviceSetMessage {
    static constexpr char kTopic[] = "/device/set";
    QString deviceId;
    QString encryptDeviceId;
    QString deviceName;
    int cameraCount = 0;
    JsonObjectText payload() const;
};

// The cycle's verdict: NG masks of positions 0 to 3.
struct ResultSimpleMessage {
    static constexpr char kTopic[] = "/device/record_result_simple";
    static constexpr int kReportedPositions = 4;
    QString businessId;
    qint64 detectTime = 0;
    int model = 0;
    int cameraCount = 0;
    QString detect[kReportedPositions];
    bool periodResult = true;
    JsonObjectText payload() const;
};

// An operator's answer to an NG hold (skip, add as template, re-check).
struct AlarmOperateMessage {
    static constexpr char kTopic[] = "/device/record_alarm_operate";
    QString businessId;
    QString cameras;  // NG mask
    int detectIndex = 0;
    qint64 startTime = 0;
    qint64 finishTime = 0;
    QString operatorName;
    int breakMethod = 0;
    JsonObjectText payload() const;
};

// An alarm picture that was written to disk.
struct DetectPictureMessage {
    static constexpr char kTopic[] = "/device/record_detect_picture";
    QString businessId;
    qint64 createTime = 0;
    int cameraIndex = 0;
    int detectIndex = 0;
    bool detectResult = false;
    QString picturePath;
    JsonObjectText payload() const;
};

// One line of the operation log.
struct OperateMessage {
    static constexpr char kTopic[] = "/device/record_operate";
    QString message;
    QString operatorName;
    QString type;
    qint64 operateTime = 0;
    JsonObjectText payload() const;
};
