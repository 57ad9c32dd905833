#include "control/cycle/cycleengine.h"
#include "cycleenginetestaccess.h"
#include "control/cycle/cyclethread.h"
#include "fakecyclecameras.h"
#include "control/cycle/queuedcyclescreen.h"
#include "recordingcyclescreen.h"

#include <QCoreApplication>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace {

constexpr int kWaitMs = 10000;

// A command given from the interface thread runs in the cycle thread and is
// done when the call returns; a command the cycle gives itself, and any
// before the thread runs, run at once.
TEST(CycleThreadTest, ACallRunsInTheCycleThreadAndReturnsWhenDone)
{
    CycleThread cycle;
    QThread *ranIn = nullptr;
    cycle.call([&] { ranIn = QThread::currentThread(); });
    EXPECT_EQ(ranIn, QThread::currentThread()) << "not started: at once, here";

    cycle.start(false);
    bool nestedRanAtOnce = false;
    cycle.call([&] {
        ranIn = QThread::currentThread();
        bool nested = false;
        cycle.call([&] { nested = true; });
        nestedRanAtOnce = nested;
    });
    EXPECT_EQ(ranIn, cycle.thread());
    EXPECT_TRUE(nestedRanAtOnce);
    cycle.stop();
    EXPECT_FALSE(cycle.running());
}

// What the cycle shows reaches the interface thread in the order the cycle
// gave it, and each call finds the state as it stood when it was made, not
// as the cycle thread has it by then.
TEST(CycleThreadTest, ScreenCallsArriveInOrderWithTheStateTheySpeakOf)
{
    FakeCycleCameras cameras;
    RecordingCycleScreen target;
    QObject context;
    CycleState mirror;
    QueuedCycleScreen queued(target, target, context, mirror);
    QStringList seen;
    target.onCall = [&](const QString &call) { seen << QStringLiteral("%1@%2").arg(call).arg(mirror.runState); };

    CycleThread cycle;
    auto engine = std::make_unique<CycleEngine>(cameras, queued, queued, CycleEngine::Startup{}, nullptr);
    queued.setSource(engine.get());
    cycle.adopt(*engine);
    cycle.start(false);
    cycle.call([&] {
        CycleEngineTestAccess::state(*engine).runState = RunDetecting;
        queued.record(QStringLiteral("a"));
        CycleEngineTestAccess::state(*engine).runState = RunStopped;
        queued.holdEntered();
        queued.cycleCounted();
        CycleEngineTestAccess::state(*engine).runState = RunLearning;
        queued.syncState();
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return mirror.runState == RunLearning; }, kWaitMs));
    EXPECT_EQ(seen, (QStringList{QStringLiteral("record a@%1").arg(RunDetecting),
                                 QStringLiteral("holdEntered@%1").arg(RunStopped),
                                 QStringLiteral("cycleCounted@%1").arg(RunStopped)}));
    for (QThread *thread : qAsConst(target.threads))
        EXPECT_EQ(thread, QThread::currentThread());

    // A copy taken by a command that waited for the cycle is newer than the
    // copies posted before it: those arrive later and are ignored.
    QueuedCycleScreen::Snapshot newest;
    cycle.call([&] {
        CycleEngineTestAccess::state(*engine).runState = RunStopped;
        queued.syncState();
        CycleEngineTestAccess::state(*engine).runState = RunDetecting;
        newest = queued.snapshot();
    });
    queued.apply(newest);
    EXPECT_EQ(mirror.runState, RunDetecting);
    QCoreApplication::processEvents();
    EXPECT_EQ(mirror.runState, RunDetecting) << "the older copy posted first does not undo the newer one";

    cycle.call([&] { engine.reset(); });
    cycle.stop();
}

// The engine runs its passes in the cycle thread on its own timers; the
// interface thread commands it and reads only the mirrored state.
TEST(CycleThreadTest, TheEngineStepsInItsThreadAndIsCommandedFromTheInterface)
{
    // Every pass of the step takes the cameras' frames: the cameras note
    // how many passes ran and in which thread.
    struct PassNotingCameras : FakeCycleCameras {
        using FakeCycleCameras::FakeCycleCameras;
        void takeFrames() override
        {
            passThread.store(QThread::currentThread());
            ++passes;
        }
        std::atomic<QThread *> passThread{nullptr};
        std::atomic<int> passes{0};
    };
    PassNotingCameras cameras(2);
    RecordingCycleScreen target;
    QObject context;
    CycleState mirror;
    mirror.runState = -1;
    QueuedCycleScreen queued(target, target, context, mirror);

    CycleThread cycle;
    auto engine = std::make_unique<CycleEngine>(cameras, queued, queued, CycleEngine::Startup{}, nullptr);
    queued.setSource(engine.get());
    cycle.adopt(*engine);
    cycle.start(false);

    cycle.call([&] { engine->start(); });
    // Passes after the start: nothing but the engine's own timer runs them.
    const int started = cameras.passes.load();
    ASSERT_TRUE(QTest::qWaitFor([&] { return cameras.passes.load() > started + 1; }, kWaitMs));
    EXPECT_EQ(cameras.passThread.load(), cycle.thread());

    cycle.call([&] { engine->stopDetection(); queued.syncState(); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return mirror.runState == RunStopped; }, kWaitMs));
    cycle.call([&] { engine->startDetection(); queued.syncState(); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return mirror.runState == RunDetecting; }, kWaitMs));

    // Ended in its own thread: its timers belong there.
    cycle.call([&] { engine.reset(); });
    cycle.stop();
}

}  // namespace
