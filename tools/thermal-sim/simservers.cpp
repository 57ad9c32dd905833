/*
 * Serves the fake camera over two TCP ports that share the SimCamera given at construction. The
 * HTTP server buffers each connection's bytes until the header and any Content-Length body are
 * complete, passes the request to SimCamera::handle and writes one JSON reply before closing. The
 * stream server registers a connection once it sends the stream path line. A timer then pushes the
 * camera's current frame, a header followed by little-endian 16-bit pixels, to every registered
 * client.
 */
#include "simservers.h"

#include "thermalstreamformat.h"

#include <QTcpSocket>
#include <QtEndian>

namespace {

// Once a connection has buffered more than this, it is aborted without a reply.
constexpr int kMaxRequestBytes = 4 * 1024 * 1024;
const QByteArray kHeaderEnd = "\r\n\r\n";
const QByteArray kStreamPath = "/video/raw";
constexpr int kMillisecondsPerSecond = 1000;

// Codes other than those listed get the generic phrase, so 500 goes out as "HTTP/1.1 500 Status".
QByteArray reasonOf(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    default:
        return "Status";
    }
}

}  // namespace

SimHttpServer::SimHttpServer(SimCamera *camera, QObject *parent) : QObject(parent), camera(camera)
{
    connect(&server, &QTcpServer::newConnection, this, &SimHttpServer::accept);
}

bool SimHttpServer::listen(const QHostAddress &address, quint16 port)
{
    return server.listen(address, port);
}

void SimHttpServer::accept()
{
    // Drains every queued connection; each socket is owned by this object and deleted after it
    // disconnects.
    while (QTcpSocket *socket = server.nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readRequest(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void SimHttpServer::readRequest(QTcpSocket *socket)
{
    // readyRead can deliver a request in pieces, so bytes build up in a socket property across
    // calls.
    const QByteArray pending = socket->property("pending").toByteArray() + socket->readAll();
    socket->setProperty("pending", pending);
    if (pending.size() > kMaxRequestBytes) {
        socket->abort();
        return;
    }
    const int headEnd = pending.indexOf(kHeaderEnd);
    if (headEnd < 0)
        return;
    // Lines still end in '\r' and trimmed() strips it; the header name is matched
    // case-insensitively, and the last Content-Length wins.
    const QList<QByteArray> lines = pending.left(headEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    int bodyBytes = 0;
    for (const QByteArray &line : lines) {
        const int colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == "content-length")
            bodyBytes = line.mid(colon + 1).trimmed().toInt();
    }
    const int bodyStart = headEnd + kHeaderEnd.size();
    // With the blank line at 60 and Content-Length 10, the body starts at 64 and 74 bytes are
    // needed before handling.
    if (pending.size() < bodyStart + bodyBytes)
        return;
    // The request is complete, so further bytes on this connection must not start a second reply.
    disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
    // Needs method, target and version; anything shorter is dropped without a reply.
    if (requestLine.size() < 3) {
        socket->abort();
        return;
    }
    const QByteArray target = requestLine.at(1);
    // A muted camera takes requests and never answers; the test side
    // (/sim/) still does.
    if (camera->muted() && !target.startsWith("/sim/"))
        return;
    const SimCamera::Reply reply = camera->handle(requestLine.at(0), target, pending.mid(bodyStart, bodyBytes));
    QByteArray message = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonOf(reply.status) + "\r\n";
    message += "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(reply.body.size())
               + "\r\nConnection: close\r\n\r\n" + reply.body;
    socket->write(message);
    // Matches the Connection: close header; each connection carries exactly one request.
    socket->disconnectFromHost();
}

SimStreamServer::SimStreamServer(SimCamera *camera, int framesPerSecond, QObject *parent)
    : QObject(parent), camera(camera)
{
    connect(&server, &QTcpServer::newConnection, this, &SimStreamServer::accept);
    connect(&clock, &QTimer::timeout, this, &SimStreamServer::sendFrame);
    // Integer division sets the interval: 30 fps gives 33 ms, and 0 or a negative rate is treated
    // as 1, giving 1000 ms.
    clock.start(kMillisecondsPerSecond / qMax(1, framesPerSecond));
}

bool SimStreamServer::listen(const QHostAddress &address, quint16 port)
{
    return server.listen(address, port);
}

void SimStreamServer::accept()
{
    while (QTcpSocket *socket = server.nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            // Waits for a whole line; trimming accepts both "\n" and "\r\n" after the path.
            if (!socket->canReadLine())
                return;
            const QByteArray path = socket->readLine().trimmed();
            disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
            if (path != kStreamPath) {
                socket->disconnectFromHost();
                return;
            }
            clients.append(QPointer<QTcpSocket>(socket));
        });
    }
}

void SimStreamServer::sendFrame()
{
    // QPointer turns null once a socket is deleted, so closed clients are pruned here.
    clients.removeAll(QPointer<QTcpSocket>());
    if (!camera->streaming() || clients.isEmpty())
        return;
    ThermalStreamFormat::FrameHeader header;
    header.width = camera->frameWidth();
    header.height = camera->frameHeight();
    // The sequence advances only for frames actually built, that is while streaming with at least
    // one client.
    header.sequence = sequence++;
    header.payloadBytes = ThermalStreamFormat::payloadBytesFor(header.width, header.height);
    QByteArray frame(int(ThermalStreamFormat::kHeaderBytes + header.payloadBytes), Qt::Uninitialized);
    ThermalStreamFormat::encodeHeader(header, reinterpret_cast<unsigned char *>(frame.data()));
    const QVector<quint16> &pixels = camera->frame();
    qToLittleEndian<quint16>(pixels.constData(), pixels.size(), frame.data() + ThermalStreamFormat::kHeaderBytes);
    for (const QPointer<QTcpSocket> &client : qAsConst(clients)) {
        // A client that cannot keep up skips frames rather than piling them up.
        if (client && client->bytesToWrite() < frame.size())
            client->write(frame);
    }
}
