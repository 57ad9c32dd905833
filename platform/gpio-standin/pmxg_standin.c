/* Stand-in for the panel PC's GPIO lamp library.
 *
 * Same four entry points and result forms as the vendor library:
 *   GPIO_Ver()             -> version number
 *   GPIO_Init(mask)        -> 16-bit result, -1 = failure
 *   GPIO_Read(channel)     -> 16-bit level
 *   GPIO_Write(ch, level)  -> 16-bit result, 1 = success
 * Each call is appended to "gpio-trace.log" in the folder that was current
 * at the call. Results can be chosen with MOULD_GPIO_INIT_RESULT and
 * MOULD_GPIO_WRITE_RESULT.
 *
 * The trace is written by a thread of the library's own ("gpio trace"), so a
 * call never waits for the trace file's disk: a frozen one holds that thread
 * alone. The thread is started by a line that finds none running and ends
 * once no line waits, so it never outlives the work it was given (a
 * program's ordered end finds no thread of ours left). At most kTraceLines
 * lines wait; beyond that the oldest go, and the next line written is
 * preceded by "trace: <n> lines dropped". What waits when the process ends
 * gets kExitWaitMs to reach the file. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#define EXPORT __attribute__((visibility("default")))

enum { kTraceLines = 256, kTraceLineBytes = 96, kExitWaitMs = 1000 };

struct TraceLine {
    int folder; /* the folder current at the call (O_PATH) */
    char text[kTraceLineBytes];
};

static pthread_mutex_t traceLock = PTHREAD_MUTEX_INITIALIZER; /* guards what follows */
static pthread_cond_t traceSettled = PTHREAD_COND_INITIALIZER;
static struct TraceLine ring[kTraceLines];
static unsigned oldest;
static unsigned waiting;
static unsigned long droppedUntold;
static unsigned long long given;   /* lines handed to the trace */
static unsigned long long settled; /* of those, written (or not writable) or dropped */
static int writerRunning;
static pthread_once_t exitWaitOnce = PTHREAD_ONCE_INIT;

static void writeAll(int fd, const char *text, size_t length)
{
    while (length > 0) {
        const ssize_t written = write(fd, text, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        text += written;
        length -= (size_t)written;
    }
}

static void *writeTrace(void *unused)
{
    (void)unused;
    pthread_setname_np(pthread_self(), "gpio trace");
    pthread_mutex_lock(&traceLock);
    while (waiting > 0) {
        const struct TraceLine line = ring[oldest];
        oldest = (oldest + 1) % kTraceLines;
        --waiting;
        const unsigned long dropped = droppedUntold;
        droppedUntold = 0;
        pthread_mutex_unlock(&traceLock);

        const int fd = openat(line.folder, "gpio-trace.log", O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0) {
            if (dropped > 0) {
                char note[64];
                const int length = snprintf(note, sizeof note, "trace: %lu lines dropped\n", dropped);
                writeAll(fd, note, (size_t)length);
            }
            writeAll(fd, line.text, strlen(line.text));
            close(fd);
        }
        close(line.folder);

        pthread_mutex_lock(&traceLock);
        ++settled;
        pthread_cond_broadcast(&traceSettled);
    }
    /* Decided under the lock: a line queued from now on starts a writer. */
    writerRunning = 0;
    pthread_mutex_unlock(&traceLock);
    return NULL;
}

/* What waits gets a bounded moment when the process ends: a frozen disk
 * must not hold the end. */
static void finishTrace(void)
{
    struct timespec until;
    clock_gettime(CLOCK_REALTIME, &until);
    until.tv_sec += kExitWaitMs / 1000;
    until.tv_nsec += (long)(kExitWaitMs % 1000) * 1000000L;
    if (until.tv_nsec >= 1000000000L) {
        until.tv_sec += 1;
        until.tv_nsec -= 1000000000L;
    }
    pthread_mutex_lock(&traceLock);
    const unsigned long long target = given;
    while (settled < target && pthread_cond_timedwait(&traceSettled, &traceLock, &until) == 0) {
    }
    pthread_mutex_unlock(&traceLock);
}

static void registerExitWait(void)
{
    atexit(finishTrace);
    at_quick_exit(finishTrace);
}

/* Called with traceLock held. A writer that cannot be started now leaves
 * the line waiting for the next call's attempt. */
static void startWriter(void)
{
    pthread_attr_t detached;
    if (pthread_attr_init(&detached) != 0)
        return;
    pthread_attr_setdetachstate(&detached, PTHREAD_CREATE_DETACHED);
    pthread_t writer;
    if (pthread_create(&writer, &detached, writeTrace, NULL) == 0)
        writerRunning = 1;
    pthread_attr_destroy(&detached);
}

static void trace(const char *call, int a, int b, int result)
{
    pthread_once(&exitWaitOnce, registerExitWait);
    struct TraceLine line;
    /* Names the folder without touching its disk. */
    line.folder = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (line.folder < 0)
        return;
    snprintf(line.text, sizeof line.text, "%s %d %d -> %d\n", call, a, b, result);

    pthread_mutex_lock(&traceLock);
    if (waiting == kTraceLines) {
        close(ring[oldest].folder);
        oldest = (oldest + 1) % kTraceLines;
        --waiting;
        ++droppedUntold;
        ++settled;
    }
    ring[(oldest + waiting) % kTraceLines] = line;
    ++waiting;
    ++given;
    if (!writerRunning)
        startWriter();
    pthread_mutex_unlock(&traceLock);
}

static int chosen(const char *variable, int fallback)
{
    const char *text = getenv(variable);
    return text && *text ? atoi(text) : fallback;
}

EXPORT int GPIO_Ver(void)
{
    trace("GPIO_Ver", 0, 0, 1);
    return 1;
}

#ifndef PMXG_WITHOUT_INIT
EXPORT short GPIO_Init(int mask)
{
    const short result = (short)chosen("MOULD_GPIO_INIT_RESULT", 0);
    trace("GPIO_Init", mask, 0, result);
    return result;
}
#endif

EXPORT short GPIO_Read(int channel)
{
    trace("GPIO_Read", channel, 0, 0);
    return 0;
}

EXPORT short GPIO_Write(int channel, int level)
{
    const short result = (short)chosen("MOULD_GPIO_WRITE_RESULT", 1);
    trace("GPIO_Write", channel, level, result);
    return result;
}
