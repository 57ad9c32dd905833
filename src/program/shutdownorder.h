#pragma once

#include <QStringList>

#include <functional>
#include <vector>

// The program's end, after its event loop returned: every thread it
// started is stopped and joined here, in the order run() lists, before the
// application object and the exit-time destructors go.
//
// Each step is logged with the threads of the process that ended during it
// (their names as the kernel knows them), and the end with the threads
// still running, so a thread that outlives the order shows in the log.
//
// A thread that does not stop must not keep the program from ending: a
// watch (a thread of its own, not listed) gives the steps a bound, and
// past it calls its overrun with the step that hangs, which ends the
// process.
class ShutdownOrder
{
public:
    struct Step {
        const char *what;
        std::function<void()> stop;
    };

    struct Watch {
        int boundMs = 0;  // 0: no watch
        // Called in the watch's thread with the step that did not end; does
        // not return.
        std::function<void(const char *step)> overrun;
    };

    // The monitor's own order; see the .cpp for why each step stands where
    // it does.
    static std::vector<Step> monitorSteps();
    // The monitor's bound on it: past it the machine is held, where the
    // first step did not do so yet, and the process ends with `status` at
    // once.
    static Watch monitorWatch(int status);
    static constexpr int kMonitorBoundMs = 30000;
    // How long that late hold may take before the process ends anyway.
    static constexpr int kLateHoldMs = 2000;

    // Runs `steps` in order, under `watch` where one is given. Returns the
    // names of the threads still running besides the calling one.
    static QStringList run(const std::vector<Step> &steps, const Watch &watch);
    static QStringList run(const std::vector<Step> &steps) { return run(steps, Watch()); }

    // The names of the process's threads but the calling one, sorted.
    static QStringList otherThreads();
};
