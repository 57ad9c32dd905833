// Faults never release an interlock: a camera that cannot detect, an
// exception in a step, a lost IO link; and a re-check the cycle asks for
// runs from the event loop, never inside a pass of the step.
#include "machinefixture.h"

#include "control/modbusregistermap.h"

#include <functional>

namespace {

using CycleFaultTest = CycleTest;

using Undo = std::function<void()>;

struct CameraFaultCase {
    const char *name;
    // Puts the fault on camera 0 of a started machine; returns the undo.
    std::function<Undo(CameraStation &, TestCamera &)> fault;
    bool ng;
};

class CameraFault : public CycleTest, public ::testing::WithParamInterface<CameraFaultCase>
{
};

// Runs the cavity position on a frame that passes the taught ROIs.
TEST_P(CameraFault, ACameraThatCannotDetectIsNgAtThatPosition)
{
    teachPart(0, {1});
    teachTemperature(0, 1);
    ASSERT_NE(start(), nullptr);
    const Undo undo = GetParam().fault(station(0), *camera(0));

    engineState().delayLeft[1] = 0;
    cycle->TimerUp(1);  // the delay tick that ends the cavity delay
    undo();

    EXPECT_EQ(output(1), GetParam().ng);
    EXPECT_EQ(output(3), GetParam().ng);
    EXPECT_EQ(cycle->state().screenMode == ScreenNgHold, GetParam().ng);
    EXPECT_EQ(reg(ModbusRegisterMap::kCameraVerdictRegister), GetParam().ng ? 2 : 1);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, CameraFault,
    ::testing::Values(
        CameraFaultCase{"answeringCameraIsOk",
                        [](CameraStation &, TestCamera &) { return Undo([] {}); }, false},
        CameraFaultCase{"measurementThrows",
                        [](CameraStation &, TestCamera &camera) {
                            camera.failMeasures(true);
                            return Undo([&camera] { camera.failMeasures(false); });
                        },
                        true},
        // The camera dropped out while the position's delay ran.
        CameraFaultCase{"disconnected",
                        [](CameraStation &station, TestCamera &) {
                            station.connected = false;
                            return Undo([&station] { station.connected = true; });
                        },
                        true},
        CameraFaultCase{"noEngine",
                        [](CameraStation &station, TestCamera &) {
                            DetectEngine *engine = station.engine;
                            station.engine = nullptr;
                            return Undo([&station, engine] { station.engine = engine; });
                        },
                        true}),
    [](const ::testing::TestParamInfo<CameraFaultCase> &info) { return std::string(info.param.name); });

TEST_F(CycleFaultTest, AnExceptionInAPassLeavesTheMouldBlockedAndTheAlarmOnAndTheStepGoesOn)
{
    ASSERT_NE(startReleased(), nullptr);
    ASSERT_FALSE(output(1));
    ASSERT_FALSE(output(3));

    camera(0)->failNextCopy();
    pass();
    EXPECT_TRUE(output(1));
    EXPECT_TRUE(output(3));
    EXPECT_TRUE(cycle->runningPeriod(StepTimer::NextPass).has_value()) << "the step is re-armed";

    const int frames = station(0).newFrames();
    showEmptyMould(0);
    pass();
    EXPECT_EQ(station(0).newFrames(), frames + 1) << "the next pass runs in full";
    EXPECT_TRUE(output(1)) << "only a verdict or the operator releases the mould";
}

// The door releases a cavity hold; the pass that sees it leaves the re-check
// to the event loop, which then ends the hold on the good frame.
TEST_F(CycleFaultTest, TheRecheckOfAReleaseRunsFromTheEventLoopNotInsideThePass)
{
    ASSERT_NE(startHeldOnCavity(), nullptr);

    showEmptyMould(0);
    ASSERT_TRUE(press(2));
    EXPECT_EQ(cycle->state().screenMode, int(ScreenNgHold)) << "nothing re-checked inside the pass";
    EXPECT_TRUE(output(1));
    EXPECT_TRUE(output(3));

    ASSERT_TRUE(QTest::qWaitFor([&] { return cycle->state().screenMode != ScreenNgHold; }, kWaitMs));
    EXPECT_FALSE(output(1));
    EXPECT_FALSE(output(3));
}

TEST_F(CycleFaultTest, ALostIoLinkBlocksTheMouldAndAGoodVerdictMeanwhileReleasesNothing)
{
    ASSERT_NE(startReleased(), nullptr);
    ASSERT_FALSE(output(1));

    board.command("silent on");
    ASSERT_TRUE(QTest::qWaitFor([] { return !gpControlPort->isLinkOpen(); }, kWaitMs));
    EXPECT_TRUE(output(1));

    engineState().delayLeft[1] = 0;
    cycle->TimerUp(1);  // a good cavity verdict while the link is down
    EXPECT_EQ(reg(ModbusRegisterMap::kCameraVerdictRegister), 1);
    EXPECT_TRUE(output(1));

    board.command("silent off");
    ASSERT_TRUE(QTest::qWaitFor([] { return gpControlPort->isLinkOpen(); }, kWaitMs));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QStringList words = board.tagged(QStringLiteral("OUTPUTS"));
            return !words.isEmpty() && (words.last().section(QLatin1Char(' '), 0, 0).toUInt(nullptr, 16) & 1u);
        },
        kWaitMs))
        << "the board holds the mould once the link is back";
    EXPECT_TRUE(output(1));
}

