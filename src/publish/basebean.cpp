/*
 * Keeps a publishing bean's name, device identity and heartbeat statistics; the getters and
 * setters copy under the shared lock, since other threads read what the interface thread writes.
 */
#include "publish/basebean.h"

namespace Publish {

BaseBean::BaseBean(const QString &name, QObject *parent)
    : QObject(parent)
    , beanName(name)
{
}

QString BaseBean::deviceId() const
{
    std::lock_guard<std::mutex> guard(lock);
    return id;
}

void BaseBean::setDeviceId(const QString &next)
{
    std::lock_guard<std::mutex> guard(lock);
    id = next;
}

void BaseBean::setStats(const BeanStats &next)
{
    std::lock_guard<std::mutex> guard(lock);
    currentStats = next;
}

BeanStats BaseBean::stats() const
{
    std::lock_guard<std::mutex> guard(lock);
    return currentStats;
}

}  // namespace Publish

// The base finds nothing wrong, so the manager starts the bean whenever it is enabled.
QStringList Publish::BaseBean::configProblems(const QJsonObject &) const
{
    return {};
}
