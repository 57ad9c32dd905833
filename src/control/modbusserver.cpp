#include "control/modbusserver.h"

#include "machineenv.h"
#include "control/modbusconnection.h"
#include "base/threadidentity.h"

#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QSemaphore>
#include <QTcpServer>
#include <QThreadPool>

#include <algorithm>

namespace {

constexpr int kStopTimeoutMs = 5000;

QHostAddress configuredAddress()
{
    const QString text = MachineEnv::modbusAddress();
    if (text.isEmpty())
        return QHostAddress(QHostAddress::Any);
    const QHostAddress address(text);
    if (address.isNull()) {
        qWarning("Modbus: MOULD_MODBUS_ADDRESS \"%s\" is no address; listening on every address",
                 qUtf8Printable(text));
        return QHostAddress(QHostAddress::Any);
    }
    return address;
}

}  // namespace

ModbusServer::ModbusServer(QObject *parent, Serving serving)
    : ModbusServer(configuredAddress(), MachineEnv::modbusPort(), parent, serving)
{
}

ModbusServer::ModbusServer(const QHostAddress &address, quint16 port, QObject *parent, Serving serving,
                           Limits limits)
    : QObject(parent)
    , limits(limits)
    , socketThreadPool(std::make_unique<QThreadPool>())
{
    // For receivers that take the written registers queued.
    qRegisterMetaType<QList<int>>("QList<int>");
    qRegisterMetaType<ModbusWrittenRegisters>("ModbusWrittenRegisters");
    socketThreadPool->setMaxThreadCount(1);
    socketThreadPool->setExpiryTimeout(-1);
    start(address, port, serving);
}

void ModbusServer::startServing()
{
    emit servingStarted();
}

ModbusServer::~ModbusServer()
{
    close();
}

void ModbusServer::reportWritten(const ModbusWrittenRegisters &written)
{
    // Through ThreadCalls rather than a queued signal: ThreadSanitizer
    // follows its hand-over of the registers, not Qt's event queue.
    ownerCalls.post([this, written] { emit sigWriteChange(written); });
}

void ModbusServer::start(const QHostAddress &address, quint16 port, Serving serving)
{
    QSemaphore started;
    socketThreadPool->start(QRunnable::create([this, address, port, serving, &started] {
        const ThreadEnd::Scope end(listenEnd);
        nameCallingThread("modbus");
        listen(address, port, serving, &started);
    }));
    started.acquire();
}

namespace {

// Hands every accepted socket to a connection of its own, which it deletes
// when the master goes, when it has been idle too long, or when a new
// master needs its place.
class ModbusListener : public QTcpServer
{
public:
    ModbusListener(ModbusRegisterBank &bank, ModbusServer &server, const ModbusServer::Limits &limits)
        : bank(bank), server(server), limits(limits)
    {
        idleWatch.setInterval(std::max(kMinIdleCheckMs, limits.idleTimeoutMs / kIdleChecksPerTimeout));
        connect(&idleWatch, &QTimer::timeout, this, [this] { closeIdle(); });
        idleWatch.start();
    }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        dropGone();
        if (live.size() >= std::max(1, limits.maxConnections))
            makeRoom();
        auto *connection = new ModbusConnection(descriptor, bank, this);
        qDebug("connect ip: %s", qUtf8Printable(connection->peer()));
        connect(connection, &ModbusConnection::written, &server, &ModbusServer::reportWritten, Qt::DirectConnection);
        connect(connection, &ModbusConnection::closed, connection, &QObject::deleteLater);
        live.append(connection);
    }

private:
    static constexpr int kMinIdleCheckMs = 50;
    static constexpr int kIdleChecksPerTimeout = 4;

    void dropGone()
    {
        live.removeAll(QPointer<ModbusConnection>());
    }

    // The connection idle longest goes first.
    void makeRoom()
    {
        ModbusConnection *oldest = nullptr;
        for (const QPointer<ModbusConnection> &connection : qAsConst(live)) {
            if (connection && (!oldest || connection->idleNs() > oldest->idleNs()))
                oldest = connection;
        }
        if (!oldest)
            return;
        qWarning("Modbus: %d masters connected, the most allowed; closing %s, idle for %lld ms",
                 static_cast<int>(live.size()), qUtf8Printable(oldest->peer()), oldest->idleMs());
        live.removeAll(oldest);
        oldest->disconnectMaster();
    }

    void closeIdle()
    {
        dropGone();
        const QList<QPointer<ModbusConnection>> connections = live;
        for (const QPointer<ModbusConnection> &connection : connections) {
            if (!connection || connection->idleMs() < limits.idleTimeoutMs)
                continue;
            qInfo("Modbus: closing %s, idle for %lld ms", qUtf8Printable(connection->peer()), connection->idleMs());
            live.removeAll(connection);
            connection->disconnectMaster();
        }
    }

    ModbusRegisterBank &bank;
    ModbusServer &server;
    const ModbusServer::Limits limits;
    QList<QPointer<ModbusConnection>> live;
    QTimer idleWatch;
};

}  // namespace

// The pool's thread: the listener and every connection live here, in this
// event loop, until readyToClose.
void ModbusServer::listen(const QHostAddress &address, quint16 port, Serving serving, QSemaphore *started)
{
    QEventLoop loop;
    connect(this, &ModbusServer::readyToClose, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    ModbusListener server(map, *this, limits);
    if (!server.listen(address, port)) {
        qWarning("Modbus: cannot listen on %s port %u (%s); running without Modbus",
                 qUtf8Printable(address.toString()), unsigned(port), qUtf8Printable(server.errorString()));
        started->release();
        return;
    }
    if (serving == Serving::Later) {
        // No event is handled before the loop runs, so no master was taken
        // yet: none is before the registers hold what the program loaded.
        server.pauseAccepting();
        connect(this, &ModbusServer::servingStarted, &server, [&server] {
            qInfo("Modbus: serving");
            server.resumeAccepting();
        }, Qt::QueuedConnection);
    }
    boundPort = server.serverPort();
    listening = true;
    qInfo("Modbus: listening on %s port %u", qUtf8Printable(address.toString()), unsigned(boundPort.load()));
    started->release();  // `started` is gone from here on
    loop.exec();
    listening = false;
    boundPort = 0;
    // The connections are the listener's children: every one closes here.
}

void ModbusServer::close()
{
    if (!socketThreadPool)
        return;
    emit readyToClose();
    if (!socketThreadPool->waitForDone(kStopTimeoutMs))
        qInfo("socketThreadPool_->waitForDone error!");
    listenEnd.take();
    socketThreadPool.reset();
}
