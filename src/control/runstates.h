#pragma once

// States of the main window that the camera views, the menus and the
// publishing link read as plain ints; the values are part of that contract.

enum RunState {
    RunDetecting = 1,
    RunLearning = 2,  // template sampling at the next detections
    RunStopped = 3,   // also while an NG is held
};

enum ScreenMode {
    ScreenNormal = 0,
    ScreenShowResult = 1,  // for 2 s after a detection
    ScreenNgHold = 2,      // cycle stopped on an NG until released
    ScreenEditPage = 3,    // ROI teaching page open
};

enum StepPhase {
    PhaseDelaying = 1,
    PhaseDetected = 2,
    PhaseShown = 3,
};

enum UserLevel {
    UserNotLoggedIn = 0,
    UserPrimary = 1,
    UserAdvanced = 2,
};

// The run state the publishing link reports every half second: 1 detecting
// (learning included), 2 stopped because an NG is held, 0 stopped otherwise.
enum PublishedRunState {
    PublishedStopped = 0,
    PublishedDetecting = 1,
    PublishedNgHold = 2,
};

constexpr PublishedRunState publishedRunState(int runState, int screenMode)
{
    if (runState != RunStopped)
        return PublishedDetecting;
    return screenMode == ScreenNgHold ? PublishedNgHold : PublishedStopped;
}

// Detection as the start/stop button shows it: running while the cycle
// detects or learns, and while an NG holds the press (the hold stops the
// cycle, not detection: it goes on by itself once the hold is released).
constexpr bool detectionShownRunning(int runState, int screenMode)
{
    return publishedRunState(runState, screenMode) != PublishedStopped;
}
