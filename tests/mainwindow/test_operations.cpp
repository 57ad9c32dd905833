// The operator's operations on the window as they meet the cycle: stopping
// with its logins and the manual snapshot.
#include "cyclefixture.h"

#include "views/camerawgtbox.h"
#include "views/camerawgtdatawidget.h"
#include "views/camerawgttitle.h"
#include "mainwindow/menubtnwidget.h"
#include "widgets/dialogs/warnbox.h"

#include "monitormachinetestaccess.h"

#include <QLabel>
#include <QPushButton>

namespace {

using OperationTest = CycleTest;

constexpr int kProductOffRow = 145;  // "警告：成品检测没有启用！"
constexpr int kStopRow = 127;        // "停止检测"
constexpr int kStartRow = 136;       // "开始检测"
constexpr int kStoppedRow = 141;     // "手动设置停止检测"
constexpr int kStartedRow = 142;     // "手动设置开始检测"
constexpr int kRunStateRegister = 0;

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
    EXPECT_EQ(main->cycleHere().runState, c.stopped ? int(RunStopped) : int(RunDetecting));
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
    const int idle = main->cycleHere().manualTrigDetect;
    main->SlotManualTrig(0);
    EXPECT_EQ(prompts, QStringList{QStringLiteral("Warnbox: ") + textRow(kProductOffRow)});
    EXPECT_EQ(main->cycleHere().manualTrigDetect, idle);

    prompts.clear();
    main->SlotManualTrig(1);
    EXPECT_TRUE(prompts.isEmpty());
    EXPECT_EQ(main->cycleHere().manualTrigDetect, 1) << "the cavity snapshot is taken by the next pass";
}

// The operator confirms "stop" just as an NG hold begins: the engine refuses
// the stop and says why; the button says detection runs while the press is
// held and after the hold ends, when detection goes on.
TEST_F(OperationTest, AStopConfirmedJustAsAHoldBeginsIsRefusedAndTheButtonKeepsSayingRunning)
{
    teachPart(0, {1});
    ASSERT_NE(start(), nullptr);
    QPushButton *button = main->pMenuBtnWidget->mainMenu()->startStopButton();
    ASSERT_EQ(button->text(), textRow(kStopRow));

    QStringList boxes;
    QString told;
    bool heldWhileAsked = false;
    ModalHook::install([&](const QString &kind, const QString &text) -> std::optional<int> {
        boxes << kind;
        if (kind == QLatin1String("tipbox")) {
            // While the question is up, the cycle finds a part left in the
            // mould and holds the press.
            heldWhileAsked = camera(0)->pushFrame(kPartLeftGrey) && press(1)
                             && main->cycleHere().screenMode == ScreenNgHold;
        } else if (kind == QLatin1String("Warnbox")) {
            told = text;
        }
        return ModalHook::kAnswerOk;
    });
    button->click();
    ASSERT_TRUE(heldWhileAsked);
    EXPECT_EQ(boxes, (QStringList{QStringLiteral("tipbox"), QStringLiteral("Warnbox")}));
    EXPECT_FALSE(told.isEmpty()) << "the refusal is told with its reason";
    EXPECT_EQ(main->cycleHere().screenMode, int(ScreenNgHold));
    EXPECT_EQ(button->text(), textRow(kStopRow)) << "the engine holds: detection is not stopped";
    EXPECT_EQ(reg(kRunStateRegister), 1);
    EXPECT_FALSE(recorded(textRow(kStoppedRow)));

    // The door's re-check finds the mould empty: the hold ends and detection
    // goes on, and the button still says so.
    ModalHook::install([](const QString &, const QString &) -> std::optional<int> { return ModalHook::kAnswerOk; });
    showEmptyMould(0);
    ASSERT_TRUE(press(2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return main->cycleHere().screenMode != ScreenNgHold; }, kWaitMs));
    EXPECT_EQ(main->cycleHere().runState, int(RunDetecting));
    EXPECT_EQ(button->text(), textRow(kStopRow));

    // A stop now is taken, and the button follows.
    button->click();
    EXPECT_EQ(main->cycleHere().runState, int(RunStopped));
    EXPECT_EQ(button->text(), textRow(kStartRow));
    EXPECT_EQ(reg(kRunStateRegister), 0);
}

