#pragma once

#include "publish/iot2beanconfig.h"
#include "publish/publishenvelope.h"

#include <QAbstractSocket>
#include <QObject>
#include <QString>

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>

class QThread;
class QTimer;
class QWebSocket;

namespace Iot2BeanNS {

class Iot2Bean;

// The IoT bean's link to the local publishing agent, in a thread of its
// own: it starts the agent when it is not running, keeps one WebSocket to it
// on loopback, proves the link with a ping every second (the agent answers
// with its work report), and sends the queued messages. A message that
// finds the link down is dropped.
//
// A reactor is made by create() and owned through shared pointers; when the
// last one goes it retires in its own thread (closes its socket, stops its
// timer, drops its queue, starts its successor) and is deleted as its thread
// ends. Nobody waits for that, so replacing a reactor never blocks the
// caller.
class PublishReactor : public QObject
{
    Q_OBJECT
public:
    static std::shared_ptr<PublishReactor> create(const Iot2BeanConfig &config, Iot2Bean *bean);
    ~PublishReactor() override;

    // Any thread: queues the message and returns.
    template <class Message>
    void publish(const Message &message)
    {
        publishPayload(QByteArray(Message::kTopic), message.payload().indented());
    }
    void publishPayload(const QByteArray &topic, const QByteArray &message);

    // A sign of life from the agent within the last 3 seconds.
    bool isAlive() const;
    QString url() const { return address; }

    // `successor` replaces this reactor: it starts when this one retires,
    // after the agent work this one still has queued (ending the agent,
    // say). Until then this reactor keeps it alive, so successors start in
    // the order they were made.
    void handOver(std::shared_ptr<PublishReactor> successor);

    // Reactors alive in the process (tests and the benchmark wait on it).
    static int liveCount();

    static constexpr int kHeartbeatMs = 1000;
    static constexpr int kAliveSeconds = 3;
    // Heartbeat ticks of reconnection attempts before the agent is started.
    static constexpr int kReconnectTicks = 10;
    // Messages sent per pass of the reactor's event loop.
    static constexpr int kSendBatch = 64;
    // How long a stopped link waits for the agent to answer its close.
    static constexpr int kCloseGraceMs = 1000;

public Q_SLOTS:
    void start();
    void stop();
    void restartIotProccess(bool start);
    void _prepareSend();
    void onWebSocketConnected();
    void onWebSocketDisconnected();
    void onWebSocketError(QAbstractSocket::SocketError error);
    void onWebSocketTextMessageReceived(const QString &message);

private Q_SLOTS:
    void heartbeat();
    void onPong(quint64 elapsedTime, const QByteArray &payload);
    void retire();

private:
    PublishReactor(const Iot2BeanConfig &config, Iot2Bean *bean);
    bool inOwnThread() const;
    // The socket is still looking up or connecting (WebSocket handshake included).
    bool dialling() const;
    // Drops the link; returns the socket whose closing handshake is under way, if any.
    QWebSocket *releaseLink();
    void endAgentIfPending();
    void publishDeviceSet();
    void enqueue(PublishEnvelope envelope, bool first);
    void sendOne(const PublishEnvelope &envelope);

    const Iot2BeanConfig config;
    const QString address;
    Iot2Bean *const bean;
    QThread *worker = nullptr;
    QWebSocket *socket = nullptr;
    QTimer *heartbeatTimer = nullptr;
    std::atomic<qint64> lastSeen{0};
    std::atomic<bool> retired{false};
    std::atomic<bool> waitingForPredecessor{false};
    bool halted = false;  // stopped, in the reactor's thread
    bool agentEndPending = false;  // stopped; the agent ends once the close is answered

    std::mutex queueLock;
    std::deque<PublishEnvelope> queue;
    bool sendScheduled = false;  // a _prepareSend call is posted (under queueLock)

    std::mutex lifetimeLock;
    std::mutex successorLock;
    std::shared_ptr<PublishReactor> successor;
};

}  // namespace Iot2BeanNS
