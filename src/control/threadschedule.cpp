#include "control/threadschedule.h"

#include "base/threadidentity.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

QString policyName(int policy)
{
    switch (policy) {
    case SCHED_FIFO:
        return QStringLiteral("SCHED_FIFO");
    case SCHED_RR:
        return QStringLiteral("SCHED_RR");
    case SCHED_OTHER:
        return QStringLiteral("SCHED_OTHER");
#ifdef SCHED_BATCH
    case SCHED_BATCH:
        return QStringLiteral("SCHED_BATCH");
#endif
#ifdef SCHED_IDLE
    case SCHED_IDLE:
        return QStringLiteral("SCHED_IDLE");
#endif
    default:
        return QStringLiteral("policy %1").arg(policy);
    }
}

// Threads the raised thread starts (a pool, a library's worker) begin on
// ordinary scheduling at nice 0 rather than inherit its place: with
// SCHED_RESET_ON_FORK the system resets them on creation.
bool setPolicy(int policy, int priority, int *error)
{
    sched_param param{};
    param.sched_priority = priority;
    // 0: the calling thread alone (not the process) on Linux.
    *error = sched_setscheduler(0, policy | SCHED_RESET_ON_FORK, &param) == 0 ? 0 : errno;
    return *error == 0;
}

bool setFifo(int priority, int *error)
{
    return setPolicy(SCHED_FIFO, priority, error);
}

}  // namespace

QString ThreadSchedule::describe() const
{
    if (realTime)
        return QStringLiteral("real-time scheduling %1, priority %2").arg(policy).arg(priority);
    const QString why = refusal.isEmpty() ? QStringLiteral("not asked for") : refusal;
    return QStringLiteral("no real-time scheduling (%1); %2, nice %3").arg(why, policy).arg(nice);
}

ThreadSchedule callingThreadSchedule()
{
    ThreadSchedule schedule;
    // Asked of the system each time: glibc's pthread_getschedparam keeps
    // what it read first and misses a change made with sched_setscheduler.
    const int reported = sched_getscheduler(0);
    const int policy = reported & ~SCHED_RESET_ON_FORK;
    sched_param param{};
    if (reported >= 0 && sched_getparam(0, &param) == 0) {
        schedule.policy = policyName(policy);
        schedule.realTime = policy == SCHED_FIFO || policy == SCHED_RR;
        schedule.priority = schedule.realTime ? param.sched_priority : 0;
    }
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(callingThreadId()));
    schedule.nice = errno == 0 ? nice : 0;
    return schedule;
}

ThreadSchedule raiseCallingThread(int priority, int fallbackNice)
{
    const int wanted = std::clamp(priority, sched_get_priority_min(SCHED_FIFO), sched_get_priority_max(SCHED_FIFO));
    int error = 0;
    bool granted = setFifo(wanted, &error);
    if (!granted && error == EPERM) {
        // An unprivileged process may still use priorities up to its limit.
        rlimit limit{};
        if (getrlimit(RLIMIT_RTPRIO, &limit) == 0 && limit.rlim_cur > 0) {
            const int allowed = static_cast<int>(std::min<rlim_t>(limit.rlim_cur, static_cast<rlim_t>(wanted)));
            granted = setFifo(allowed, &error);
        }
    }
    QString refusal;
    if (!granted) {
        refusal = QString::fromLocal8Bit(std::strerror(error));
        // The threads it starts still begin at nice 0, not at its own.
        int ignored = 0;
        if (!callingThreadSchedule().realTime)
            setPolicy(SCHED_OTHER, 0, &ignored);
        // Only ever raises: a nice value already better stays.
        const ThreadSchedule now = callingThreadSchedule();
        if (fallbackNice < now.nice)
            setpriority(PRIO_PROCESS, static_cast<id_t>(callingThreadId()), fallbackNice);
    }
    ThreadSchedule result = callingThreadSchedule();
    result.refusal = refusal;
    return result;
}
