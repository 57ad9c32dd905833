#pragma once

#include "publish/beanstats.h"
#include "publish/cyclesession.h"
#include "publish/jsontext.h"

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <mutex>

namespace Publish {

// One way of publishing the monitor's events. The manager gives each bean
// its section of the configuration file and the device identity, and
// forwards every event to the enabled ones. The base ignores every event.
//
// Threads: the interface thread configures the bean and sends most events;
// the alarm-image writer thread sends pictures; a bean's own threads read its
// statistics and identity. The enable flag is atomic; the statistics and the
// identity are copied under the lock.
class BaseBean : public QObject
{
    Q_OBJECT
public:
    explicit BaseBean(const QString &name, QObject *parent = nullptr);

    // The configuration file's root object; each bean reads its own section.
    virtual void loadConfig(QJsonObject root) = 0;
    // The bean's section, without "enable" (the manager adds it).
    virtual JsonObjectText saveConfig() = 0;
    // The keys of `root` the bean reads that hold a value of another type
    // than it takes ("camera_num: text"); empty when the bean can run on it.
    virtual QStringList configProblems(const QJsonObject &root) const;
    virtual void start() {}
    virtual void stop() {}

    virtual QString name() const { return beanName; }
    bool isEnabled() const { return enable.load(); }
    void setEnabled(bool on) { enable.store(on); }

    QString deviceId() const;
    void setDeviceId(const QString &id);
    // The identity as the bean's peer is told it.
    virtual QString deviceIdForServer() const { return deviceId(); }

    virtual void setStats(const BeanStats &next);
    virtual BeanStats stats() const;

    // Events, forwarded by the manager to enabled beans.
    virtual void beginSession(const CycleSession &) {}
    virtual void publishResult() {}
    virtual void endSession() {}
    virtual void updateEntry(const QString &, const SessionEntry &) {}
    virtual void alarmOperate(int, int, int, const QString &) {}
    virtual void detectPicture(int, int, bool, const QString &) {}
    virtual void recordOperate(const QString &, const QString &, const QString &) {}

protected:
    // Guards the statistics and the identity (and what a subclass adds).
    mutable std::mutex lock;

private:
    const QString beanName;
    BeanStats currentStats;
    std::atomic<bool> enable{false};
    QString id;
};

}  // namespace Publish
