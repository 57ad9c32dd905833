// The cycle step: input confirmation, cycle start, the delays of the
// detection positions, continuous capture and the camera watch, on the
// board simulator with test cameras.
#include "machinefixture.h"

#include "control/modbusregistermap.h"

#include <atomic>

namespace {

using CycleStepTest = CycleTest;

constexpr int kCameraLostRow = 39;  // "警告：相机丢失，请检查连线！"

TEST_F(CycleStepTest, AGoodCycleBlocksTheMouldFromTheEdgeToTheCavityVerdictAndASecondEdgeStartsNothing)
{
    gpSystemParam->trigInDelay[1] = 5;
    ASSERT_NE(start(), nullptr);
    ASSERT_TRUE(output(1)) << "nothing checked yet: mould close blocked from the start";

    ASSERT_TRUE(press(1));
    EXPECT_TRUE(output(1)) << "mould close blocked at the cycle start";
    EXPECT_TRUE(delayRunning(1));

    ASSERT_TRUE(release(1));
    markRoundStart();
    ASSERT_TRUE(press(1));
    EXPECT_FALSE(cycleStartedSinceMark()) << "an edge during the delay is dropped";

    ASSERT_TRUE(QTest::qWaitFor([] { return !output(1); }, kWaitMs)) << "the cavity verdict releases the mould";
    EXPECT_EQ(counters().total, 1);
    EXPECT_EQ(counters().ng, 0);
    // The counters' own writer stores them; the cycle did not wait for it.
    EXPECT_TRUE(QTest::qWaitFor([] { return readCountFile().total == 1; }, kWaitMs));
    for (int r = ModbusRegisterMap::kVerdictRegister; r < ModbusRegisterMap::kCameraVerdictRegister + 3; ++r)
        EXPECT_EQ(reg(r), 1) << "register " << r << ": OK";
    EXPECT_FALSE(output(3));
}

TEST_F(CycleStepTest, WithoutDebounceTheEdgeItselfStartsTheCycle)
{
    gpSystemParam->trigInDelay[1] = 10;  // the cycle stays visible after the pass
    ASSERT_NE(start(), nullptr);
    ASSERT_TRUE(press(1));
    EXPECT_FALSE(confirming(0));
    EXPECT_TRUE(output(1));
    EXPECT_TRUE(delayRunning(1));
}

// A camera whose frame is slow to copy (a loaded panel, a stalling driver)
// must not hold the output word an input edge asks for: the edge's pass
// blocks the mould, and the word reaches the board, while the frame that
// pass started is still being copied.
TEST_F(CycleStepTest, AnEdgeBlocksTheMouldOnTheBoardWhileTheFrameOfItsPassIsStillCopied)
{
    gpSystemParam->trigInDelay[1] = 10;  // the cycle stays visible after the pass
    ASSERT_NE(startReleased(), nullptr);
    ASSERT_FALSE(output(1));

    // The camera's next copy waits, at most kWaitMs, for the blocking word
    // to be published and echoed by the board.
    std::atomic<bool> copying{false};
    std::atomic<bool> blockedMeanwhile{false};
    std::atomic<bool> echoedMeanwhile{false};
    camera(0)->setCopyHook([&] {
        if (copying.exchange(true))
            return;
        const IoSharedWords &words = gpControlPort->sharedWords();
        blockedMeanwhile = waitWithoutEvents([&words] {
            return output(1) && ((words.sharedOutputWord() ^ gpControlPort->outputWord()) & 1u) == 0;
        });
        echoedMeanwhile = blockedMeanwhile && gpControlPort->ioThread()->waitForEcho(words.sharedOutputWord(), kWaitMs);
    });
    ASSERT_TRUE(setInput(1, true));
    pass();
    camera(0)->setCopyHook(nullptr);
    ASSERT_TRUE(copying) << "the edge's pass took a frame";
    EXPECT_TRUE(blockedMeanwhile) << "mould close blocked at the cycle start, before the frame was in";
    EXPECT_TRUE(echoedMeanwhile) << "and on the board";
    EXPECT_TRUE(output(1));
    EXPECT_TRUE(delayRunning(1));
}

TEST_F(CycleStepTest, WithDebounceAnEdgeLatchesAfterTheDebounceTimeOnlyIfTheInputIsStillActive)
{
    gpSystemParam->debounceTime = 5;
    gpSystemParam->trigInDelay[1] = 10;
    ASSERT_NE(startReleased(), nullptr);

    // A pulse that ends within the debounce time starts nothing.
    ASSERT_TRUE(press(1));
    EXPECT_TRUE(confirming(0));
    ASSERT_TRUE(release(1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !confirming(0); }, kWaitMs));
    EXPECT_FALSE(cycle->state().inputLatched[0]);
    EXPECT_FALSE(output(1));
    EXPECT_FALSE(delayRunning(1));

