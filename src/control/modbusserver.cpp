#include "modbusserver.h"

#include "machineenv.h"
#include "modbusconnection.h"

#include <QEventLoop>
#include <QSemaphore>
#include <QTcpServer>
#include <QThreadPool>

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

ModbusServer::ModbusServer(QObject *parent)
    : ModbusServer(configuredAddress(), MachineEnv::modbusPort(), parent)
{
}

ModbusServer::ModbusServer(const QHostAddress &address, quint16 port, QObject *parent)
    : QObject(parent)
    , socketThreadPool(std::make_unique<QThreadPool>())
{
    // Written registers cross to the interface thread in a queued signal.
    qRegisterMetaType<QList<int>>("QList<int>");
    qRegisterMetaType<ModbusWrittenRegisters>("ModbusWrittenRegisters");
    socketThreadPool->setMaxThreadCount(1);
    socketThreadPool->setExpiryTimeout(-1);
    start(address, port);
}

ModbusServer::~ModbusServer()
{
    close();
}

void ModbusServer::start(const QHostAddress &address, quint16 port)
{
    QSemaphore started;
    socketThreadPool->start(QRunnable::create([this, address, port, &started] { listen(address, port, &started); }));
    started.acquire();
}

namespace {

// Hands every accepted socket to a connection of its own, which it deletes
// when the master goes.
class ModbusListener : public QTcpServer
{
public:
    ModbusListener(ModbusRegisterBank &bank, ModbusServer &server)
        : bank(bank), server(server)
    {
    }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto *connection = new ModbusConnection(descriptor, bank, this);
        qDebug("connect ip: %s", qUtf8Printable(connection->peer()));
        connect(connection, &ModbusConnection::written, &server, &ModbusServer::sigWriteChange, Qt::DirectConnection);
        connect(connection, &ModbusConnection::closed, connection, &QObject::deleteLater);
    }

private:
    ModbusRegisterBank &bank;
    ModbusServer &server;
};

}  // namespace

// The pool's thread: the listener and every connection live here, in this
// event loop, until readyToClose.
void ModbusServer::listen(const QHostAddress &address, quint16 port, QSemaphore *started)
{
    QEventLoop loop;
    connect(this, &ModbusServer::readyToClose, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    ModbusListener server(map, *this);
    if (!server.listen(address, port)) {
        qWarning("Modbus: cannot listen on %s port %u (%s); running without Modbus",
                 qUtf8Printable(address.toString()), unsigned(port), qUtf8Printable(server.errorString()));
        started->release();
        return;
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
    socketThreadPool.reset();
}
