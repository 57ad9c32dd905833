// The operations as they meet the cycle: the end of the result display and
// the no-input warning.
#include "machinefixture.h"

namespace {

using OperationTest = CycleTest;

constexpr int kNoInputRow = 335;  // "警告：长时间没有输入信号！"
constexpr int kInputTimeoutS = 60;

TEST_F(OperationTest, TheEndOfTheResultDisplayMovesOnToTheNextEnabledKindOfPosition)
{
    ASSERT_NE(start(), nullptr);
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
        gpSystemParam->machineType = c.machine;
        gpSystemParam->productDetect = c.productDetect;
        DetectCount = c.positions;
        cycle->currentDetect = c.from;
        cycle->resultDetect = c.from;
        cycle->TimerShow();
        EXPECT_EQ(cycle->currentDetect, c.to)
            << "machine " << c.machine << ", product detection " << c.productDetect << ", from " << c.from;
        EXPECT_EQ(cycle->stepPhase, int(PhaseShown));
    }

    gpSystemParam->machineType = MachineStandard;
    gpSystemParam->productDetect = 1;
    DetectCount = 2;
    cycle->currentDetect = 1;
    cycle->resultDetect = 1;
    cycle->recheckPending = 1;
    cycle->TimerShow();
    EXPECT_EQ(cycle->currentDetect, 1) << "a re-check is due on this position";
    cycle->recheckPending = 0;
    cycle->resultDetect = 0;
    cycle->TimerShow();
    EXPECT_EQ(cycle->currentDetect, 1) << "the result shown was of another position";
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
    EXPECT_FALSE(cycle->pTimerInCheck->isActive()) << "the warning restarts nothing by itself";
    EXPECT_TRUE(screen.noticeVisible);

    ASSERT_TRUE(press(1));
    EXPECT_FALSE(screen.noticeVisible);
    EXPECT_FALSE(cycle->inCheckWarned);
    EXPECT_FALSE(cycle->pTimerInCheck->isActive()) << "this cycle start only hides the warning";

    ASSERT_TRUE(release(1));
    ASSERT_TRUE(press(1));
    EXPECT_TRUE(cycle->pTimerInCheck->isActive());
    EXPECT_EQ(cycle->pTimerInCheck->interval(), kInputTimeoutS * 1000);
}

}  // namespace
