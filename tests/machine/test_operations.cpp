// The operations as they meet the cycle: the end of the result display and
// the no-input warning.
#include "machinefixture.h"

#include "base/texttable.h"

namespace {

using OperationTest = CycleTest;

constexpr int kNoInputRow = 335;  // "警告：长时间没有输入信号！"
constexpr int kInputTimeoutS = 60;

TEST_F(OperationTest, TheEndOfTheResultDisplayMovesOnToTheNextEnabledKindOfPosition)
{
    ASSERT_NE(start(), nullptr);
    // The machine type as the settings give it; the number of positions is
    // taken when the machine is put together (a new type takes a restart).
    const auto runAs = [this](int machine, int positions, int productDetect) {
        if (positions == this->machine->runLayout().positionCount) {
            applySettings([&](SystemParam &p) {
                p.machineType = machine;
                p.productDetect = productDetect;
            });
            return true;
        }
        gpSystemParam->machineType = machine;
        gpSystemParam->productDetect = productDetect;
        return restartMachine() != nullptr && this->machine->runLayout().positionCount == positions;
    };
    struct {
        int machine;
        int positions;
        int productDetect;
        int from;
        int to;
    } const cases[] = {
        // Product detection off: the product position is passed over.
        {MachineStandard, 2, 0, 1, 1},
        {MachineStandard, 2, 1, 1, 0},
        {MachineStandard, 2, 1, 0, 1},
        {MachineTwoColour, 4, 0, 1, 3},
        {MachineTwoColour, 4, 0, 3, 1},
        {MachineTwoColour, 4, 1, 1, 2},
        {MachineTwoColour, 4, 1, 3, 0},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(runAs(c.machine, c.positions, c.productDetect));
        engineState().currentDetect = c.from;
        engineState().resultDetect = c.from;
        cycle->TimerShow();
        EXPECT_EQ(cycle->state().currentDetect, c.to)
            << "machine " << c.machine << ", product detection " << c.productDetect << ", from " << c.from;
        EXPECT_EQ(cycle->state().stepPhase, int(PhaseShown));
    }

    ASSERT_TRUE(runAs(MachineStandard, 2, 1));
    engineState().currentDetect = 1;
    engineState().resultDetect = 1;
    engineState().recheckPending = 1;
    cycle->TimerShow();
    EXPECT_EQ(cycle->state().currentDetect, 1) << "a re-check is due on this position";
    engineState().recheckPending = 0;
    engineState().resultDetect = 0;
    cycle->TimerShow();
    EXPECT_EQ(cycle->state().currentDetect, 1) << "the result shown was of another position";
}

TEST_F(OperationTest, TheNoInputWarningIsHiddenByTheNextCycleStartAndTheWatchdogRunsFromTheOneAfter)
{
    gpSystemParam->inputTimeout = kInputTimeoutS;
    // Running, mould close released: the warning is what blocks it.
    ASSERT_NE(startReleased(), nullptr);
    ASSERT_FALSE(output(1));

    cycle->InCheck();  // the watchdog ran out
    EXPECT_TRUE(output(1));
    EXPECT_TRUE(gpControlPort->ioThread()->waitForEcho(gpControlPort->outputWord(), kWaitMs)) << "on the board too";
    EXPECT_TRUE(screen.noticeVisible);
    EXPECT_EQ(screen.notice, textRow(kNoInputRow));
    EXPECT_TRUE(QTest::qWaitFor([&] { return recorded(textRow(kNoInputRow)); }, kWaitMs));
    pass();
    EXPECT_FALSE(watchingInputs()) << "the warning restarts nothing by itself";
    EXPECT_TRUE(screen.noticeVisible);

    ASSERT_TRUE(press(1));
    EXPECT_FALSE(screen.noticeVisible);
    EXPECT_FALSE(cycle->state().inCheckWarned);
    EXPECT_FALSE(watchingInputs()) << "this cycle start only hides the warning";

    ASSERT_TRUE(release(1));
    ASSERT_TRUE(press(1));
    EXPECT_TRUE(watchingInputs());
    EXPECT_EQ(cycle->runningPeriod(StepTimer::InputWatchdog), kInputTimeoutS * 1000);
}

}  // namespace

