#pragma once

#include <QJsonObject>
#include <QMetaType>
#include <QObject>
#include <QString>

// Where the publishing configuration lives and which program version is
// published.
struct CommunicateManagerConfig {
    QString configPath;
    QString version;
};
Q_DECLARE_METATYPE(CommunicateManagerConfig)

// The process-wide publishing manager. (At this stage it reads and checks
// its configuration; the beans come with the publishing link.)
class CommunicateManager : public QObject
{
    Q_OBJECT
public:
    static CommunicateManager *GetInstance();

    const QJsonObject &configuration() const { return config; }

public Q_SLOTS:
    void init(const CommunicateManagerConfig &settings);

private:
    CommunicateManager() = default;

    QJsonObject config;
    QString version;
};

extern CommunicateManager *gpCommunicateManager;
