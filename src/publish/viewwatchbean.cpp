/*
 * Reads, checks and writes the video-watch settings of the configuration file. loadConfig first
 * takes the older root keys, then replaces them all from the bean's own section when that section
 * is a non-empty object. configProblems reports wrongly typed values in both places. saveConfig
 * produces only the section's snake-case key names.
 */
#include "publish/viewwatchbean.h"

#include "publish/jsonread.h"

ViewWatchBean::ViewWatchBean(QObject *parent)
    : Publish::BaseBean(QStringLiteral("ViewWatchBean"), parent)
{
}

void ViewWatchBean::loadConfig(QJsonObject root)
{
    // The old root keys are read unconditionally: missing means off, 0 or empty.
    setEnabled(root.value(QStringLiteral("device_worknetfunc")).toBool());
    current.deviceWorkVideo = root.value(QStringLiteral("device_workvideo")).toBool();
    // Zeroed before the read so that a file without "cameracount" loads 0, like the other missing
    // root keys, rather than the default of 2 or an earlier load's value.
    current.cameraCount = 0;
    JsonRead::integer(root, QStringLiteral("cameracount"), current.cameraCount);
    current.deviceName = root.value(QStringLiteral("devicename")).toString();
    current.httpMethod = root.value(QStringLiteral("http_method")).toString();
    current.serverAddr = root.value(QStringLiteral("serveraddr")).toString();
    current.serverPort = root.value(QStringLiteral("serverport")).toString();
    current.videoAppDir = root.value(QStringLiteral("videoapp_dir")).toString();
    current.workspace = root.value(QStringLiteral("workspace")).toString();

    // A missing key, a non-object value and an empty object all give an empty section here, so
    // each of them leaves the root-key values in place.
    const QJsonObject section = root.value(name()).toObject();
    if (section.isEmpty())
        return;
    // Reset to the defaults before the section is read, so that values the section does not set
    // come from ViewWatchSettings rather than from the root keys read above.
    current = ViewWatchSettings();
    JsonRead::boolean(section, QStringLiteral("device_work_video"), current.deviceWorkVideo);
    JsonRead::integer(section, QStringLiteral("camera_count"), current.cameraCount);
    JsonRead::text(section, QStringLiteral("device_name"), current.deviceName);
    JsonRead::text(section, QStringLiteral("http_method"), current.httpMethod);
    JsonRead::text(section, QStringLiteral("server_addr"), current.serverAddr);
    JsonRead::text(section, QStringLiteral("server_port"), current.serverPort);
    JsonRead::text(section, QStringLiteral("video_app_dir"), current.videoAppDir);
    JsonRead::text(section, QStringLiteral("workspace"), current.workspace);
    // Once a section exists, enable comes from it alone: without an "enable" key it is false, even
    // when "device_worknetfunc" was true.
    setEnabled(section.value(QStringLiteral("enable")).toBool());
}

QStringList ViewWatchBean::configProblems(const QJsonObject &root) const
{
    using JsonRead::Kind;
    // The root check also covers the section's own type. The section's keys are checked separately
    // below, and the two lists are appended.
    QStringList wrong = JsonRead::wrongTypes(
        root, {{"device_worknetfunc", Kind::Boolean}, {"device_workvideo", Kind::Boolean}, {"cameracount", Kind::Integer},
               {"devicename", Kind::Text}, {"http_method", Kind::Text}, {"serveraddr", Kind::Text},
               {"serverport", Kind::Text}, {"videoapp_dir", Kind::Text}, {"workspace", Kind::Text},
               {"ViewWatchBean", Kind::Object}});
    // A section that is missing or not an object is checked as an empty object, so only the root
    // check above reports its type.
    wrong << JsonRead::wrongTypes(root.value(name()).toObject(),
                                  {{"enable", Kind::Boolean}, {"device_work_video", Kind::Boolean},
                                   {"camera_count", Kind::Integer}, {"device_name", Kind::Text},
                                   {"http_method", Kind::Text}, {"server_addr", Kind::Text},
                                   {"server_port", Kind::Text}, {"video_app_dir", Kind::Text},
                                   {"workspace", Kind::Text}});
    return wrong;
}

JsonObjectText ViewWatchBean::saveConfig()
{
    // Only the section's key names are written. Neither the older root names nor "enable" are
    // produced here.
    return JsonObjectText()
        .setBool(QStringLiteral("device_work_video"), current.deviceWorkVideo)
        .setInteger(QStringLiteral("camera_count"), current.cameraCount)
        .setString(QStringLiteral("device_name"), current.deviceName)
        .setString(QStringLiteral("http_method"), current.httpMethod)
        .setString(QStringLiteral("server_addr"), current.serverAddr)
        .setString(QStringLiteral("server_port"), current.serverPort)
        .setString(QStringLiteral("video_app_dir"), current.videoAppDir)
        .setString(QStringLiteral("workspace"), current.workspace);
}