    // A held input starts the cycle once the debounce time is up.
    QElapsedTimer held;
    ASSERT_TRUE(setInput(1, true));
    held.start();
    pass();
    EXPECT_FALSE(output(1)) << "not latched by the edge";
    ASSERT_TRUE(QTest::qWaitFor([] { return output(1); }, kWaitMs));
    EXPECT_GE(held.elapsed(), elapsedAtLeast(0.5));
    EXPECT_TRUE(delayRunning(1));
}

TEST_F(CycleStepTest, ProductAndCavityTriggeredByOneEdgeDetectAfterTheProductDelayAndAfterBothDelays)
{
    gpSystemParam->productDetect = 1;
    gpSystemParam->trigInDelay[0] = 15;
    gpSystemParam->trigInDelay[1] = 20;
    ASSERT_NE(start(), nullptr);

    QElapsedTimer sinceEdge;
    ASSERT_TRUE(setInput(1, true));
    sinceEdge.start();
    pass();
    EXPECT_TRUE(output(1));
    EXPECT_TRUE(output(2));
    EXPECT_FLOAT_EQ(cycle->state().delayLeft[0], 1.5f);
    EXPECT_FLOAT_EQ(cycle->state().delayLeft[1], 3.5f) << "the cavity counts on from the product delay";

    // The product verdict frees the ejector, the cavity verdict the mould.
    ASSERT_TRUE(QTest::qWaitFor([] { return !output(1) || !output(2); }, kWaitMs));
    const qint64 first = sinceEdge.elapsed();
    EXPECT_FALSE(!output(1) && output(2)) << "the cavity was not detected before the product";
    ASSERT_TRUE(QTest::qWaitFor([] { return !output(1); }, kWaitMs));
    const qint64 cavity = sinceEdge.elapsed();
    EXPECT_FALSE(output(2));
    EXPECT_GE(first, elapsedAtLeast(1.5));
    EXPECT_GE(cavity, elapsedAtLeast(3.5));
    EXPECT_EQ(counters().total, 1);
}

// The product NG holds the machine; the door releases it, the re-check is
// good, and the cavity follows with its own delay and no new edge.
TEST_F(CycleStepTest, AReleasedProductHoldStartsTheCavityDetectionWithOnlyItsOwnDelay)
{
    gpSystemParam->productDetect = 1;
    gpSystemParam->trigInDelay[0] = 10;
    gpSystemParam->trigInDelay[1] = 30;
    teachPart(0, {0});
    ASSERT_NE(start(), nullptr);

    showPartLeft(0);
    ASSERT_TRUE(press(1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return cycle->state().screenMode == ScreenNgHold; }, kWaitMs));
    EXPECT_EQ(cycle->state().currentDetect, 0);
    EXPECT_TRUE(output(2));
    EXPECT_TRUE(output(3));
    EXPECT_FALSE(delayRunning(1)) << "the hold stops the cavity's delay";

    showEmptyMould(0);
    ASSERT_TRUE(press(2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return cycle->state().screenMode != ScreenNgHold; }, kWaitMs));
    EXPECT_FALSE(output(2));
    EXPECT_FALSE(output(3));
    if (!delayRunning(1))
        pass();
    ASSERT_TRUE(delayRunning(1)) << "the next pass starts the cavity delay";
    EXPECT_LE(cycle->state().delayLeft[1], 3.0f) << "its own 3.0 s, not the 4.0 s of product and cavity together";
    EXPECT_EQ(cycle->state().nextDetectRequest, -1);

    ASSERT_TRUE(QTest::qWaitFor([] { return !output(1); }, kWaitMs));
    EXPECT_EQ(counters().total, 1) << "the cycle is counted at the cavity";
    EXPECT_EQ(counters().ng, 1) << "as an NG cycle: its product was NG";
}

