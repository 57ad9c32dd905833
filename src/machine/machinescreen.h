#pragma once

#include <QString>

// What the machine shows on a screen: the cycle's notices and holds, its
// verdicts and lamps, and the result tables. Called in the thread that made
// the machine (the interface thread), never from the cycle's own thread.
// Nothing here decides an output; the operation log is the machine's.
class MachineScreen
{
public:
    virtual ~MachineScreen() = default;

    // The notice line (a lost camera, no input for too long, a hold of the
    // IO link), and its end.
    virtual void showNotice(const QString &text) = 0;
    virtual void hideNotice() = 0;
    // An NG hold began (or was restored), and ended.
    virtual void holdEntered() = 0;
    virtual void holdLeft() = 0;
    // The held position is to be re-checked by the teaching panel (it may
    // save the page's edits first); runs from the event loop.
    virtual void recheckHold() = 0;
    // Template learning took its last sample.
    virtual void learningEnded() = 0;
    // A verdict of every camera is there to show.
    virtual void verdictShown(quint32 ngCameras) = 0;
    // Something on the views changed (a countdown, a result display).
    virtual void viewsChanged() = 0;
    // The verdict's status lamps (-1 leaves one as it is).
    virtual void setVerdictLamps(int ok, int ng) = 0;
    // Woken from the screen saver (an NG hold).
    virtual void wake() = 0;
    // Every camera's results were reset: the tables follow.
    virtual void resultsReset() = 0;
    // Who is logged in, as stored with every operation-log line.
    virtual QString operatorName() const = 0;
};
