#include "base/crashhandler.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>

#include <execinfo.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr int kMaxFrames = 64;
// Long enough for a stack walk on a loaded machine, short enough that a
// stalled one still ends the process promptly.
constexpr unsigned kWatchdogSeconds = 5;
// Room to report a stack overflow on a stack of its own.
constexpr size_t kAltStackBytes = 64 * 1024;

char reportPath[4096] = {};
std::atomic<bool> entered{false};
static_assert(std::atomic<bool>::is_always_lock_free, "read from a signal handler");
alignas(16) char altStack[kAltStackBytes];

void writeAll(int fd, const char *text, size_t length)
{
    while (length > 0) {
        const ssize_t written = ::write(fd, text, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        text += written;
        length -= size_t(written);
    }
}

void writeText(int fd, const char *text)
{
    writeAll(fd, text, std::strlen(text));
}

// Digits of `value` in `base` (10 or 16), without allocation.
void writeNumber(int fd, unsigned long long value, unsigned base = 10)
{
    char digits[32];
    int n = 0;
    do {
        digits[n++] = "0123456789abcdef"[value % base];
        value /= base;
    } while (value != 0 && n < int(sizeof digits));
    char text[sizeof digits];
    for (int i = 0; i < n; ++i)
        text[i] = digits[n - 1 - i];
    writeAll(fd, text, size_t(n));
}

const char *signalName(int signal)
{
    switch (signal) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGILL:
        return "SIGILL";
    case SIGFPE:
        return "SIGFPE";
    case SIGABRT:
        return "SIGABRT";
    default:
        return "signal";
    }
}

void endBy(int signal)
{
    struct sigaction defaultAction = {};
    defaultAction.sa_handler = SIG_DFL;
    sigemptyset(&defaultAction.sa_mask);
    ::sigaction(signal, &defaultAction, nullptr);
    // The signal is blocked while its handler runs: let it through, so the
    // process ends by it and its parent sees a crash.
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);
}

void onCrash(int signal, siginfo_t *info, void *)
{
    // A second thread crashing meanwhile waits for the first report to end
    // the process; the same thread faulting inside the report ends at once.
    if (entered.exchange(true)) {
        for (;;)
            ::pause();
    }
    struct sigaction endOnAlarm = {};
    endOnAlarm.sa_handler = SIG_DFL;
    sigemptyset(&endOnAlarm.sa_mask);
    ::sigaction(SIGALRM, &endOnAlarm, nullptr);
    ::alarm(kWatchdogSeconds);

    int fd = reportPath[0] != '\0' ? ::open(reportPath, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644) : -1;
    if (fd < 0)
        fd = STDERR_FILENO;
    writeText(fd, "*** ");
    writeText(fd, signalName(signal));
    writeText(fd, " (@0x");
    writeNumber(fd, reinterpret_cast<unsigned long long>(info ? info->si_addr : nullptr), 16);
    writeText(fd, ") received by PID ");
    writeNumber(fd, static_cast<unsigned long long>(::getpid()));
    writeText(fd, " (TID ");
    writeNumber(fd, static_cast<unsigned long long>(::syscall(SYS_gettid)));
    writeText(fd, ") at ");
    writeNumber(fd, static_cast<unsigned long long>(::time(nullptr)));
    writeText(fd, " (unix time); stack:\n");

    void *frames[kMaxFrames];
    const int depth = ::backtrace(frames, kMaxFrames);
    ::backtrace_symbols_fd(frames, depth, fd);
    writeText(fd, "*** end of report\n");
    if (fd != STDERR_FILENO)
        ::close(fd);
    endBy(signal);
}

}  // namespace

bool installCrashHandler(const char *path)
{
    const size_t length = path ? std::strlen(path) : 0;
    if (length >= sizeof reportPath)
        return false;
    std::memcpy(reportPath, path ? path : "", length + 1);

    // The first stack walk loads the unwinder; do it now, not in a handler.
    void *warmUp[1];
    ::backtrace(warmUp, 1);

    stack_t stack = {};
    stack.ss_sp = altStack;
    stack.ss_size = sizeof altStack;
    ::sigaltstack(&stack, nullptr);

    struct sigaction action = {};
    action.sa_sigaction = &onCrash;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (const int signal : kCrashSignals)
        ::sigaction(signal, &action, nullptr);
    return true;
}
