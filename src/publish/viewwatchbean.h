#pragma once

#include "publish/basebean.h"

// The video-watch settings. Nothing in the monitor uses them; the bean only
// keeps them from one save of the configuration file to the next.
struct ViewWatchSettings {
    static constexpr int kDefaultCameraCount = 2;
    bool deviceWorkVideo = false;
    int cameraCount = kDefaultCameraCount;
    QString deviceName;
    QString httpMethod;
    QString serverAddr;
    QString serverPort;
    QString videoAppDir;
    QString workspace;
};

class ViewWatchBean : public Publish::BaseBean
{
    Q_OBJECT
public:
    explicit ViewWatchBean(QObject *parent = nullptr);

    // Older files kept these settings as keys of the root object; they are
    // read first and overridden by a non-empty "ViewWatchBean" section.
    void loadConfig(QJsonObject root) override;
    QStringList configProblems(const QJsonObject &root) const override;
    JsonObjectText saveConfig() override;

    ViewWatchSettings settings() const { return current; }

private:
    ViewWatchSettings current;
};
