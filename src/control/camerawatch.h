#pragma once

#include <QtGlobal>

#include <vector>

// What the cycle decides about cameras whose frames cannot be judged: why a
// camera is not inspected at a detection, and which pending detection
// positions a camera that is gone decides at once. Plain values in and out,
// so the rules hold wherever the cycle runs.
namespace CameraWatch {

// Why a camera's frame is not inspected; None: it is.
enum class Uninspected {
    None = 0,
    NoEngine,          // the view has no detection engine
    Lost,              // the camera's link is down
    FrameSizeChanged,  // the camera delivers frames of another size than its view holds
    StaleFrame,        // no new frame for longer than a camera ever pauses
    NoFreshFrame,      // no frame begun after a check's trigger came in time
};

struct CameraFacts {
    bool hasEngine = true;
    bool connected = true;
    bool frameSizeFits = true;
    // Frames flow on their own (not a simulated camera, no external
    // trigger), so their age tells whether the camera still delivers.
    bool framesContinuous = true;
    // A check waited in vain for a frame begun after its trigger, and none
    // came since.
    bool freshFramesMissing = false;
    qint64 msSinceNewFrame = 0;
    qint64 staleFrameMs = 0;
};

Uninspected whyUninspected(const CameraFacts &facts);

// For log lines: "is not connected", ...
const char *describe(Uninspected reason);

// The position kinds (0 product, 1 cavity) of the running cycle that are
// judged now, in cycle order: those that a camera in `uninspectableMask`
// still has to run (`pendingCameras`: bit masks per kind). Such a camera
// cannot pass them, and a check never waits for a camera that is gone.
std::vector<int> kindsJudgedAtOnce(const int pendingCameras[2], int uninspectableMask);

}  // namespace CameraWatch
