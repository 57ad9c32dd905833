#include "base/threadidentity.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// pthread_setname_np refuses names longer than this (the terminator aside).
constexpr size_t kSystemNameBytes = 15;

}  // namespace

pid_t callingThreadId()
{
    return static_cast<pid_t>(syscall(SYS_gettid));
}

void nameCallingThread(const std::string &name)
{
    pthread_setname_np(pthread_self(), name.substr(0, kSystemNameBytes).c_str());
}

bool makeCallingThreadOrdinary(int nice)
{
    // sched_setscheduler with 0 is the calling thread alone on Linux.
    const int policy = sched_getscheduler(0) & ~SCHED_RESET_ON_FORK;
    if (policy != SCHED_OTHER) {
        sched_param ordinary{};
        ordinary.sched_priority = 0;
        sched_setscheduler(0, SCHED_OTHER, &ordinary);
    }
    // The nice value is the thread's own on Linux, addressed by its id.
    const auto thread = static_cast<id_t>(callingThreadId());
    return setpriority(PRIO_PROCESS, thread, nice) == 0;
}
