// The HTTP client behind the restc_ calls. Each request opens its own
// connection and waits for the reply with Qt's blocking socket calls on the
// caller's thread. A nested event loop (QNetworkAccessManager) is avoided
// on purpose: the callers run on the interface thread in the middle of the
// cycle step, which must not be re-entered by timers while it waits.

#include "restc.h"

#include "httpreplyparser.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QTcpSocket>

#include <cstring>
#include <mutex>

// Per-connection state: lastReply keeps the last reply body for restc_last_reply, and hasReply
// separates an empty body from no reply at all.
struct restc_connection {
    QHostAddress address;
    quint16 port = 0;
    int timeoutMs = RESTC_DEFAULT_TIMEOUT_MS;
    QByteArray lastReply;
    bool hasReply = false;
};

namespace {

constexpr int kMaxPort = 0xFFFF;

// A std::mutex, so that ThreadSanitizer follows the lock.
std::mutex authorisationLock;
// Shared by every connection of the process; written by restc_set_authroization and read by
// requestHead, both under authorisationLock.
QByteArray authorisationHeader;  // "Basic ..." or empty

int remainingMs(const QDeadlineTimer &deadline)
{
    return int(qMax<qint64>(0, deadline.remainingTime()));
}

QByteArray requestHead(const restc_connection &c, const char *method, const char *path,
                       const char *contentType, int bodyBytes)
{
    QByteArray head;
    head += method;
    head += ' ';
    head += path;
    head += " HTTP/1.1\r\nHost: ";
    head += c.address.toString().toLatin1() + ':' + QByteArray::number(c.port);
    // Connection: close asks the camera to end the connection after the reply, which frames a body
    // sent without a length and keeps each request on its own connection.
    head += "\r\nAccept: application/json\r\nConnection: close\r\n";
    {
        const std::lock_guard<std::mutex> locker(authorisationLock);
        if (!authorisationHeader.isEmpty())
            head += "Authorization: " + authorisationHeader + "\r\n";
    }
    // A bodyBytes of -1 (GET) sends no Content-Type or Content-Length; 0 sends a Content-Length of
    // 0.
    if (bodyBytes >= 0) {
        head += "Content-Type: ";
        head += contentType ? contentType : "application/json";
        head += "\r\nContent-Length: " + QByteArray::number(bodyBytes) + "\r\n";
    }
    head += "\r\n";
    return head;
}

// Sends one request and reads its reply; the HTTP status or a RESTC_ code.
int exchange(restc_connection &c, const QByteArray &request, QByteArray *replyBody)
{
    // One deadline covers connecting, writing and reading, so the time-out bounds the whole
    // request rather than each wait.
    QDeadlineTimer deadline(c.timeoutMs);
    QTcpSocket socket;
    socket.connectToHost(c.address, c.port);
    if (!socket.waitForConnected(remainingMs(deadline)))
        return RESTC_ERR_CONNECT;
    socket.write(request);
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(remainingMs(deadline)))
            return deadline.hasExpired() ? RESTC_ERR_TIMEOUT : RESTC_ERR_CONNECT;
    }

    HttpReplyParser parser(RESTC_MAX_REPLY_BYTES);
    while (parser.state() == HttpReplyParser::Reading) {
        // Data already buffered is fed without waiting. A failed wait means either the peer
        // closed, whose last bytes are fed before closed() settles the reply, or a time-out.
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(remainingMs(deadline))) {
            if (socket.error() == QAbstractSocket::RemoteHostClosedError
                || socket.state() != QAbstractSocket::ConnectedState) {
                parser.feed(socket.readAll());
                parser.closed();
                break;
            }
            return RESTC_ERR_TIMEOUT;
        }
        parser.feed(socket.readAll());
    }
    switch (parser.state()) {
    case HttpReplyParser::Complete:
        *replyBody = parser.body();
        return parser.status();
    case HttpReplyParser::TooLarge:
        return RESTC_ERR_TOO_LARGE;
    default:
        // Failed lands here, including a peer that closed before sending a whole reply.
        return RESTC_ERR_PROTOCOL;
    }
}

