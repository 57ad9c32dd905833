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
class ShutdownOrder
{
public:
    struct Step {
        const char *what;
        std::function<void()> stop;
    };

    // The monitor's own order; see the .cpp for why each step stands where
    // it does.
    static std::vector<Step> monitorSteps();

    // Runs `steps` in order. Returns the names of the threads still running
    // besides the calling one.
    static QStringList run(const std::vector<Step> &steps);

    // The names of the process's threads but the calling one, sorted.
    static QStringList otherThreads();
};
