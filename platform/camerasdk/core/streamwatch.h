#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace camcore {

// What the watch knows of a running stream, in microseconds of the
// monotonic clock.
struct StreamPulse {
    // When the stream was started, or a setting changed that may change its
    // pace; what its silence counts from until a frame comes.
    int64_t sinceUs = 0;
    // When its last whole frame was finished; 0 when none came since sinceUs.
    int64_t lastFrameUs = 0;
    // Between its last two frames; 0 while not known.
    int64_t framePeriodUs = 0;
    // A triggered camera waits for its trigger: its silence says nothing.
    bool freeRunning = true;
    // A frame is being handed on right now: the stream waits for us.
    bool handingOver = false;
    // The stream was made by the watch's own restart.
    bool restarted = false;
};

enum class StreamAction {
    None,
    // Silent for too long while its camera answers: make the stream anew.
    Restart,
    // A restart brought no frame: the camera is no use as it is.
    GiveUp,
};

// How long a free-running stream may stay silent. A pace is counted in the
// camera's own frame periods, so a slow camera is not restarted for being
// slow; the floors keep a loaded host's late frames and a camera's first
// frame after its start from passing for a stall.
struct StallBounds {
    int framePeriods = 5;
    int64_t leastSilenceUs = 1000000;
    int64_t firstFrameUs = 3000000;
};

StreamAction judgeStream(const StreamPulse &pulse, int64_t nowUs, const StallBounds &bounds = StallBounds());

// A thread that calls `tick` every `periodMs` from construction until
// destruction; the destructor wakes it and waits for the tick under way.
class StreamWatch
{
public:
    StreamWatch(int periodMs, std::function<void()> tick);
    ~StreamWatch();
    StreamWatch(const StreamWatch &) = delete;
    StreamWatch &operator=(const StreamWatch &) = delete;

private:
    void run();

    const int periodMs;
    const std::function<void()> tick;
    std::mutex lock;
    std::condition_variable wake;
    bool stopping = false;  // under lock
    std::thread thread;
};

}  // namespace camcore
