/*
 * Runs a loopback TCP server that upgrades each connection to WebSocket and logs its traffic.
 * accept registers each socket in `connections` with its own number, handshake buffer and frame
 * decoder. read feeds the bytes to the handshake parser until the connection is open and to the
 * decoder after that; handle records each decoded frame and answers pings and closes. A timer runs
 * watch, which ends the process when the folder disappears or no client was connected for the idle
 * time; idleSinceMs, set at start-up and when the last client leaves, is the clock both share.
 */
#include "agentserver.h"

#include "agentbehaviour.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextStream>
#include <QTimer>

namespace {

// How often watch runs, so the folder and idle checks react within half a second.
constexpr int kWatchMs = 500;
constexpr int kMsPerSecond = 1000;

}  // namespace

AgentServer::AgentServer(const QString &folder, QObject *parent)
    : QObject(parent)
    , folder(QDir(folder).absolutePath())
    , server(new QTcpServer(this))
    , frames(QDir(folder).filePath(QStringLiteral("frames.log")))
{
    // Appending keeps the lines of earlier runs in the same folder; if opening fails the server
    // still runs, but record's writes cannot reach the file.
    if (!frames.open(QIODevice::WriteOnly | QIODevice::Append))
        log(QStringLiteral("cannot write %1").arg(frames.fileName()));
    connect(server, &QTcpServer::newConnection, this, &AgentServer::accept);
    // Idle time counts from start-up, so a server that no client ever reaches also ends.
    idleSinceMs = QDateTime::currentMSecsSinceEpoch();
    auto *watcher = new QTimer(this);
    connect(watcher, &QTimer::timeout, this, &AgentServer::watch);
    watcher->start(kWatchMs);
}

bool AgentServer::listen(quint16 port)
{
    if (!server->listen(QHostAddress::LocalHost, port)) {
        log(QStringLiteral("cannot listen on 127.0.0.1:%1: %2").arg(port).arg(server->errorString()));
        return false;
    }
    log(QStringLiteral("listening on 127.0.0.1:%1").arg(port));
    return true;
}

void AgentServer::log(const QString &text)
{
    // Opened and closed for each line, so the log may be read or removed while the server runs.
    QFile file(QDir(folder).filePath(QStringLiteral("agent.log")));
    if (file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        QTextStream(&file) << QDateTime::currentDateTime().toString(Qt::ISODateWithMs) << ' ' << text << '\n';
}

void AgentServer::record(const QJsonObject &line)
{
    QJsonObject stamped = line;
    // Each line gets its receive time in ms since the epoch; flushing at once lets frames.log be
    // read while the connection is still open.
    stamped.insert(QStringLiteral("ms"), QDateTime::currentMSecsSinceEpoch());
    frames.write(QJsonDocument(stamped).toJson(QJsonDocument::Compact) + '\n');
    frames.flush();
}

void AgentServer::watch()
{
    if (!QFileInfo::exists(folder)) {
        log(QStringLiteral("folder removed, ending"));
        // exit makes app.exec return 0 once control is back in the event loop.
        QCoreApplication::exit(0);
        return;
    }
    const AgentBehaviour behaviour = AgentBehaviour::read(QDir(folder).filePath(QStringLiteral("agent.json")));
    // Example: with idleExitSeconds 120, the process ends on the first tick more than 120000 ms
    // after the last client left.
    if (connections.isEmpty()
        && QDateTime::currentMSecsSinceEpoch() - idleSinceMs > qint64(behaviour.idleExitSeconds) * kMsPerSecond) {
        log(QStringLiteral("no client for %1 s, ending").arg(behaviour.idleExitSeconds));
        QCoreApplication::exit(0);
    }
}

void AgentServer::accept()
{
    // Takes every pending connection, since one newConnection signal can stand for several.
    while (QTcpSocket *socket = server->nextPendingConnection()) {
        Connection connection;
        // Numbers start at 1 and are never reused, so the lines of different connections stay
        // apart in frames.log.
        connection.number = ++connectionCount;
        connections.insert(socket, connection);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        // Queued: a disconnect may be signalled from inside read().
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { dropped(socket); }, Qt::QueuedConnection);
    }
}