int request(restc_connection *c, const char *method, bool sendsBody, const char *path,
            const char *contentType, char *buffer, int capacity, int *length)
{
    // Bad arguments return before anything is sent, leaving *length and the last reply as they
    // were.
    if (!c || !path || !length || capacity < 0 || (capacity > 0 && !buffer))
        return RESTC_NOT_SENT;
    int bodyBytes = -1;
    if (sendsBody) {
        // For POST and PUT, *length on entry is the body size and must fit in capacity.
        bodyBytes = *length;
        if (bodyBytes < 0 || bodyBytes > capacity)
            return RESTC_NOT_SENT;
    }
    QByteArray message = requestHead(*c, method, path, contentType, bodyBytes);
    if (bodyBytes > 0)
        message.append(buffer, bodyBytes);

    // Cleared before the exchange, so a failed request leaves no earlier reply for
    // restc_last_reply.
    c->lastReply.clear();
    c->hasReply = false;
    *length = 0;
    QByteArray reply;
    const int status = exchange(*c, message, &reply);
    // The RESTC_ codes are all below 100, and the parser only completes with a status of 100 or
    // more, so this test separates the two.
    if (status < 100)
        return status;
    c->lastReply = reply;
    c->hasReply = true;
    *length = reply.size();
    if (capacity > 0)
        std::memcpy(buffer, reply.constData(), size_t(qMin(capacity, int(reply.size()))));
    return status;
}

}  // namespace

extern "C" {

restc_connection *restc_create_connection(const char *address, int port)
{
    if (!address || port <= 0 || port > kMaxPort)
        return nullptr;
    QHostAddress host;
    // setAddress parses literal addresses only, so a host name returns null rather than being
    // looked up.
    if (!host.setAddress(QString::fromLatin1(address)))
        return nullptr;
    auto *connection = new restc_connection;
    connection->address = host;
    connection->port = quint16(port);
    return connection;
}

void restc_destroy_connection(restc_connection *connection)
{
    delete connection;
}

void restc_set_timeout(restc_connection *connection, int milliseconds)
{
    // A non-positive value keeps the previous time-out.
    if (connection && milliseconds > 0)
        connection->timeoutMs = milliseconds;
}

void restc_set_authroization(const char *user, const char *password)
{
    const QByteArray name(user ? user : "");
    const QByteArray secret(password ? password : "");
    const std::lock_guard<std::mutex> locker(authorisationLock);
    authorisationHeader.clear();
    // Both empty clears the header; otherwise the header is Base64 of user:password, and either
    // part may be empty.
    if (!name.isEmpty() || !secret.isEmpty())
        authorisationHeader = "Basic " + (name + ':' + secret).toBase64();
}

int restc_get(restc_connection *connection, const char *path, const char *content_type, char *buffer,
              int capacity, int *length)
{
    return request(connection, "GET", false, path, content_type, buffer, capacity, length);
}

int restc_post(restc_connection *connection, const char *path, const char *content_type, char *buffer,
               int capacity, int *length)
{
    return request(connection, "POST", true, path, content_type, buffer, capacity, length);
}

int restc_put(restc_connection *connection, const char *path, const char *content_type, char *buffer,
              int capacity, int *length)
{
    return request(connection, "PUT", true, path, content_type, buffer, capacity, length);
}

int restc_last_reply(restc_connection *connection, char *buffer, int capacity, int *length)
{
    if (!connection || !connection->hasReply || !length)
        return RESTC_NOT_SENT;
    const int size = connection->lastReply.size();
    // All or nothing: a body larger than capacity copies nothing.
    if (size > capacity || (size > 0 && !buffer))
        return RESTC_NOT_SENT;
    if (size > 0)
        std::memcpy(buffer, connection->lastReply.constData(), size_t(size));
    *length = size;
    return 0;
}

}  // extern "C"
