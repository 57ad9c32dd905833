#include "publish/publishreactor.h"

#include "publish/agentprocess.h"
#include "publish/iot2bean.h"

#include <QDateTime>
#include <QDebug>
#include <QFileInfo>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>

namespace Iot2BeanNS {
namespace {

constexpr char kLoopbackHost[] = "127.0.0.1";

// Heartbeat ticks without a live link, shared by every reactor: a new
// reactor goes on counting where its predecessor stopped.
std::atomic<int> failureCount{0};
std::atomic<int> liveReactors{0};

qint64 nowSeconds()
{
    return QDateTime::currentSecsSinceEpoch();
}

QByteArray pingPayload(const BeanStats &stats)
{
    return JsonObjectText()
        .setInteger(QStringLiteral("ng"), stats.ng)
        .setInteger(QStringLiteral("status"), stats.status)
        .setInteger(QStringLiteral("total"), stats.total)
        .compact();
}

}  // namespace

std::shared_ptr<PublishReactor> PublishReactor::create(const Iot2BeanConfig &config, Iot2Bean *bean)
{
    // The last owner only asks the reactor to retire; it is deleted in its
    // own thread as that thread ends.
    return std::shared_ptr<PublishReactor>(new PublishReactor(config, bean), [](PublishReactor *reactor) {
        std::lock_guard<std::mutex> lock(reactor->lifetimeLock);
        QMetaObject::invokeMethod(reactor, "retire", Qt::QueuedConnection);
    });
}

PublishReactor::PublishReactor(const Iot2BeanConfig &config, Iot2Bean *bean)
    : config(config)
    , address(QStringLiteral("ws://%1:%2").arg(QLatin1String(kLoopbackHost)).arg(config.localIotProcessPort))
    , bean(bean)
    , worker(new QThread)
{
    ++liveReactors;
    if (bean)
        bean->reactorCreated();
    worker->setObjectName(QStringLiteral("publish"));
    moveToThread(worker);
    connect(worker, &QThread::finished, this, &QObject::deleteLater);
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
}

PublishReactor::~PublishReactor()
{
    {
        // Ordered after the last owner's request, also for ThreadSanitizer,
        // which does not see the order Qt's event queue gives them.
        std::lock_guard<std::mutex> lock(lifetimeLock);
    }
    delete socket;
    if (bean)
        bean->reactorDestroyed();
    --liveReactors;
}

int PublishReactor::liveCount()
{
    return liveReactors.load();
}

bool PublishReactor::inOwnThread() const
{
    return QThread::currentThread() == thread();
}

bool PublishReactor::isAlive() const
{
    const qint64 since = nowSeconds() - lastSeen.load();
    return since >= 0 && since <= kAliveSeconds;
}

void PublishReactor::handOver(std::shared_ptr<PublishReactor> next)
{
    next->waitingForPredecessor = true;
    std::lock_guard<std::mutex> lock(successorLock);
    successor = std::move(next);
}

void PublishReactor::start()
{
    if (!inOwnThread()) {
        QMetaObject::invokeMethod(this, "start", Qt::QueuedConnection);
        return;
    }
    if (retired)
        return;
    halted = false;
    agentEndPending = false;  // started again: the agent stays
    restartIotProccess(true);
    releaseLink();

    socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, nullptr);
    connect(socket, &QWebSocket::connected, this, &PublishReactor::onWebSocketConnected);
    connect(socket, &QWebSocket::disconnected, this, &PublishReactor::onWebSocketDisconnected);
    connect(socket, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), this,
            &PublishReactor::onWebSocketError);
    connect(socket, &QWebSocket::textMessageReceived, this, &PublishReactor::onWebSocketTextMessageReceived);
    connect(socket, &QWebSocket::pong, this, &PublishReactor::onPong);

    heartbeatTimer = new QTimer(this);
    connect(heartbeatTimer, &QTimer::timeout, this, &PublishReactor::heartbeat);
    heartbeatTimer->start(kHeartbeatMs);

    qDebug() << "Connecting to WebSocket server:" << address;
    socket->open(QUrl(address));
}

