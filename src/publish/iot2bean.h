#pragma once

#include "publish/basebean.h"
#include "publish/iot2beanconfig.h"
#include "publish/iotmessages.h"
#include "publish/sessionbook.h"

#include <condition_variable>
#include <memory>

namespace Iot2BeanNS {

class PublishReactor;

// The bean that publishes: it keeps the current mould cycle, turns results,
// operator answers, alarm pictures and operation-log lines into messages,
// and hands them to its reactor, which sends them to the local publishing
// agent. It also owns the "Iot2Bean" settings and the link status the
// network page shows.
//
// Threads: the interface thread configures, starts and sends most events;
// the alarm-image writer thread sends pictures; the reactor's thread reads
// the statistics, the identity and the settings and writes the agent's work
// report. The session, the reactor pointer and the settings are guarded by
// one lock, the statistics, identity and work report by the base's lock;
// neither is held while a message is queued.
class Iot2Bean : public Publish::BaseBean
{
    Q_OBJECT
public:
    static constexpr char kDeviceIdKey[] = "mqvtarplonedkiwu";

    explicit Iot2Bean(QObject *parent = nullptr);
    // Waits for every reactor of the bean to end (the bean lives for the
    // process; tests destroy it).
    ~Iot2Bean() override;

    void loadConfig(QJsonObject root) override;
    QStringList configProblems(const QJsonObject &root) const override;
    // Also starts the bean when it is enabled and stops it otherwise.
    JsonObjectText saveConfig() override;
    // A new reactor replaces the current one (never waiting for it).
    void start() override;
    // The current reactor closes its link and ends the agent it started.
    void stop() override;
    // Retires the reactor and returns once its thread has let go of it: the
    // link's thread is ended. A later start begins a new one.
    void end();

    QString deviceIdForServer() const override;
    static QString encryptDeviceId(const QString &deviceId, const QString &key);

    void beginSession(const CycleSession &session) override;
    void publishResult() override;
    void endSession() override;
    void updateEntry(const QString &key, const SessionEntry &entry) override;
    void alarmOperate(int camera, int detectIndex, int breakMethod, const QString &operatorName) override;
    void detectPicture(int camera, int detectIndex, bool result, const QString &path) override;
    void recordOperate(const QString &operatorName, const QString &message, const QString &type) override;

    // -3 not started or no live link, -1 no fresh report or the agent is
    // not working, otherwise the agent's working status.
    int iotWorkStatus() const;
    bool isBound() const;

    Iot2BeanConfig config() const;
    void setConfig(const Iot2BeanConfig &next);  // the network page's edits
    std::optional<CycleSession> session() const;
    sIotWorkInfoResp workInfo() const;

    // For the reactor.
    std::shared_ptr<PublishReactor> currentReactor() const;
    bool isCurrentReactor(const PublishReactor *reactor) const;
    DeviceSetMessage deviceSetMessage() const;
    // A heartbeat answer, as the agent sent it (sIotWorkInfoResp::read).
    void storeWorkReport(const QByteArray &answer);
    void reactorCreated();
    void reactorDestroyed();

private:
    // Publishes what `build` makes of the session, if anything, on the
    // current reactor; nothing without one.
    template <class Build>
    void publishFromSession(Build build);

    mutable std::mutex stateLock;
    Iot2BeanConfig settings;
    std::shared_ptr<PublishReactor> reactor;
    CycleSessionBook book;

    sIotWorkInfoResp info;  // under the base's lock

    std::mutex reactorsMutex;
    std::condition_variable reactorsGone;
    int liveReactors = 0;
};

}  // namespace Iot2BeanNS
