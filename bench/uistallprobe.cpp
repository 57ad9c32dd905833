// A probe of the interface thread's event loop, for the benchmarks that run
// the monitor as a child process. The benchmark loads it into the program
// with LD_PRELOAD, so any build of the monitor (this one or an older one
// kept for comparison) is measured the same way without a line of it
// changed.
//
// When the application object is made, the probe starts a precise timer of
// kTickMs on that thread (the interface thread). A free event loop runs it
// every kTickMs; any work that keeps the loop from coming back (a check, a
// paint, a disk wait) shows as a longer gap between two ticks. Every gap of
// at least MOULD_BENCH_STALL_MIN_MS (default kDefaultMinMs) is appended to
// the file MOULD_BENCH_STALL_FILE as one line
//     <process id> <tick before, ns> <tick after, ns>
// on CLOCK_MONOTONIC, the clock of std::chrono::steady_clock, so the
// benchmark lays the gaps beside its own stamps. Without the file variable
// the probe does nothing. A gap is at most one tick longer than the stall.
#include <QCoreApplication>
#include <QObject>
#include <QTimerEvent>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kTickMs = 2;
constexpr int kDefaultMinMs = 5;
constexpr qint64 kNsPerMs = 1000000;
constexpr qint64 kNsPerSecond = 1000000000;
constexpr char kFileVariable[] = "MOULD_BENCH_STALL_FILE";
constexpr char kMinVariable[] = "MOULD_BENCH_STALL_MIN_MS";
constexpr size_t kLineBytes = 96;

qint64 monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * kNsPerSecond + now.tv_nsec;
}

class StallProbe : public QObject
{
public:
    StallProbe(int fd, qint64 minGapNs)
        : fd(fd), minGapNs(minGapNs), last(monotonicNs())
    {
        startTimer(kTickMs, Qt::PreciseTimer);
    }

protected:
    void timerEvent(QTimerEvent *) override
    {
        const qint64 now = monotonicNs();
        if (now - last >= minGapNs) {
            char line[kLineBytes];
            const int length = std::snprintf(line, sizeof line, "%lld %lld %lld\n", static_cast<long long>(::getpid()),
                                             static_cast<long long>(last), static_cast<long long>(now));
            // One write of a whole line to an O_APPEND file: lines of
            // several processes never interleave.
            if (length > 0 && ::write(fd, line, size_t(length)) < 0)
                std::perror("stall probe");
        }
        last = now;
    }

private:
    const int fd;
    const qint64 minGapNs;
    qint64 last;
};

void startStallProbe()
{
    const QByteArray file = qgetenv(kFileVariable);
    if (file.isEmpty())
        return;
    bool numeric = false;
    int minMs = qEnvironmentVariableIntValue(kMinVariable, &numeric);
    if (!numeric || minMs <= 0)
        minMs = kDefaultMinMs;
    const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        std::perror(file.constData());
        return;
    }
    // Ticks until the process ends, which closes the file: deleted with the
    // application object it would stop its timer after the event loop is gone.
    new StallProbe(fd, minMs * kNsPerMs);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(startStallProbe)
