/*
 * Checks two CameraWatch decisions with table-driven cases. whyUninspected turns one camera's
 * CameraFacts into the reason it cannot be inspected, or None. kindsJudgedAtOnce picks the pending
 * kinds that must be decided now because a camera owing them is uninspectable. Each case starts
 * from an answering camera and changes one or two facts.
 */
#include "control/camerawatch.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using CameraWatch::CameraFacts;
using CameraWatch::Uninspected;

// Frame age limit; the cases probe both 3000 ms (None) and 3001 ms (StaleFrame), so only an age
// strictly above it is stale.
constexpr qint64 kStaleMs = 3000;

// A camera answering with a frame 100 ms old; the "answering with a fresh frame" case expects None
// for it unchanged.
CameraFacts answering()
{
    CameraFacts facts;
    facts.msSinceNewFrame = 100;
    facts.staleFrameMs = kStaleMs;
    return facts;
}

TEST(CameraWatch, ACameraIsInspectedOnlyWhenItCanBeAskedAndDeliversItsOwnFramesNow)
{
    struct Case {
        const char *what;
        void (*change)(CameraFacts &);
        Uninspected expected;
    };
    // Lost wins over frame age: the lost camera with a 30000 ms old frame still reports Lost, not
    // StaleFrame.
    const Case cases[] = {
        {"answering with a fresh frame", [](CameraFacts &) {}, Uninspected::None},
        {"no engine", [](CameraFacts &f) { f.hasEngine = false; }, Uninspected::NoEngine},
        {"link lost", [](CameraFacts &f) { f.connected = false; }, Uninspected::Lost},
        {"lost and its last frame old", [](CameraFacts &f) { f.connected = false; f.msSinceNewFrame = 10 * kStaleMs; },
         Uninspected::Lost},
        {"back at another frame size", [](CameraFacts &f) { f.frameSizeFits = false; },
         Uninspected::FrameSizeChanged},
        {"answering but silent", [](CameraFacts &f) { f.msSinceNewFrame = kStaleMs + 1; }, Uninspected::StaleFrame},
        {"silent exactly the limit", [](CameraFacts &f) { f.msSinceNewFrame = kStaleMs; }, Uninspected::None},
        // Frames on demand (simulated camera, external trigger): their age
        // says nothing.
        {"old frame on demand", [](CameraFacts &f) { f.framesContinuous = false; f.msSinceNewFrame = 10 * kStaleMs; },
         Uninspected::None},
    };
    for (const Case &c : cases) {
        CameraFacts facts = answering();
        c.change(facts);
        EXPECT_EQ(CameraWatch::whyUninspected(facts), c.expected) << c.what;
    }
}

TEST(CameraWatch, AGoneCameraDecidesAtOnceThePositionsItStillOwes)
{
    struct Case {
        const char *what;
        int pending[2];  // product, cavity
        int uninspectable;
        std::vector<int> judged;
    };
    // Each pending entry is a camera bitmask for its kind, and a kind is judged when it shares a
    // bit with uninspectable. For example, cavity 0b10 & 0b01 is 0, so nothing is owed, while 0b11
    // & 0b10 judges both kinds in order 0 then 1.
    const Case cases[] = {
        {"idle: nothing owed", {0, 0}, 0b01, {}},
        {"cavity owed by the lost camera", {0, 0b11}, 0b01, {1}},
        {"product and cavity owed, in cycle order", {0b11, 0b11}, 0b10, {0, 1}},
        {"the lost camera has run the cavity", {0, 0b10}, 0b01, {}},
        {"every camera inspectable", {0b11, 0b11}, 0, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CameraWatch::kindsJudgedAtOnce(c.pending, c.uninspectable), c.judged) << c.what;
}

}  // namespace
