#pragma once

#include "control/cycle/cyclerecords.h"
#include "control/cycle/cyclescreen.h"
#include "control/cycle/cyclestate.h"
#include "control/productioncounters.h"
#include "base/threadcalls.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <utility>

class CycleEngine;

// What a cycle running in its own thread shows and records, carried to the
// interface thread in the order it happened. Each call brings a copy of the
// cycle's state as it stood when the call was made, so the screen reads the
// state the call speaks of and never the cycle thread's live one.
//
// Made and called in the cycle thread; `context` lives in the interface
// thread (calls that arrive after it is gone are dropped). Destroyed in the
// interface thread, or once the cycle thread has ended.
class QueuedCycleScreen : public CycleScreen, public CycleRecords
{
public:
    QueuedCycleScreen(CycleScreen &screen, CycleRecords &records, QObject &context, CycleState &mirror);

    // The cycle whose state is copied with every call (set once it exists;
    // until then the mirror is left as it is).
    void setSource(const CycleEngine *cycle) { source = cycle; }

    // The state copied to the mirror without another call (the end of a pass).
    void syncState();
    // Other work of the interface thread, in order with the calls below
    // (what a check hands on beyond its station).
    void carry(std::function<void()> work) { post(std::move(work)); }

    // A copy of the cycle's state, numbered in the order the cycle thread
    // took them: a copy taken by a command that waited for the cycle may
    // reach the mirror before copies posted earlier, which must not undo it.
    struct Snapshot {
        CycleState state;
        ProductionCounters counters{};
        quint32 runningDelays = 0;
        quint64 number = 0;
    };
    // In the cycle thread.
    Snapshot snapshot();
    // In the interface thread: the mirror takes a copy newer than its own.
    void apply(const Snapshot &copy);
    // What the last applied copy said besides the state (interface thread).
    const ProductionCounters &counters() const { return shownCounters; }
    quint32 runningDelays() const { return shownDelays; }

    // CycleScreen
    void showNotice(const QString &text) override;
    void hideNotice() override;
    void holdEntered() override;
    void holdLeft() override;
    void recheckHold() override;
    void learningEnded() override;
    void verdictShown(quint32 ngCameras) override;
    void viewsChanged() override;
    void wake() override;

    // CycleRecords
    void record(const QString &line) override;
    void cycleBegan(qint64 startSecs) override;
    void cycleEnded() override;
    void cycleCounted() override;
    void checkResultDate() override;

private:
    void post(std::function<void()> call);

    CycleScreen &screen;
    CycleRecords &records;
    QPointer<QObject> context;
    ThreadCalls calls;  // in the context's thread
    const CycleEngine *source = nullptr;
    CycleState &mirror;
    ProductionCounters shownCounters{};
    quint32 shownDelays = 0;
    quint64 taken = 0;    // cycle thread
    quint64 applied = 0;  // interface thread
};