struct StationCase {
    const char *name;
    int stationBefore;
    int input;         // pressed while stopped
    int productPosition;  // detected after the next cycle start
};

class StoppedTwoColourMachine : public CycleTest, public ::testing::WithParamInterface<StationCase>
{
};

TEST_P(StoppedTwoColourMachine, FollowsTheStationInputSoTheNextStartDetectsThatStation)
{
    gpSystemParam->machineType = MachineTwoColour;
    gpSystemParam->moldSide = 2;  // both stations
    gpSystemParam->productDetect = 1;
    ASSERT_NE(start(), nullptr);
    ASSERT_EQ(machine->runLayout().positionCount, 4);

    startStop();
    ASSERT_EQ(cycle->state().runState, int(RunStopped));
    engineState().station = GetParam().stationBefore;
    ASSERT_TRUE(press(GetParam().input));
    ASSERT_TRUE(release(GetParam().input));
    EXPECT_NE(cycle->state().station, GetParam().stationBefore);

    startStop();
    ASSERT_EQ(cycle->state().runState, int(RunDetecting));
    ASSERT_TRUE(press(1));
    EXPECT_EQ(cycle->state().resultDetect, GetParam().productPosition);
}

INSTANTIATE_TEST_SUITE_P(Cycle, StoppedTwoColourMachine,
                         ::testing::Values(StationCase{"input3ChoosesStation1", 0, 3, 0},
                                           StationCase{"input4ChoosesStation0", 1, 4, 2}),
                         [](const ::testing::TestParamInfo<StationCase> &info) {
                             return std::string(info.param.name);
                         });

TEST_F(CycleStepTest, ContinuousCaptureStartsACycleOnEveryPassWhileNoDelayRuns)
{
    gpSystemParam->continuousCapture = 1;
    ASSERT_NE(start(), nullptr);

    const int before = counters().total;  // the passes of the start-up ran cycles already
    for (int i = 1; i <= 3; ++i) {
        markRoundStart();
        pass();
        EXPECT_TRUE(cycleStartedSinceMark()) << "pass " << i;
        EXPECT_EQ(counters().total, before + i) << "no input edge needed";
    }

    applySettings([](SystemParam &p) { p.trigInDelay[1] = 10; });
    pass();
    ASSERT_TRUE(delayRunning(1));
    markRoundStart();
    pass();
    EXPECT_FALSE(cycleStartedSinceMark()) << "not while the cavity delay runs";
}

TEST_F(CycleStepTest, ALostCameraBlocksTheMouldAndStartsNoCycleUntilItReturns)
{
    ASSERT_NE(startReleased(), nullptr);
    ASSERT_FALSE(output(1));

    // What the station does when its camera stops delivering and says so.
    station(0).connected = false;
    pass();
    EXPECT_TRUE(output(1));
    EXPECT_TRUE(screen.noticeVisible);
    EXPECT_EQ(screen.notice, textRow(kCameraLostRow));

    markRoundStart();
    ASSERT_TRUE(press(1));
    pass();
    EXPECT_FALSE(cycleStartedSinceMark());
    EXPECT_EQ(counters().total, 0);
    EXPECT_TRUE(output(1));

    station(0).connected = true;
    pass();
    EXPECT_FALSE(screen.noticeVisible) << "the return hides the warning";
}

}  // namespace