// The operator re-checks a held cavity while the board cannot be reached:
// the hold ends, the interlock stays.
TEST_F(CycleFaultTest, AGoodRecheckEndingAHoldWhileTheIoLinkIsLostKeepsTheMouldBlocked)
{
    ASSERT_NE(startHeldOnCavity(), nullptr);

    board.command("silent on");
    ASSERT_TRUE(QTest::qWaitFor([] { return !gpControlPort->isLinkOpen(); }, kWaitMs));
    showEmptyMould(0);
    pass();  // takes the frame
    cycle->recheckHeldPosition();  // the teaching panel's re-check
    EXPECT_NE(cycle->state().screenMode, int(ScreenNgHold));
    EXPECT_EQ(cycle->state().runState, int(RunDetecting));
    EXPECT_TRUE(output(1));
}

// The end of template learning reaches the screen from the event loop, not
// from inside the pass that took the last sample: while the screen asks the
// operator (its prompt runs the event loop), a pass runs in full and starts
// no cycle; answered without a review (nobody logged in), detection resumes
// on the new samples.
TEST_F(CycleFaultTest, TheEndOfLearningIsAskedOutsideThePassAndNoCycleStartsWhileItIsAsked)
{
    ASSERT_NE(start(), nullptr);
    ASSERT_EQ(cycle->startLearning(), QString());
    ASSERT_EQ(cycle->state().runState, int(RunLearning));

    struct {
        bool asked = false;
        bool passRanInFull = false;
        bool cycleStarted = true;
    } seen;
    screen.answerLearningEnd = [&] {
        seen.asked = true;
        const int frames = station(0).newFrames();
        showEmptyMould(0);
        markRoundStart();
        if (release(1) && press(1)) {
            seen.passRanInFull = station(0).newFrames() > frames;
            seen.cycleStarted = cycleStartedSinceMark();
        }
        cycle->finishLearningReview();
    };

    ASSERT_TRUE(press(1));  // the cavity sample
    EXPECT_FALSE(seen.asked) << "the pass that takes the last sample asks nothing";
    EXPECT_TRUE(cycle->state().learningReview);
    EXPECT_TRUE(output(1));

    ASSERT_TRUE(QTest::qWaitFor([&] { return seen.asked; }, kWaitMs));
    EXPECT_TRUE(seen.passRanInFull);
    EXPECT_FALSE(seen.cycleStarted);
    EXPECT_FALSE(cycle->state().learningReview);
    EXPECT_EQ(cycle->state().runState, int(RunDetecting));
    EXPECT_TRUE(cycle->state().retrainAll) << "the models learn the new samples";
    EXPECT_FALSE(output(1));
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("cammer12/template0.bmp"))));
}

}  // namespace
