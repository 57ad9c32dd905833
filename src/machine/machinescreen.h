#pragma once

#include "control/cycle/cyclescreen.h"

#include <QString>

// What the machine shows on a screen: what the cycle shows (its notices and
// holds, its verdicts and lamps), and the result tables. Called in the
// thread that made the machine (the interface thread), never from the
// cycle's own thread: a cycle in its own thread reaches it queued. Nothing
// here decides an output; the operation log is the machine's.
class MachineScreen : public CycleScreen
{
public:
    // Every camera's results were reset: the tables follow.
    virtual void resultsReset() = 0;
    // Who is logged in, as stored with every operation-log line.
    virtual QString operatorName() const = 0;
};
