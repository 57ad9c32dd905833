#pragma once

#include "cyclerecords.h"
#include "cyclescreen.h"
#include "cyclestate.h"
#include "threadcalls.h"

#include <QObject>
#include <QPointer>

#include <functional>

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

    // The cycle's own state, copied with every call (set once the cycle
    // exists; until then the mirror is left as it is).
    void setSource(const CycleState *state) { source = state; }

    // The state copied to the mirror without another call (the end of a pass).
    void syncState();

    // CycleScreen
    void record(const QString &line) override;
    void showNotice(const QString &text) override;
    void hideNotice() override;
    void holdEntered() override;
    void holdLeft() override;
    void recheckHold() override;
    void learningEnded() override;
    void verdictShown(quint32 ngCameras) override;
    void viewsChanged() override;
    void setVerdictLamps(int ok, int ng) override;
    void wake() override;

    // CycleRecords
    void cycleBegan(qint64 startSecs) override;
    void cycleEnded() override;
    void cycleCounted() override;
    void resultRowStarted(const QDateTime &start) override;
    void checkResultDate() override;
    void hourlyResult(int hour, bool ok, int camera, int detect) override;

private:
    void post(std::function<void()> call);

    CycleScreen &screen;
    CycleRecords &records;
    QPointer<QObject> context;
    ThreadCalls calls;  // in the context's thread
    const CycleState *source = nullptr;
    CycleState &mirror;
};
