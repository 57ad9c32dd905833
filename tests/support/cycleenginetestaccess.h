#pragma once

#include "control/cycle/cycleengine.h"
#include "control/durablefiles.h"

// A test sets up the state a rule of the cycle starts from (a position, a
// latched input, a delay run out) without playing the machine up to it; the
// program changes the engine's state only through its commands. Called in
// the engine's thread.
class CycleEngineTestAccess
{
public:
    static CycleState &state(CycleEngine &engine) { return engine; }
    // The registers and the screen show the counts once their writer kept
    // them: waits for it (at most its answer bound), so that what a test
    // reads is every count handed over.
    static void showKeptCounts(CycleEngine &engine)
    {
        engine.store->settle(engine.store->answerBound());
        engine.countsKept(engine.store->durable(QString::fromLatin1(kCountFile)));
    }
};