namespace {

constexpr int kRunStateRegister = 0;  // 1 detecting, 0 stopped
constexpr int kMouldCloseOutput = 1;

// A stop asked for while an NG holds the press is the engine's to refuse:
// the hold (mould close blocked, register 0 still 1) stays, the reason is
// given, and detection goes on by itself once the hold is released, when a
// stop is taken again.
TEST_F(OperationTest, AStopDuringAnNgHoldIsRefusedWithItsReasonAndDetectionRunsOnAfterTheHold)
{
    ASSERT_NE(startHeldOnCavity(), nullptr);
    ASSERT_TRUE(output(kMouldCloseOutput));
    ASSERT_EQ(reg(kRunStateRegister), 1);
    const int recordsBefore = records().size();

    EXPECT_FALSE(cycle->stopRefusal().isEmpty());
    const QString refusal = cycle->stopDetection();
    EXPECT_FALSE(refusal.isEmpty()) << "the operator is told why";
    EXPECT_EQ(cycle->state().screenMode, int(ScreenNgHold));
    EXPECT_TRUE(output(kMouldCloseOutput)) << "a refused stop releases nothing";
    EXPECT_EQ(reg(kRunStateRegister), 1);
    EXPECT_EQ(records().size(), recordsBefore) << "no stop is logged";

    showEmptyMould(0);
    ASSERT_TRUE(press(2)) << "the safety door re-checks the held position";
    ASSERT_TRUE(QTest::qWaitFor([&] { return cycle->state().screenMode != ScreenNgHold; }, kWaitMs));
    EXPECT_EQ(cycle->state().runState, int(RunDetecting));
    EXPECT_EQ(cycle->state().heldCameras, 0u);
    EXPECT_TRUE(cycle->stopRefusal().isEmpty());
    EXPECT_TRUE(cycle->stopDetection().isEmpty());
    EXPECT_EQ(cycle->state().runState, int(RunStopped));
    EXPECT_EQ(reg(kRunStateRegister), 0);
}

// The hold names the cameras whose NG holds the press, and no other.
TEST_F(OperationTest, TheHoldNamesTheNgCamerasAlone)
{
    useCameras(2);
    teachPart(0, {1});
    teachPart(1, {1});
    ASSERT_NE(start(), nullptr);
    showPartLeft(1);
    showEmptyMould(0);
    ASSERT_TRUE(press(1));
    ASSERT_EQ(cycle->state().screenMode, int(ScreenNgHold));
    EXPECT_EQ(cycle->state().heldCameras, 0x2u);
}

// The screen moves a result picture on from the state it was shown; when the
// cycle moved it on meanwhile (the held camera let go), the cycle's stands.
TEST_F(OperationTest, AResultPictureMovesOnOnlyFromTheStateTheScreenSaw)
{
    constexpr int kCavity = 1;
    gpSystemParam->ngImageKeep = 3;  // the NG picture is kept, held until answered
    ASSERT_NE(startHeldOnCavity(), nullptr);
    ASSERT_EQ(cycle->state().failImageState[0][kCavity], int(FailImageHeld));
    const int shown = cycle->state().failImageState[0][kCavity];
    showEmptyMould(0);
    ASSERT_EQ(cycle->skipHeldCamera(0), QString());  // let go, and the position checked again
    const int movedOn = cycle->state().failImageState[0][kCavity];
    ASSERT_NE(movedOn, int(FailImageHeld));

    cycle->moveFailImage(0, kCavity, shown, FailImageAddAsTemplate);  // taught on the picture shown as held
    EXPECT_EQ(cycle->state().failImageState[0][kCavity], movedOn);
    cycle->moveFailImage(0, kCavity, movedOn, FailImageAddAsTemplate);
    EXPECT_EQ(cycle->state().failImageState[0][kCavity], int(FailImageAddAsTemplate));
    cycle->moveFailImage(kCameraSlots, kCavity, FailImageNone, FailImageDue);  // no such camera: nothing
    cycle->moveFailImage(0, -1, FailImageNone, FailImageDue);
}

constexpr int kCountClearedRow = 255;  // "检测计数已被清零"

// The cycle's thread writes its operation-log lines in the language it was
// given with its settings: a language the interface thread set meanwhile
// reaches it only with the next settings.
TEST_F(OperationTest, TheCycleWritesInTheLanguageItsSettingsCameWith)
{
    cycleInOwnThread = true;
    ASSERT_NE(start(), nullptr);
    const QString chinese = textRow(kCountClearedRow, LangSimplifiedChinese);
    const QString english = textRow(kCountClearedRow, LangEnglish);
    ASSERT_NE(chinese, english);

    Language = LangEnglish;
    machine->inCycle([this] { cycle->clearCounters(); });
    EXPECT_TRUE(QTest::qWaitFor([&] { return recorded(chinese); }, kWaitMs)) << "the language it started with";
    EXPECT_FALSE(recorded(english));

    machine->applyParams(*gpSystemParam);
    machine->inCycle([this] { cycle->clearCounters(); });
    EXPECT_TRUE(QTest::qWaitFor([&] { return recorded(english); }, kWaitMs)) << "the language of its settings";
}

}  // namespace
