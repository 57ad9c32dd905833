/*
 * Serves one accepted Modbus TCP socket with non-blocking reads and writes, driven by two socket
 * notifiers. Each readable event reads one chunk and passes it to the session. Replies are queued
 * in `pending` and sent; then `written` is emitted once for each stored range. While replies
 * remain unsent, reading is paused. `close` only signals and disables the notifiers; the
 * descriptor is closed in the destructor.
 */
#include "control/modbusconnection.h"

#include <QHostAddress>

#include <cerrno>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A master that keeps sending bytes which start no request would fill the
// log; what was dropped is summed up at most this often.
constexpr qint64 kDropReportIntervalMs = 10000;
// The size of the `arrival` buffer; one recv reads at most this much.
constexpr size_t kReadChunkBytes = 4096;

bool wouldBlock(int error)
{
    // EINTR is treated like "try again later", so a signal does not end the connection.
    return error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
}

QString peerOf(int descriptor)
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    // The peer text is only used in log messages, so a failed lookup just gives "?".
    if (::getpeername(descriptor, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return QStringLiteral("?");
    const QHostAddress host(reinterpret_cast<const sockaddr *>(&address));
    // The port field sits at a different place for IPv4 and IPv6 addresses, so it is read
    // according to the address family.
    const quint16 port = address.ss_family == AF_INET6 ? ntohs(reinterpret_cast<const sockaddr_in6 &>(address).sin6_port)
                                                       : ntohs(reinterpret_cast<const sockaddr_in &>(address).sin_port);
    return QStringLiteral("%1:%2").arg(host.toString()).arg(port);
}

}  // namespace

ModbusConnection::ModbusConnection(qintptr socketDescriptor, ModbusRegisterBank &bank, QObject *parent)
    : QObject(parent)
    , descriptor(int(socketDescriptor))
    , readable(socketDescriptor, QSocketNotifier::Read)
    , writable(socketDescriptor, QSocketNotifier::Write)
    , session(bank)
    , arrival(kReadChunkBytes)
    , peerText(peerOf(descriptor))
{
    const int on = 1;
    // Replies go out at once; a master waits for each before it asks again.
    ::setsockopt(descriptor, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    // A master whose cable was pulled never says goodbye; keep-alive finds
    // it so that its socket is freed too.
    ::setsockopt(descriptor, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    // Write readiness is only watched while replies are waiting; otherwise it would fire
    // continuously on an idle socket.
    writable.setEnabled(false);
    sinceActivity.start();
    connect(&readable, &QSocketNotifier::activated, this, &ModbusConnection::receive);
    connect(&writable, &QSocketNotifier::activated, this, &ModbusConnection::sendPending);
}

ModbusConnection::~ModbusConnection()
{
    readable.setEnabled(false);
    writable.setEnabled(false);
    if (descriptor >= 0)
        ::close(descriptor);
}

void ModbusConnection::receive()
{
    const ssize_t got = ::recv(descriptor, arrival.data(), arrival.size(), MSG_DONTWAIT);
    // A return of 0 means the peer shut down the connection; any error other than "try again" also
    // ends it.
    if (got == 0 || (got < 0 && !wouldBlock(errno))) {
        close();
        return;
    }
    if (got < 0)
        return;
    sinceActivity.restart();
    session.receive(arrival.data(), size_t(got), pending, writes);
    reportDropped(session.takeDroppedBytes());
    // Replies go out before the `written` signals, so a receiver of those signals does not delay
    // them.
    if (!pending.empty())
        sendPending();
    for (const ModbusSession::Written &range : writes) {
        ModbusWrittenRegisters registers;
        // A range of 3 registers from start 10 becomes entries for addresses 10, 11 and 12.
        for (int i = 0; i < range.count; ++i)
            registers.insert(range.start + i, range.values.at(size_t(i)));
        emit written(registers);
    }
    writes.clear();
}

void ModbusConnection::sendPending()
{
    // MSG_NOSIGNAL keeps a write to a peer that has gone away from raising SIGPIPE; such a write
    // fails with an error instead, which closes the connection.
    const ssize_t sent = ::send(descriptor, pending.data(), pending.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent < 0 && !wouldBlock(errno)) {
        close();
        return;
    }
    if (sent > 0)
        pending.erase(pending.begin(), pending.begin() + sent);
    // Until the socket took every reply, the master's next requests wait.
    writable.setEnabled(!pending.empty());
    // Reading resumes only once every reply has been sent. This bounds `pending` to the replies
    // from a single read.
    readable.setEnabled(pending.empty());
}

void ModbusConnection::close()
{
    readable.setEnabled(false);
    writable.setEnabled(false);
    emit closed();
}

void ModbusConnection::reportDropped(int count)
{
    droppedSinceReport += count;
    // The timer is invalid until the first report, so the first drop is logged at once. Later
    // drops are summed and logged at most every 10 s.
    if (droppedSinceReport == 0 || (sinceDropReport.isValid() && sinceDropReport.elapsed() < kDropReportIntervalMs))
        return;
    qWarning("Modbus: %d bytes from %s started no request and were dropped", droppedSinceReport,
             qUtf8Printable(peerText));
    droppedSinceReport = 0;
    sinceDropReport.start();
}
