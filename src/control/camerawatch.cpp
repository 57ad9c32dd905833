/*
 * Turns plain facts about a camera into the one reason it goes uninspected, and gives a log phrase
 * for each reason. It also picks the position kinds that a gone camera decides at once. The
 * functions keep no state, and none depends on another's call.
 */
#include "control/camerawatch.h"

namespace CameraWatch {

namespace {

constexpr int kKinds = 2;  // product, cavity

}  // namespace

// The tests run in a fixed order and the first failing one wins: a camera with no engine that is
// also disconnected reports NoEngine.
Uninspected whyUninspected(const CameraFacts &facts)
{
    if (!facts.hasEngine)
        return Uninspected::NoEngine;
    if (!facts.connected)
        return Uninspected::Lost;
    if (!facts.frameSizeFits)
        return Uninspected::FrameSizeChanged;
    // A camera that still answers but stopped delivering would be judged on
    // a picture from before this cycle.
    if (facts.framesContinuous && facts.msSinceNewFrame > facts.staleFrameMs)
        return Uninspected::StaleFrame;
    if (facts.freshFramesMissing)
        return Uninspected::NoFreshFrame;
    return Uninspected::None;
}

const char *describe(Uninspected reason)
{
    switch (reason) {
    case Uninspected::None:
        return "is inspected";
    case Uninspected::NoEngine:
        return "has no detection engine";
    case Uninspected::Lost:
        return "is not connected";
    case Uninspected::FrameSizeChanged:
        return "delivers frames of another size than it was opened with";
    case Uninspected::StaleFrame:
        return "delivered no frame for longer than a camera ever pauses";
    case Uninspected::NoFreshFrame:
        return "delivered no frame begun after the check's trigger";
    }
    // Reached only for a value outside the enumerators.
    return "cannot be inspected";
}

std::vector<int> kindsJudgedAtOnce(const int pendingCameras[2], int uninspectableMask)
{
    std::vector<int> kinds;
    for (int kind = 0; kind < kKinds; ++kind) {
        // Example: pending {0b101, 0b010} with mask 0b100 gives {0}, since only kind 0 still waits
        // on camera 2.
        if ((pendingCameras[kind] & uninspectableMask) != 0)
            kinds.push_back(kind);
    }
    return kinds;
}

}  // namespace CameraWatch
