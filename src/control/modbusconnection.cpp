#include "modbusconnection.h"

#include <QHostAddress>
#include <QTcpSocket>

namespace {

// A master that keeps sending bytes which start no request would fill the
// log; what was dropped is summed up at most this often.
constexpr qint64 kDropReportIntervalMs = 10000;
constexpr size_t kReadChunkBytes = 4096;

}  // namespace

ModbusConnection::ModbusConnection(QTcpSocket *socket, ModbusRegisterBank &bank)
    : QObject(socket)
    , socket(socket)
    , session(bank)
    , arrival(kReadChunkBytes)
{
    // Replies go out at once; a master waits for each before it asks again.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // A master whose cable was pulled never says goodbye; keep-alive finds
    // it so that its socket is freed too.
    socket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    connect(socket, &QTcpSocket::readyRead, this, &ModbusConnection::receive);
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
}

void ModbusConnection::receive()
{
    while (socket->bytesAvailable() > 0) {
        const qint64 got = socket->read(reinterpret_cast<char *>(arrival.data()), qint64(arrival.size()));
        if (got <= 0)
            break;
        session.receive(arrival.data(), static_cast<size_t>(got), replies, writes);
    }
    reportDropped(session.takeDroppedBytes());
    if (!replies.empty()) {
        socket->write(reinterpret_cast<const char *>(replies.data()), qint64(replies.size()));
        socket->flush();
        replies.clear();
    }
    for (const ModbusSession::Written &range : writes) {
        QList<int> addresses;
        for (int i = 0; i < range.count; ++i)
            addresses << range.start + i;
        emit written(addresses);
    }
    writes.clear();
}

void ModbusConnection::reportDropped(int count)
{
    droppedSinceReport += count;
    if (droppedSinceReport == 0 || (sinceDropReport.isValid() && sinceDropReport.elapsed() < kDropReportIntervalMs))
        return;
    qWarning("Modbus: %d bytes from %s:%u started no request and were dropped", droppedSinceReport,
             qUtf8Printable(socket->peerAddress().toString()), unsigned(socket->peerPort()));
    droppedSinceReport = 0;
    sinceDropReport.start();
}
