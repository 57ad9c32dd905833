#pragma once

#include "machine/monitormachine.h"

// A test holds the screen's copy of the cycle state behind the engine, as a
// snapshot still on its way leaves it, to show that a decision is taken on
// the engine's own state. Only with the cycle in its own thread, where the
// screen has a copy of its own; called in the interface thread.
class MonitorMachineTestAccess
{
public:
    static CycleState &screenCopy(MonitorMachine &machine) { return machine.mirroredCycle; }
};
