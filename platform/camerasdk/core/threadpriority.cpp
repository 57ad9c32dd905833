/*
 * Moves the calling thread off any real-time policy and raises its nice value; neither step's
 * result is checked.
 */
#include "threadpriority.h"

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace camcore {

namespace {

// The camera checks' nice value (CameraStations).
constexpr int kCameraThreadNice = -5;

}  // namespace

void raiseCameraThread()
{
    // Masking SCHED_RESET_ON_FORK compares the policy alone.
    const int policy = sched_getscheduler(0) & ~SCHED_RESET_ON_FORK;
    if (policy != SCHED_OTHER) {
        sched_param ordinary{};
        sched_setscheduler(0, SCHED_OTHER, &ordinary);
    }
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), kCameraThreadNice);
}

}  // namespace camcore
