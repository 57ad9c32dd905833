/*
 * Converts the "Iot2Bean" section and the agent's heartbeat report between JSON and structs. Both
 * readers rely on JsonRead, which leaves a field unchanged when its key is missing or has the
 * wrong type.
 */
#include "publish/iot2beanconfig.h"

#include "publish/jsonread.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace {

constexpr int kHighestPort = 65535;

}  // namespace

Iot2BeanConfig Iot2BeanConfig::fromJson(const QJsonObject &section)
{
    Iot2BeanConfig config;
    JsonRead::integer(section, QStringLiteral("local_iot_process_port"), config.localIotProcessPort);
    JsonRead::integer(section, QStringLiteral("max_cache_count"), config.maxCacheCount);
    JsonRead::text(section, QStringLiteral("device_name"), config.deviceName);
    JsonRead::integer(section, QStringLiteral("is_send_picture"), config.isSendPicture);
    JsonRead::integer(section, QStringLiteral("camera_num"), config.cameraNum);
    // Only the port is range-checked. For example, 0 or 70000 falls back to 10502 with a warning,
    // while other fields keep any integer, including negative ones.
    if (config.localIotProcessPort < 1 || config.localIotProcessPort > kHighestPort) {
        qWarning("publishing agent port %d is no TCP port; using %d", config.localIotProcessPort, kDefaultPort);
        config.localIotProcessPort = kDefaultPort;
    }
    return config;
}

JsonObjectText Iot2BeanConfig::toJson() const
{
    // The keys are written in this order, and "enable" is not among them.
    return JsonObjectText()
        .setInteger(QStringLiteral("local_iot_process_port"), localIotProcessPort)
        .setInteger(QStringLiteral("max_cache_count"), maxCacheCount)
        .setString(QStringLiteral("device_name"), deviceName)
        .setInteger(QStringLiteral("is_send_picture"), isSendPicture)
        .setInteger(QStringLiteral("camera_num"), cameraNum);
}

QString sIotWorkInfoResp::toString() const
{
    return QStringLiteral("sIotWorkInfoResp{last_sync_time:%1; belong_company_id:%2; working_status:%3; }")
        .arg(lastSyncTime)
        .arg(belongCompanyId)
        .arg(workingStatus);
}

bool sIotWorkInfoResp::read(const QByteArray &answer)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(answer, &error);
    // A parse error or a non-object document returns false before any field is touched.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return false;
    const QJsonObject report = document.object();
    const QJsonValue time = report.value(QStringLiteral("time"));
    if (!time.isString())
        return false;
    lastSyncTime = time.toString();
    // A missing or non-integer "belong" or "status" keeps the previous value, while the time stamp
    // is still replaced.
    JsonRead::integer(report, QStringLiteral("belong"), belongCompanyId);
    JsonRead::integer(report, QStringLiteral("status"), workingStatus);
    return true;
}
