#pragma once

#include "control/cycle/cycleengine.h"

// A test sets up the state a rule of the cycle starts from (a position, a
// latched input, a delay run out) without playing the machine up to it; the
// program changes the engine's state only through its commands. Called in
// the engine's thread.
class CycleEngineTestAccess
{
public:
    static CycleState &state(CycleEngine &engine) { return engine; }
};