// In a hold of camera 1's NG beside a passing camera 2, only camera 1's
// header says it holds the press; camera 2's says nothing of a stop.
TEST_F(OperationTest, InAHoldOnlyTheNgCamerasHeaderSaysItHoldsThePress)
{
    useCameras(2);
    teachPart(0, {1});
    teachPart(1, {1});
    ASSERT_NE(start(), nullptr);
    showPartLeft(0);
    showEmptyMould(1);
    ASSERT_TRUE(press(1));
    ASSERT_EQ(main->cycleHere().screenMode, int(ScreenNgHold));
    QString headers[2];
    for (int c = 0; c < 2; ++c) {
        CameraWgt_DataWidget_Title *title = main->pCameraBox->dataWidget(c)->currentTitle();
        ASSERT_NE(title, nullptr);
        title->updateInfo();
        auto *status = title->findChild<QLabel *>(QStringLiteral("_lab_runstatus"));
        ASSERT_NE(status, nullptr);
        headers[c] = status->text();
    }
    const QString stopped = QStringLiteral("停止中");
    EXPECT_TRUE(headers[0].contains(QStringLiteral("#FF0000"), Qt::CaseInsensitive)) << headers[0].toStdString();
    EXPECT_TRUE(headers[0].contains(QStringLiteral("停机保持"))) << headers[0].toStdString();
    EXPECT_FALSE(headers[1].contains(stopped)) << headers[1].toStdString();
    EXPECT_FALSE(headers[1].contains(QStringLiteral("#FF0000"), Qt::CaseInsensitive)) << headers[1].toStdString();
    EXPECT_FALSE(headers[1].contains(QStringLiteral("停机保持"))) << headers[1].toStdString();
}

// With the cycle in its own thread the window shows the state the engine
// last sent. The button asks the engine whether it starts or stops: while
// the engine detects, a press is a stop to confirm even when the window's
// copy still says stopped, and never a second start.
TEST_F(OperationTest, TheStartStopButtonFollowsTheEngineWhenTheWindowsCopyIsBehind)
{
    runCycleInOwnThread();
    ASSERT_NE(start(), nullptr);
    ASSERT_TRUE(main->cycleInOwnThread());
    const auto engineRunState = [this] {
        int state = 0;
        main->monitorMachine().inCycle([&] { state = main->monitorMachine().cycle().state().runState; });
        return state;
    };
    ASSERT_EQ(engineRunState(), int(RunDetecting));

    MonitorMachineTestAccess::screenCopy(main->monitorMachine()).runState = RunStopped;  // a snapshot still on its way
    QStringList boxes;
    ModalHook::install([&](const QString &kind, const QString &) -> std::optional<int> {
        boxes << kind;
        return ModalHook::kAnswerOk;
    });
    main->SlotStartStop();
    EXPECT_EQ(boxes, QStringList{QStringLiteral("tipbox")}) << "a stop, confirmed first";
    EXPECT_EQ(engineRunState(), int(RunStopped));
    EXPECT_TRUE(recorded(textRow(kStoppedRow)));
    EXPECT_FALSE(recorded(textRow(kStartedRow)));

    // And the other way: stopped, while the copy says detecting.
    MonitorMachineTestAccess::screenCopy(main->monitorMachine()).runState = RunDetecting;
    boxes.clear();
    main->SlotStartStop();
    EXPECT_TRUE(boxes.isEmpty()) << "a start asks nothing";
    EXPECT_EQ(engineRunState(), int(RunDetecting));
    EXPECT_TRUE(recorded(textRow(kStartedRow)));
}

}  // namespace