void PublishReactor::stop()
{
    if (!inOwnThread()) {
        QMetaObject::invokeMethod(this, "stop", Qt::QueuedConnection);
        return;
    }
    halted = true;
    QWebSocket *closing = releaseLink();
    if (!closing) {
        restartIotProccess(false);
        return;
    }
    // The agent is ended once it has answered the close (or after a grace
    // time): killed at once it would never read the close frame.
    agentEndPending = true;
    connect(closing, &QWebSocket::disconnected, this, &PublishReactor::endAgentIfPending);
    QTimer::singleShot(kCloseGraceMs, this, &PublishReactor::endAgentIfPending);
}

void PublishReactor::endAgentIfPending()
{
    if (!agentEndPending)
        return;
    agentEndPending = false;
    restartIotProccess(false);
}

QWebSocket *PublishReactor::releaseLink()
{
    lastSeen = 0;
    QWebSocket *closing = nullptr;
    if (socket) {
        // A closing socket's late signals must not touch the next one's state.
        socket->disconnect(this);
        // The closing handshake needs an open link; a socket still dialling
        // is simply dropped. A closing socket stays until the peer answers,
        // or the reactor ends: deleted at once it would drop the close frame.
        if (socket->state() == QAbstractSocket::ConnectedState) {
            closing = socket;
            closing->setParent(this);
            connect(closing, &QWebSocket::disconnected, closing, &QObject::deleteLater);
            QTimer::singleShot(kCloseGraceMs, closing, [closing] { closing->abort(); });
            closing->close(QWebSocketProtocol::CloseCodeNormal, QString());
            closing->flush();
        } else {
            socket->abort();
            socket->deleteLater();
        }
        socket = nullptr;
    }
    if (heartbeatTimer) {
        heartbeatTimer->stop();
        heartbeatTimer->deleteLater();
        heartbeatTimer = nullptr;
    }
    return closing;
}

void PublishReactor::retire()
{
    retired = true;
    // A replaced reactor leaves the agent running: its successor uses it.
    // A stopped one whose close was still unanswered ends the agent now.
    releaseLink();
    endAgentIfPending();
    {
        std::lock_guard<std::mutex> lock(queueLock);
        queue.clear();
    }
    std::shared_ptr<PublishReactor> next;
    {
        std::lock_guard<std::mutex> lock(successorLock);
        next = std::move(successor);
    }
    if (next) {
        next->waitingForPredecessor = false;
        next->start();
    }
    worker->quit();
}

void PublishReactor::restartIotProccess(bool start)
{
    const QString exe = AgentProcess::executablePath();
    const bool running = AgentProcess::isRunning(exe);
    if (start) {
        if (running) {
            qDebug() << AgentProcess::kImageName << "is already running";
        } else if (QFileInfo::exists(exe)) {
            qDebug() << "Found executable at" << exe << ", starting process...";
            AgentProcess::start(exe, AgentProcess::workingFolder());
        } else {
            qDebug() << "Executable not found at" << exe;
        }
        return;
    }
    if (!running) {
        qDebug() << AgentProcess::kImageName << "is not running, nothing to stop.";
        return;
    }
    AgentProcess::stop(exe);
    qDebug() << "Sent kill command to" << AgentProcess::kImageName;
}

void PublishReactor::publishPayload(const QByteArray &topic, const QByteArray &message)
{
    enqueue(PublishEnvelope::make(topic, message), false);
}

void PublishReactor::enqueue(PublishEnvelope envelope, bool first)
{
    // One send request drains what is queued; messages queued meanwhile
    // join it, so a burst does not bury the socket's own events (pongs)
    // under one posted call per message. They leave in the order queued.
    std::lock_guard<std::mutex> lock(queueLock);
    if (first)
        queue.push_front(std::move(envelope));
    else
        queue.push_back(std::move(envelope));
    if (!sendScheduled) {
        sendScheduled = true;
        QMetaObject::invokeMethod(this, "_prepareSend", Qt::QueuedConnection);
    }
}

