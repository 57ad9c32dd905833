/*
 * Owns the simulator's end of a pseudo-terminal and keeps its raw-mode slave open. open must
 * succeed before the other methods are used, because they all rely on the descriptors and slave
 * name it sets. Incoming bytes are drained by slotReadable whenever the notifier fires, and they
 * leave as sigReceived signals. Outgoing bytes are written straight to the master by send.
 * publishLink adds a fixed symbolic link and a signal handler that removes it.
 */
#include "ptydevice.h"

#include "simlog.h"

#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr int kReadChunkBytes = 256;
constexpr size_t kPathBytes = 4096;

// Copies for the signal handler, which may only use async-signal-safe calls.
char linkForCleanup[kPathBytes] = {};
char targetForCleanup[kPathBytes] = {};

// Removes the link only if it still names this simulator's slave, since a later simulator may have
// replaced it. It then restores the default action and raises the signal again, so the process
// ends as that signal would have ended it.
void removeLinkAndExit(int signalNumber)
{
    char current[kPathBytes] = {};
    const ssize_t length = readlink(linkForCleanup, current, sizeof current - 1);
    if (length > 0 && std::strcmp(current, targetForCleanup) == 0)
        unlink(linkForCleanup);
    std::signal(signalNumber, SIG_DFL);
    raise(signalNumber);
}

// Rejects text of 4096 bytes or more, so the copy plus its terminating NUL always fits the handler
// buffers.
bool copyForHandler(char *target, const QByteArray &text)
{
    if (text.size() >= static_cast<int>(kPathBytes))
        return false;
    std::memcpy(target, text.constData(), static_cast<size_t>(text.size()));
    target[text.size()] = '\0';
    return true;
}

// Reads errno, so it has to be called straight after the failing call, before anything else can
// change it.
QString systemError(const char *what)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
}

}  // namespace

PtyDevice::PtyDevice(QObject *parent)
    : QObject(parent)
{
}

PtyDevice::~PtyDevice()
{
    if (slaveFd >= 0)
        ::close(slaveFd);
    if (masterFd >= 0)
        ::close(masterFd);
}

// On an early failure, the descriptors already opened stay set and are closed by the destructor.
bool PtyDevice::open(QString *error)
{
    masterFd = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (masterFd < 0) {
        *error = systemError("posix_openpt");
        return false;
    }
    if (grantpt(masterFd) != 0 || unlockpt(masterFd) != 0) {
        *error = systemError("grantpt/unlockpt");
        return false;
    }
    const char *name = ptsname(masterFd);
    if (name == nullptr) {
        *error = systemError("ptsname");
        return false;
    }
    // ptsname returns a buffer that later calls may overwrite, so the name is copied here first.
    slave = QString::fromLocal8Bit(name);
    slaveFd = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (slaveFd < 0) {
        *error = systemError("open slave");
        return false;
    }
    // Raw from the start: no echo of requests back to the board, no line
    // editing, no translation of 0x0D or 0x11 bytes in either direction.
    termios mode{};
    if (tcgetattr(slaveFd, &mode) != 0) {
        *error = systemError("tcgetattr");
        return false;
    }
    cfmakeraw(&mode);
    cfsetispeed(&mode, B115200);
    cfsetospeed(&mode, B115200);
    if (tcsetattr(slaveFd, TCSANOW, &mode) != 0) {
        *error = systemError("tcsetattr");
        return false;
    }
    notifier = new QSocketNotifier(masterFd, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &PtyDevice::slotReadable);
    return true;
}

bool PtyDevice::publishLink(const QString &linkPath, QString *error)
{
    const QByteArray link = QFile::encodeName(QFileInfo(linkPath).absoluteFilePath());
    const QByteArray target = QFile::encodeName(slave);
    // The link is built under a side name and then renamed over linkPath, which replaces an older
    // link in one step. A side name left from an interrupted run is removed first, since symlink
    // would fail on it.
    const QByteArray staging = link + ".new";
    ::unlink(staging.constData());
    if (::symlink(target.constData(), staging.constData()) != 0) {
        *error = systemError("symlink");
        return false;
    }
    if (::rename(staging.constData(), link.constData()) != 0) {
        *error = systemError("rename");
        ::unlink(staging.constData());
        return false;
    }
    // When either path is too long for the handler buffers, no handler is installed and the link
    // stays after a signal.
    if (copyForHandler(linkForCleanup, link) && copyForHandler(targetForCleanup, target)) {
        std::signal(SIGINT, removeLinkAndExit);
        std::signal(SIGTERM, removeLinkAndExit);
    }
    return true;
}

void PtyDevice::send(const uint8_t *bytes, int count)
{
    if (count <= 0)
        return;
    const ssize_t written = ::write(masterFd, bytes, static_cast<size_t>(count));
    // On the non-blocking master, a full buffer ends the write early. The rest is logged and
    // dropped, and a failed write counts as 0 bytes.
    if (written != count)
        SimLog::line("ERROR", QStringLiteral("only %1 of %2 bytes reached the terminal (%3)")
                                  .arg(written < 0 ? 0 : written)
                                  .arg(count)
                                  .arg(QString::fromLocal8Bit(std::strerror(errno))));
}

void PtyDevice::slotReadable()
{
    uint8_t chunk[kReadChunkBytes];
    for (;;) {
        // The master is non-blocking, so reading until EAGAIN empties it. Each chunk of up to 256
        // bytes is its own signal, so a receiver may see one message in several pieces.
        const ssize_t got = ::read(masterFd, chunk, sizeof chunk);
        if (got > 0) {
            emit sigReceived(QByteArray(reinterpret_cast<const char *>(chunk), static_cast<int>(got)));
            continue;
        }
        if (got < 0 && (errno == EAGAIN || errno == EINTR))
            return;
        // Cannot happen while our own slave end is open; stop listening
        // rather than spin on a hung-up terminal.
        SimLog::line("ERROR", systemError("read from terminal"));
        notifier->setEnabled(false);
        return;
    }
}
