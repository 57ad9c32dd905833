// The operator's operations on the window as they meet the cycle: stopping
// with its logins and the manual snapshot.
#include "cyclefixture.h"

#include "widgets/dialogs/warnbox.h"

namespace {

using OperationTest = CycleTest;

constexpr int kProductOffRow = 145;  // "警告：成品检测没有启用！"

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
    main->SlotStartStop();
    EXPECT_EQ(boxes, c.boxes);
    EXPECT_EQ(main->runState, c.stopped ? int(RunStopped) : int(RunDetecting));
}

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
    const int idle = main->manualTrigDetect;
    main->SlotManualTrig(0);
    EXPECT_EQ(prompts, QStringList{QStringLiteral("Warnbox: ") + textRow(kProductOffRow)});
    EXPECT_EQ(main->manualTrigDetect, idle);

    prompts.clear();
    main->SlotManualTrig(1);
    EXPECT_TRUE(prompts.isEmpty());
    EXPECT_EQ(main->manualTrigDetect, 1) << "the cavity snapshot is taken by the next pass";
}

}  // namespace