void PublishReactor::_prepareSend()
{
    // A bounded batch per call: a long queue is worked off in several
    // passes of the event loop, with the socket's events in between.
    for (int sent = 0; sent < kSendBatch; ++sent) {
        PublishEnvelope envelope;
        {
            std::lock_guard<std::mutex> lock(queueLock);
            if (queue.empty()) {
                sendScheduled = false;
                return;
            }
            envelope = std::move(queue.front());
            queue.pop_front();
        }
        sendOne(envelope);
    }
    QMetaObject::invokeMethod(this, "_prepareSend", Qt::QueuedConnection);
}

void PublishReactor::sendOne(const PublishEnvelope &envelope)
{
    if (retired)
        return;
    if (socket && isAlive()) {
        const qint64 sent = socket->sendTextMessage(QString::fromUtf8(envelope.wire()));
        qDebug() << "Start prepareSend:" << envelope.topic << sent;
        return;
    }
    qDebug() << "_prepareSend: not connect";
    // Until its predecessor is gone a reactor may not touch the agent, and a
    // late message (a picture written as the bean was switched off) must not
    // start a stopped one again. A dial under way is left to finish: replacing
    // it for every message of a burst would keep the link down for as long as
    // the burst lasts.
    if (!waitingForPredecessor && !halted && !dialling())
        start();
}

bool PublishReactor::dialling() const
{
    return socket
           && (socket->state() == QAbstractSocket::HostLookupState
               || socket->state() == QAbstractSocket::ConnectingState);
}

void PublishReactor::heartbeat()
{
    if (socket && socket->state() == QAbstractSocket::ConnectedState && isAlive()) {
        failureCount = 0;
        socket->ping(pingPayload(bean->stats()));
    } else {
        const int old = failureCount.fetch_add(1);
        if (socket && socket->state() == QAbstractSocket::ConnectedState) {
            // Connected but silent: a hung agent or a half-open link never
            // recovers by itself, so drop it and dial again.
            qDebug() << "WebSocket silent for more than" << kAliveSeconds << "s, reconnecting";
            socket->abort();
        }
        if (old <= kReconnectTicks) {
            if (socket && socket->state() != QAbstractSocket::ConnectingState
                && socket->state() != QAbstractSocket::ConnectedState)
                socket->open(QUrl(address));
        } else {
            restartIotProccess(true);
            failureCount = 0;
        }
    }
    qDebug() << "isCnted2IotService" << bean->iotWorkStatus() << bean->workInfo().toString();
}

void PublishReactor::onPong(quint64, const QByteArray &payload)
{
    lastSeen = nowSeconds();
    bean->storeWorkReport(payload);
}

void PublishReactor::onWebSocketConnected()
{
    qDebug() << "WebSocket connected successfully";
    lastSeen = nowSeconds();
    if (bean->isCurrentReactor(this) && isAlive())
        publishDeviceSet();
}

void PublishReactor::publishDeviceSet()
{
    // First in the queue, so it is the first frame of the connection even
    // when other messages are waiting.
    enqueue(PublishEnvelope::make(QByteArray(DeviceSetMessage::kTopic), bean->deviceSetMessage().payload().indented()),
            true);
}

void PublishReactor::onWebSocketDisconnected()
{
    qDebug() << "WebSocket disconnected";
    lastSeen = 0;
}

void PublishReactor::onWebSocketError(QAbstractSocket::SocketError error)
{
    qDebug() << "WebSocket error:" << error << (socket ? socket->errorString() : QString());
    lastSeen = 0;
}

void PublishReactor::onWebSocketTextMessageReceived(const QString &message)
{
    qDebug() << "Received WebSocket message:" << message;
    lastSeen = nowSeconds();
}

}  // namespace Iot2BeanNS
