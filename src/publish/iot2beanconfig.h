#pragma once

#include "publish/jsontext.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// The IoT bean's section "Iot2Bean" of the configuration file.
struct Iot2BeanConfig {
    static constexpr int kDefaultPort = 10502;
    static constexpr int kDefaultMaxCacheCount = 50;

    int localIotProcessPort = kDefaultPort;  // the agent's WebSocket port on loopback
    int maxCacheCount = kDefaultMaxCacheCount;  // kept and written back; no limit is applied
    QString deviceName;  // announced in "/device/set"
    int isSendPicture = 0;  // 0 no pictures, 1 NG pictures only, other values all
    int cameraNum = 0;  // announced as the camera count in "/device/set"

    // The section read over the construction values; a missing or mistyped
    // key keeps its default, and a port no socket can use falls back to the
    // default port.
    static Iot2BeanConfig fromJson(const QJsonObject &section);
    JsonObjectText toJson() const;
};

// The agent's last work report, from its heartbeat answers.
struct sIotWorkInfoResp {
    QString lastSyncTime;  // the agent's time stamp, ISO 8601
    int belongCompanyId = -1;  // negative: the device is not bound
    int workingStatus = -1;  // negative: the agent is not working
    QString toString() const;  // for the debug log
    // A heartbeat answer read over this report: taken only when it is a
    // JSON object with a "time" string, so that a pong echoing our own ping
    // is never read as a report; false (and nothing changed) otherwise.
    bool read(const QByteArray &answer);
};
