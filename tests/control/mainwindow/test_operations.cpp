// The operator's operations as they meet the cycle: the end of the result
// display, stopping with its logins, the manual snapshot and the no-input
// warning.
#include "cyclefixture.h"

#include "warnbox.h"

namespace {

using OperationTest = CycleTest;

constexpr int kProductOffRow = 145;  // "警告：成品检测没有启用！"
constexpr int kNoInputRow = 335;     // "警告：长时间没有输入信号！"
// Input watchdog time-out in seconds; the timer interval is later checked in milliseconds.
constexpr int kInputTimeoutS = 60;

TEST_F(OperationTest, TheEndOfTheResultDisplayMovesOnToTheNextEnabledKindOfPosition)
{
    ASSERT_NE(start(), nullptr);
    // Each case shows the result of position `from` while `from` is current, and expects TimerShow
    // to move currentDetect to `to` and reach PhaseShown. Example: a two-colour machine with four
    // positions goes 1 to 2 and 3 to 0 with product detection on, but 1 to 3 and 3 to 1 with it
    // off.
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
        main->currentDetect = c.from;
        main->resultDetect = c.from;
        main->TimerShow();
        EXPECT_EQ(main->currentDetect, c.to)
            << "machine " << c.machine << ", product detection " << c.productDetect << ", from " << c.from;
        EXPECT_EQ(main->stepPhase, int(PhaseShown));
    }

    gpSystemParam->machineType = MachineStandard;
    gpSystemParam->productDetect = 1;
    DetectCount = 2;
    main->currentDetect = 1;
    main->resultDetect = 1;
    // A pending re-check holds the display on the current position.
    main->recheckPending = 1;
    main->TimerShow();
    EXPECT_EQ(main->currentDetect, 1) << "a re-check is due on this position";
    main->recheckPending = 0;
    // TimerShow moves on only when resultDetect names the current position; here 0 differs from
    // the current 1.
    main->resultDetect = 0;
    main->TimerShow();
    EXPECT_EQ(main->currentDetect, 1) << "the result shown was of another position";
}

// One stop attempt: the two password switches, the level already logged in, how the login box is
// answered, the kinds of box expected in order, and whether detection ends stopped.
struct StopCase {
    const char *name;
    int pswStopDetect;
    int isPswUsed;
    int userLevel;
    int loginAnswer;
    QStringList boxes;
    bool stopped;
};

class StoppingDetection : public CycleTest, public ::testing::WithParamInterface<StopCase>
{
};

TEST_P(StoppingDetection, AsksForTheLoginTheSwitchesDemandAndThenForConfirmation)
{
    const StopCase &c = GetParam();
    gpSystemParam->pswStopDetect = c.pswStopDetect;
    gpSystemParam->isPswUsed = c.isPswUsed;
    ASSERT_NE(start(), nullptr);
    main->userLevel = c.userLevel;
    QStringList boxes;
    // An answered login box sets no level: the level stays the one set above.
    ModalHook::install([&](const QString &kind, const QString &) -> std::optional<int> {
        boxes << kind;
        return kind == QLatin1String("inputbox") ? c.loginAnswer : ModalHook::kAnswerOk;
    });
    // Called while detecting, so the slot acts as stop; the cases that do not stop expect
    // RunDetecting to remain.
    main->SlotStartStop();
    EXPECT_EQ(boxes, c.boxes);
    EXPECT_EQ(main->runState, c.stopped ? int(RunStopped) : int(RunDetecting));
}

// The stop switch demands a login whatever the level; without it, a login is asked only when
// passwords are in use and nobody is logged in, and a refused login means no confirmation box
// follows.
INSTANTIATE_TEST_SUITE_P(
    Operations, StoppingDetection,
    ::testing::Values(
        StopCase{"stopSwitchAsksEvenALoggedInAdvancedUser", 1, 0, UserAdvanced, ModalHook::kAnswerOk,
                 {QStringLiteral("inputbox"), QStringLiteral("tipbox")}, true},
        StopCase{"stopSwitchWithTheLoginRefusedStopsNothing", 1, 0, UserAdvanced, ModalHook::kAnswerCancel,
                 {QStringLiteral("inputbox")}, false},
        StopCase{"withoutPasswordsOnlyTheConfirmation", 0, 0, UserNotLoggedIn, ModalHook::kAnswerOk,
                 {QStringLiteral("tipbox")}, true},
        StopCase{"passwordsInUseALoggedInUserOnlyConfirms", 0, 1, UserPrimary, ModalHook::kAnswerOk,
                 {QStringLiteral("tipbox")}, true},
        StopCase{"passwordsInUseNobodyLoggedInIsRefused", 0, 1, UserNotLoggedIn, ModalHook::kAnswerOk,
                 {QStringLiteral("inputbox")}, false}),
    [](const ::testing::TestParamInfo<StopCase> &info) { return std::string(info.param.name); });

TEST_F(OperationTest, AManualProductSnapshotWithProductDetectionOffOnlyWarns)
{
    ASSERT_NE(start(), nullptr);
    // Kept so the refused request can be shown to change nothing.
    const int idle = main->manualTrigDetect;
    main->SlotManualTrig(0);
    EXPECT_EQ(prompts, QStringList{QStringLiteral("Warnbox: ") + textRow(kProductOffRow)});
    EXPECT_EQ(main->manualTrigDetect, idle);

    prompts.clear();
    // Argument 1 is accepted without any prompt and only arms the manual trigger.
    main->SlotManualTrig(1);
    EXPECT_TRUE(prompts.isEmpty());
    EXPECT_EQ(main->manualTrigDetect, 1) << "the cavity snapshot is taken by the next pass";
}

TEST_F(OperationTest, TheNoInputWarningIsHiddenByTheNextCycleStartAndTheWatchdogRunsFromTheOneAfter)
{
    gpSystemParam->inputTimeout = kInputTimeoutS;
    ASSERT_NE(start(), nullptr);

    // Called directly in place of the timer running out; output 1 goes on and the notice box shows
    // the no-input row, which is also recorded.
    main->InCheck();  // the watchdog ran out
    EXPECT_TRUE(output(1));
    EXPECT_TRUE(gpNoticeBox->isVisible());
    EXPECT_EQ(gpNoticeBox->text(), textRow(kNoInputRow));
    EXPECT_TRUE(QTest::qWaitFor([&] { return recorded(textRow(kNoInputRow)); }, kWaitMs));
    pass();
    EXPECT_FALSE(main->pTimerInCheck->isActive()) << "the warning restarts nothing by itself";
    EXPECT_TRUE(gpNoticeBox->isVisible());

    // The first cycle start after the warning only clears it; the watchdog is armed again from the
    // next press, after a release.
    ASSERT_TRUE(press(1));
    EXPECT_FALSE(gpNoticeBox->isVisible());
    EXPECT_FALSE(main->inCheckWarned);
    EXPECT_FALSE(main->pTimerInCheck->isActive()) << "this cycle start only hides the warning";

    ASSERT_TRUE(release(1));
    ASSERT_TRUE(press(1));
    EXPECT_TRUE(main->pTimerInCheck->isActive());
    // 60 s times 1000 gives the 60000 ms interval.
    EXPECT_EQ(main->pTimerInCheck->interval(), kInputTimeoutS * 1000);
}

}  // namespace