void AgentServer::dropped(QTcpSocket *socket)
{
    // A socket not found here is still deleted below.
    const auto found = connections.find(socket);
    if (found != connections.end()) {
        record({{QStringLiteral("connection"), found->number}, {QStringLiteral("event"), QStringLiteral("closed")}});
        connections.erase(found);
    }
    // Idle time counts from the moment the last client left.
    if (connections.isEmpty())
        idleSinceMs = QDateTime::currentMSecsSinceEpoch();
    // The socket is deleted once control returns to the event loop.
    socket->deleteLater();
}

void AgentServer::read(QTcpSocket *socket)
{
    const auto found = connections.find(socket);
    if (found == connections.end())
        return;
    Connection &connection = *found;
    QByteArray bytes = socket->readAll();
    // Until the connection is open, bytes collect in `handshake`, since the request header may
    // arrive over several reads.
    if (!connection.open) {
        connection.handshake.append(bytes);
        const WsFrame::Handshake h = WsFrame::parseHandshake(connection.handshake);
        // Header not ended yet and not over the size limit: wait for more bytes.
        if (!h.complete)
            return;
        if (!h.valid) {
            log(QStringLiteral("connection %1 refused: %2").arg(connection.number).arg(h.problem));
            // A refused client gets a 400 and is disconnected; dropped removes it when the
            // disconnect signal arrives.
            socket->write(WsFrame::badRequestResponse());
            socket->disconnectFromHost();
            return;
        }
        socket->write(WsFrame::handshakeResponse(h.key));
        connection.open = true;
        record({{QStringLiteral("connection"), connection.number},
                {QStringLiteral("event"), QStringLiteral("open")},
                {QStringLiteral("path"), h.path}});
        // Bytes after the header end may already be the first frames, so they go on to the
        // decoder. Example: a 180-byte read whose header ends at consumed = 150 passes its last 30
        // bytes on.
        bytes = connection.handshake.mid(h.consumed);
        connection.handshake.clear();
    }
    // Frames decoded before a protocol error are still handled; the error is answered after them.
    for (const WsFrame::Frame &frame : connection.decoder.feed(bytes))
        handle(socket, connection, frame);
    if (connection.decoder.failed()) {
        log(QStringLiteral("connection %1: %2").arg(connection.number).arg(connection.decoder.failureText()));
        // Closes with the decoder's own code, e.g. 1009 for a frame over the payload limit.
        socket->write(WsFrame::encodeClose(connection.decoder.failureCode()));
        socket->disconnectFromHost();
    }
}

void AgentServer::handle(QTcpSocket *socket, Connection &connection, const WsFrame::Frame &frame)
{
    // Every frame is recorded before any answer, so frames.log also holds the pings and closes.
    QJsonObject line{{QStringLiteral("connection"), connection.number},
                     {QStringLiteral("event"), QStringLiteral("frame")},
                     {QStringLiteral("opcode"), int(frame.opcode)},
                     {QStringLiteral("fin"), frame.fin}};
    if (frame.opcode == WsFrame::Close) {
        // The first two bytes of a close payload are the code, so only the rest is recorded as
        // text.
        line.insert(QStringLiteral("closeCode"), int(WsFrame::closeCode(frame.payload)));
        line.insert(QStringLiteral("payload"), QString::fromUtf8(frame.payload.mid(2)));
    } else {
        line.insert(QStringLiteral("payload"), QString::fromUtf8(frame.payload));
    }
    record(line);

    if (frame.opcode == WsFrame::Ping) {
        // An agent.json missing or unreadable at this moment gives the default report pong.
        const AgentBehaviour behaviour = AgentBehaviour::read(QDir(folder).filePath(QStringLiteral("agent.json")));
        QByteArray payload;
        if (behaviour.pongPayload(frame.payload, payload))
            socket->write(WsFrame::encode(WsFrame::Pong, payload));
    } else if (frame.opcode == WsFrame::Close) {
        const quint16 code = WsFrame::closeCode(frame.payload);
        // 1005 only marks an absent code, so such a close is answered with 1000; any other code is
        // echoed back before disconnecting.
        socket->write(WsFrame::encodeClose(code == WsFrame::kCloseNoStatus ? WsFrame::kCloseNormal : code));
        socket->disconnectFromHost();
    }
}
