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

// What every heartbeat reports: run state (1 detecting, 2 stopped in an NG
// hold, 0 stopped otherwise) and the cycle and NG-cycle counts.
struct BeanStats {
    int runState = 0;
    int cycleCount = 0;
    int ngCycleCount = 0;
};

// The process-wide publishing manager. (At this stage it reads and checks
// its configuration; the beans come with the publishing link.)
class CommunicateManager : public QObject
{
    Q_OBJECT
public:
    static CommunicateManager *GetInstance();

    const QJsonObject &configuration() const { return config; }

    // The main window's state, every half second. (Kept for the beans that
    // come with the publishing link.)
    void setStats(const BeanStats &stats) { lastStats = stats; }
    const BeanStats &stats() const { return lastStats; }

    // One operation-log line with the user-level name. (No bean forwards it
    // yet.)
    void recordOperate(const QString &operatorName, const QString &message, const QString &type);

    // One alarm image written (camera and position from 0, true for an OK
    // image). Called in the alarm-image writer's thread. (No bean forwards
    // it yet.)
    void detectPicture(int camera, int position, bool result, const QString &path);

public Q_SLOTS:
    void init(const CommunicateManagerConfig &settings);

private:
    CommunicateManager() = default;

    QJsonObject config;
    QString version;
    BeanStats lastStats;
};

extern CommunicateManager *gpCommunicateManager;
