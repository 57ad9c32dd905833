#pragma once

#include "publish/basebean.h"
#include "publish/beanstats.h"
#include "publish/cyclesession.h"

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>

// Where the publishing configuration lives and which program version it
// records.
struct CommunicateManagerConfig {
    QString configPath = QStringLiteral("./pelmora/config.json");
    QString version;
};
Q_DECLARE_METATYPE(CommunicateManagerConfig)

// The one entry point of the publishing link: owns the four publishing beans
// (HTTP API, IoT, Modbus TCP, video watch, always visited in that order),
// reads and writes "./pelmora/config.json", identifies the device and
// forwards every publishing event to the enabled beans. None of its
// operations reports a failure to the caller or waits for the network.
//
// It lives in the interface thread; init and save asked from another thread
// run there later. The forwarding operations run in the caller's thread:
// all in the interface thread except detectPicture (the alarm-image writer).
class CommunicateManager : public QObject
{
    Q_OBJECT
public:
    // The process-wide manager, made on the first call (from any thread; it
    // is moved to the interface thread).
    static CommunicateManager *GetInstance();
    // At exit: ends the publishing link's thread, if the link was ever made.
    static void endLinkThread();

    // Tests make managers of their own; the program uses GetInstance.
    explicit CommunicateManager(QObject *parent = nullptr);

    Publish::BaseBean *findBean(const QString &name) const;
    const QList<Publish::BaseBean *> &beanList() const { return beans; }

    // 16 upper-case hexadecimal digits from the processor id and the board
    // serial, or "UNKNOWN_DEVICE" when both are empty.
    static QString computeDeviceId();
    static QString deviceIdFromSources(const QString &processorId, const QString &boardSerial);

    // The cycle step at every cycle start.
    void beginSession(const CycleSession &session);
    // The detection run after each camera's detection of a position; key
    // "%1;%2" of camera and position.
    void updateEntry(const QString &key, const SessionEntry &entry);
    // The verdict, once per cycle after the production counters were counted.
    void publishResult();
    // Detection stopped.
    void endSession();
    // An operator's answer to an NG hold: camera (-1 for all cameras),
    // position, break method (0 skip, 1 add as template, 2 re-check) and the
    // user-level name.
    void alarmOperate(int camera, int detectIndex, int breakMethod, const QString &operatorName);
    // The alarm-image writer after each file: true for an OK image.
    void detectPicture(int camera, int detectIndex, bool result, const QString &path);
    // Every operation-log line: user-level name, text and "operator".
    void recordOperate(const QString &operatorName, const QString &message, const QString &type);
    // The main window's state every 500 ms.
    void setStats(const BeanStats &stats);
    // The last state handed over (all 0 before the first).
    BeanStats stats() const { return lastStats; }


public Q_SLOTS:
    // Reads the configuration file, starts the enabled beans and saves. The
    // device identity is given to every bean whatever the file holds.
    void init(const CommunicateManagerConfig &config);
    // Writes the configuration file atomically. A file whose content the
    // beans could not read is first kept aside as "<name>.damaged-<time>";
    // when it cannot be moved nothing is written.
    void save();

private:
    template <class Operation>
    void forEachEnabled(Operation operation) const;

    QString configPath;
    // The file held what the beans could not read (no JSON object, values
    // of the wrong type): the next save keeps it aside before replacing it.
    bool keepAsideBeforeSave = false;
    QString version;
    QList<Publish::BaseBean *> beans;  // children of the manager
    BeanStats lastStats;
};
