// The cameras of a position are asked to check side by side before the
// cycle takes their verdicts one after another: only those it will inspect,
// and every one of them then inspected or judged in camera order.
#include "control/cycle/cycleengine.h"
#include "cycleenginetestaccess.h"
#include "fakecyclecameras.h"
#include "recordingcyclescreen.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr int kCavity = 1;

class CycleChecksTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The verdict writes the counters into the working folder.
        ASSERT_TRUE(folder.isValid());
        previous = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(folder.path()));
        engine = std::make_unique<CycleEngine>(cameras, screen, screen, CycleEngine::Startup{}, nullptr);
        CycleEngineTestAccess::state(*engine).runState = RunDetecting;
    }

    void TearDown() override
    {
        engine.reset();
        QDir::setCurrent(previous);
    }

    QTemporaryDir folder;
    QString previous;
    FakeCycleCameras cameras{3};
    RecordingCycleScreen screen;
    std::unique_ptr<CycleEngine> engine;
};

TEST_F(CycleChecksTest, APositionAsksAheadOnlyTheCamerasItWillInspectThenTakesEachInCameraOrder)
{
    cameras.setUninspected(1, CameraWatch::Uninspected::Lost);
    engine->TimerUp(kCavity);
    EXPECT_EQ(cameras.checkLog, (QStringList{"ahead 5 at 1", "inspect 0 at 1", "judge 1 at 1", "inspect 2 at 1"}));
}

TEST_F(CycleChecksTest, AHeldPositionCheckedAgainAsksAheadOnlyTheCamerasNotLetGo)
{
    CycleEngineTestAccess::state(*engine).currentDetect = kCavity;
    cameras.setOk(0, false);
    engine->TimerUp(kCavity);  // NG: held
    cameras.checkLog.clear();
    cameras.setOk(0, true);
    engine->skipHeldCamera(2);
    EXPECT_EQ(cameras.checkLog, (QStringList{"ahead 3 at 1", "inspect 0 at 1", "inspect 1 at 1"}));
}

TEST_F(CycleChecksTest, LearningAsksNoCheckAhead)
{
    CycleEngineTestAccess::state(*engine).runState = RunLearning;
    engine->TimerUp(kCavity);
    EXPECT_TRUE(cameras.checkLog.isEmpty()) << cameras.checkLog.join(QStringLiteral(", ")).toStdString();
}

}  // namespace

namespace {

// A snapshot asked while stopped checks every camera for the operator to see
// (a lost one shown NG without a check) and nothing else: no check whose
// outcome goes on, no verdict, no screen but the views.
TEST(StoppedSnapshotChecks, ShowTheCamerasAndActOnNone)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    SystemParam settings = makeDefaultSystemParam();
    settings.detectEnable[kCavity] = 1;
    FakeCycleCameras cameras{3};
    RecordingCycleScreen screen;
    {
        CycleEngine engine(cameras, screen, screen, CycleEngine::Startup{}, &settings);
        CycleEngineTestAccess::state(engine).runState = RunStopped;
        cameras.setUninspected(1, CameraWatch::Uninspected::Lost);
        engine.manualTrigger(kCavity);
        screen.calls.clear();

        engine.Run();

        EXPECT_EQ(cameras.checkLog, (QStringList{"show 5 and 2 at 1"}));
        EXPECT_EQ(engine.state().manualTrigDetect, CycleEngine::Startup{}.detectCount) << "no request left";
        EXPECT_EQ(engine.state().runState, int(RunStopped));
        EXPECT_EQ(engine.state().screenMode, int(ScreenShowResult));
        EXPECT_FALSE(engine.state().manualSnapshot);
        for (const QString &call : qAsConst(screen.calls))
            EXPECT_TRUE(call == QLatin1String("viewsChanged")) << qPrintable(call);
    }
    QDir::setCurrent(previous);
}

}  // namespace
