/*
 * Paces bytes onto the pseudo-terminal. send stamps each byte with the monotonic time it is due
 * and queues it. slotDue then hands every due byte to PtyDevice::send, runs the callbacks whose
 * time has come, and arms a timer descriptor for the next byte. open has to run first: without its
 * timer, due bytes still go out on each send, but later ones wait for the next send.
 */
#include "serialline.h"

#include "ptydevice.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <sys/timerfd.h>
#include <unistd.h>

namespace {

constexpr qint64 kNsPerMs = 1000000;
constexpr qint64 kNsPerSecond = 1000000000;
// Bytes handed to the terminal in one write at most; a flood leaves in
// several.
constexpr int kMaxWriteBytes = 4096;

}  // namespace

SerialLine::SerialLine(PtyDevice *pty, bool pace, QObject *parent)
    : QObject(parent)
    , device(pty)
    , byteNs(pace ? kCharacterNs : 0)
{
}

SerialLine::~SerialLine()
{
    if (timerFd >= 0)
        ::close(timerFd);
}

bool SerialLine::open(QString *error)
{
    timerFd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (timerFd < 0) {
        *error = QStringLiteral("timerfd_create: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    notifier = new QSocketNotifier(timerFd, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &SerialLine::slotDue);
    return true;
}

qint64 SerialLine::nowNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<qint64>(now.tv_sec) * kNsPerSecond + now.tv_nsec;
}

void SerialLine::send(const uint8_t *bytes, int count, int pauseMs, int gapMs, std::function<void()> left)
{
    if (count <= 0)
        return;
    // The line is busy until the last queued byte has left; a piece starts
    // after that, or now when the line is idle.
    qint64 due = std::max(nowNs(), lastDueNs) + pauseMs * kNsPerMs;
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            due += gapMs * kNsPerMs;
        due += byteNs;
        queue.push_back({due, bytes[i]});
    }
    lastDueNs = due;
    // The notice shares the due time of the piece's last byte, so slotDue runs it in the same pass
    // that writes that byte.
    if (left)
        notices.push_back({due, std::move(left)});
    slotDue();
}

void SerialLine::slotDue()
{
    if (timerFd >= 0) {
        uint64_t expirations = 0;
        // Only clears the descriptor's readiness; the queue says what is due.
        [[maybe_unused]] const ssize_t got = ::read(timerFd, &expirations, sizeof expirations);
    }
    const qint64 now = nowNs();
    uint8_t chunk[kMaxWriteBytes];
    while (!queue.empty() && queue.front().dueNs <= now) {
        int n = 0;
        while (n < kMaxWriteBytes && !queue.empty() && queue.front().dueNs <= now) {
            chunk[n++] = queue.front().value;
            queue.pop_front();
        }
        device->send(chunk, n);
    }
    while (!notices.empty() && notices.front().dueNs <= now) {
        const std::function<void()> run = std::move(notices.front().run);
        notices.pop_front();
        run();
    }
    if (!queue.empty())
        arm(queue.front().dueNs);
}

void SerialLine::arm(qint64 dueNs)
{
    if (timerFd < 0)
        return;
    itimerspec when{};
    when.it_value.tv_sec = static_cast<time_t>(dueNs / kNsPerSecond);
    when.it_value.tv_nsec = static_cast<long>(dueNs % kNsPerSecond);
    // The absolute time is on the same monotonic clock as nowNs. A time already past fires at
    // once, and the zero interval makes the timer fire only once.
    timerfd_settime(timerFd, TFD_TIMER_ABSTIME, &when, nullptr);
}
