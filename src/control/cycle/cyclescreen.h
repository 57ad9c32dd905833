#pragma once

#include <QString>

// What the cycle shows or asks on the screen. The cycle says what happened;
// the screen decides how it looks. Nothing here decides an output or a
// status lamp (the engine's StatusLamps write those).
class CycleScreen
{
public:
    virtual ~CycleScreen() = default;

    // The notice line (a lost camera, no input for too long, a hold of the
    // IO link), and its end.
    virtual void showNotice(const QString &text) = 0;
    virtual void hideNotice() = 0;

    // An NG hold began (or was restored): the NG cameras shown on the
    // teaching panel's live picture.
    virtual void holdEntered() = 0;
    // The hold ended: back to the cameras.
    virtual void holdLeft() = 0;
    // The hold is released by the door, a soft trigger or input 3: the
    // teaching panel re-checks the held position (it may save the page's
    // edits first). Runs from the event loop, outside any pass.
    virtual void recheckHold() = 0;
    // Template learning took its last sample: the login and the ROI page
    // for the operator to review them.
    virtual void learningEnded() = 0;

    // A verdict of every camera is there to show (badges, tables, blink
    // of the NG cameras).
    virtual void verdictShown(quint32 ngCameras) = 0;
    // Something on the views changed (a countdown, a result display).
    virtual void viewsChanged() = 0;
    // The screen is woken from its screen saver (an NG hold).
    virtual void wake() = 0;
};
