/*
 * Implements the bean that turns cycle events into agent messages. Cycle state lives in a
 * CycleSessionBook under stateLock. Each event is built there and handed to the current
 * PublishReactor outside the lock. Reactors are swapped on start, and they report their creation
 * and destruction so that end() can wait for all of them. Link health comes from the agent's last
 * heartbeat report, which is kept under the base's lock.
 */
#include "publish/iot2bean.h"

#include "publish/deviceidcipher.h"
#include "publish/jsonread.h"
#include "publish/publishreactor.h"

#include <QDateTime>

#include <cstdlib>

namespace Iot2BeanNS {
namespace {

constexpr int kNoLink = -3;
constexpr int kNoReport = -1;
// A report whose time stamp is more than this many seconds from now, in either direction, counts
// as stale.
constexpr qint64 kFreshReportSeconds = 20;

qint64 nowSeconds()
{
    return QDateTime::currentSecsSinceEpoch();
}

}  // namespace

Iot2Bean::Iot2Bean(QObject *parent)
    : Publish::BaseBean(QStringLiteral("Iot2Bean"), parent)
{
}

Iot2Bean::~Iot2Bean()
{
    end();
}

void Iot2Bean::end()
{
    // The reactor is moved out under the lock but released after the lock is dropped, so no
    // reactor destructor runs while stateLock is held.
    std::shared_ptr<PublishReactor> last;
    {
        std::lock_guard<std::mutex> guard(stateLock);
        last = std::move(reactor);
    }
    last.reset();
    std::unique_lock<std::mutex> guard(reactorsMutex);
    // Blocks until every reactor that called reactorCreated has called reactorDestroyed. That
    // count includes older reactors that are still retiring in their own threads.
    reactorsGone.wait(guard, [this] { return liveReactors == 0; });
}

void Iot2Bean::loadConfig(QJsonObject root)
{
    // A missing or non-object section reads as empty. The settings and the enabled state then stay
    // as they were.
    const QJsonObject section = root.value(name()).toObject();
    if (section.isEmpty())
        return;
    {
        std::lock_guard<std::mutex> guard(stateLock);
        // fromJson starts from the defaults, not from the current settings, so a key missing from
        // the file resets to its default value.
        settings = Iot2BeanConfig::fromJson(section);
    }
    setEnabled(section.value(QStringLiteral("enable")).toBool());
}

QStringList Iot2Bean::configProblems(const QJsonObject &root) const
{
    using JsonRead::Kind;
    // If the section itself is not an object, only that problem is reported and its keys are not
    // checked.
    QStringList wrong = JsonRead::wrongTypes(root, {{"Iot2Bean", Kind::Object}});
    if (!wrong.isEmpty())
        return wrong;
    return JsonRead::wrongTypes(root.value(name()).toObject(), {{"enable", Kind::Boolean},
                                                                {"local_iot_process_port", Kind::Integer},
                                                                {"max_cache_count", Kind::Integer},
                                                                {"device_name", Kind::Text},
                                                                {"is_send_picture", Kind::Integer},
                                                                {"camera_num", Kind::Integer}});
}

JsonObjectText Iot2Bean::saveConfig()
{
    // The returned section never contains "enable". Every save also restarts the link with a fresh
    // reactor, or stops it.
    const JsonObjectText section = config().toJson();
    if (isEnabled())
        start();
    else
        stop();
    return section;
}

void Iot2Bean::start()
{
    // The reactor is made before the lock is taken. The swap then makes it current before the old
    // one is told anything.
    std::shared_ptr<PublishReactor> next = PublishReactor::create(config(), this);
    std::shared_ptr<PublishReactor> previous;
    {
        std::lock_guard<std::mutex> guard(stateLock);
        previous = std::exchange(reactor, next);
    }
    // The old reactor hands over to the new one; only a first start calls start directly.
    if (previous)
        previous->handOver(next);
    else
        next->start();
    // Dropping the last reference retires the old reactor in its own thread.
}

void Iot2Bean::stop()
{
    if (const std::shared_ptr<PublishReactor> current = currentReactor())
        current->stop();
}

QString Iot2Bean::deviceIdForServer() const
{
    return encryptDeviceId(deviceId(), QLatin1String(kDeviceIdKey));
}

QString Iot2Bean::encryptDeviceId(const QString &deviceId, const QString &key)
{
    return DeviceIdCipher::encrypt(deviceId, key);
}

template <class Build>
void Iot2Bean::publishFromSession(Build build)
{
    // The message is made under the lock and queued after it.
    std::shared_ptr<PublishReactor> target;
    // The build result is tested for presence and dereferenced, so build returns something
    // optional-like. An empty result publishes nothing.
    decltype(build()) message;
    {
        std::lock_guard<std::mutex> guard(stateLock);
        target = reactor;
        // Without a reactor, build is not run at all.
        if (target)
            message = build();
    }
    if (target && message)
        target->publish(*message);
}

void Iot2Bean::beginSession(const CycleSession &session)
{
    std::lock_guard<std::mutex> guard(stateLock);
    book.begin(session);
}

void Iot2Bean::endSession()
{
    std::lock_guard<std::mutex> guard(stateLock);
    book.end();
}

void Iot2Bean::updateEntry(const QString &key, const SessionEntry &entry)
{
    std::lock_guard<std::mutex> guard(stateLock);
    // The current time is handed in so the book can stamp entries. Callers do not supply a time.
    book.updateEntry(key, entry, nowSeconds());
}

void Iot2Bean::publishResult()
{
    publishFromSession([this] { return book.resultMessage(); });
}

void Iot2Bean::alarmOperate(int camera, int detectIndex, int breakMethod, const QString &operatorName)
{
    publishFromSession(
        [&] { return book.alarmOperate(camera, detectIndex, breakMethod, operatorName, nowSeconds()); });
}

void Iot2Bean::detectPicture(int camera, int detectIndex, bool result, const QString &path)
{
    // isSendPicture is read inside build, which runs under stateLock, so it cannot change between
    // the check and the message.
    publishFromSession(
        [&] { return book.detectPicture(camera, detectIndex, result, path, settings.isSendPicture, nowSeconds()); });
}

void Iot2Bean::recordOperate(const QString &operatorName, const QString &text, const QString &type)
{
    // Log lines do not depend on the session, so no book access or stateLock is needed beyond
    // taking the snapshot.
    const std::shared_ptr<PublishReactor> target = currentReactor();
    if (!target)
        return;
    OperateMessage message;
    message.message = text;
    message.operatorName = operatorName;
    message.type = type;
    message.operateTime = nowSeconds();
    target->publish(message);
}

int Iot2Bean::iotWorkStatus() const
{
    const std::shared_ptr<PublishReactor> current = currentReactor();
    if (!current)
        return kNoLink;
    // The report is copied before the liveness check. A dead link still returns -3 whatever the
    // report says.
    const sIotWorkInfoResp report = workInfo();
    if (!current->isAlive())
        return kNoLink;
    // A time without a zone is the agent's local time.
    const QDateTime stamp = QDateTime::fromString(report.lastSyncTime, Qt::ISODate);
    // Example: a stamp 25 s old, or 25 s ahead, gives -1. A stamp that cannot be parsed also gives
    // -1.
    if (!stamp.isValid() || std::llabs(stamp.secsTo(QDateTime::currentDateTimeUtc())) > kFreshReportSeconds)
        return kNoReport;
    // A negative agent status is folded into -1. For example, -2 gives -1 and 3 gives 3.
    return report.workingStatus < 0 ? kNoReport : report.workingStatus;
}

bool Iot2Bean::isBound() const
{
    // Only status 0 returns false here. The values -3 and -1 fall through to the stored company
    // id.
    if (iotWorkStatus() == 0)
        return false;
    return workInfo().belongCompanyId >= 0;
}

Iot2BeanConfig Iot2Bean::config() const
{
    std::lock_guard<std::mutex> guard(stateLock);
    return settings;
}

void Iot2Bean::setConfig(const Iot2BeanConfig &next)
{
    std::lock_guard<std::mutex> guard(stateLock);
    settings = next;
}

std::optional<CycleSession> Iot2Bean::session() const
{
    std::lock_guard<std::mutex> guard(stateLock);
    return book.current();
}

sIotWorkInfoResp Iot2Bean::workInfo() const
{
    std::lock_guard<std::mutex> guard(lock);
    return info;
}

std::shared_ptr<PublishReactor> Iot2Bean::currentReactor() const
{
    std::lock_guard<std::mutex> guard(stateLock);
    return reactor;
}

bool Iot2Bean::isCurrentReactor(const PublishReactor *candidate) const
{
    std::lock_guard<std::mutex> guard(stateLock);
    // Compares addresses only, so a retiring reactor can tell it has been replaced.
    return reactor.get() == candidate;
}

DeviceSetMessage Iot2Bean::deviceSetMessage() const
{
    DeviceSetMessage message;
    // Each field comes through its own locked accessor. The identity and the settings are
    // therefore separate snapshots.
    message.deviceId = deviceId();
    message.encryptDeviceId = deviceIdForServer();
    const Iot2BeanConfig current = config();
    message.deviceName = current.deviceName;
    message.cameraCount = current.cameraNum;
    return message;
}

void Iot2Bean::storeWorkReport(const QByteArray &answer)
{
    std::lock_guard<std::mutex> guard(lock);
    // An answer that read rejects leaves the previous report untouched, and the false result is
    // ignored here.
    info.read(answer);
}

void Iot2Bean::reactorCreated()
{
    std::lock_guard<std::mutex> guard(reactorsMutex);
    ++liveReactors;
}

void Iot2Bean::reactorDestroyed()
{
    std::lock_guard<std::mutex> guard(reactorsMutex);
    --liveReactors;
    // Wakes end(), which rechecks the count under reactorsMutex.
    reactorsGone.notify_all();
}

}  // namespace Iot2BeanNS
