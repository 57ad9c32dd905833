// The settings dialog in the running main window: opened from the menu,
// applied to the cycle, the cameras and the engines.
#include "cyclefixture.h"

#include "settings/applysystemparam.h"
#include "cameras/cameradrivers.h"
#include "settings/cameraparamwidget.h"
#include "params/cameraserials.h"
#include "widgets/controls/colorbutton.h"
#include "widgets/controls/combobox.h"
#include "widgets/controls/editbox.h"
#include "settings/systemparamdialog.h"
#include "settings/systemparamwidget.h"
#include "base/texttable.h"
#include "settings/widgetchangecamera.h"

#include "monitormachinetestaccess.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

#include <functional>

namespace {

class SettingsDialogTest : public CycleTest
{
protected:
    // Opens the dialog from the menu and, once it is on screen, lets `act`
    // work it like an operator. Whatever `act` leaves open is dismissed, so
    // the menu's modal loop always returns.
    void throughMenu(const std::function<void(SystemParamDialog &)> &act)
    {
        bool acted = false;
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *dialog = qobject_cast<SystemParamDialog *>(QApplication::activeModalWidget());
            if (!dialog || acted)
                return;
            acted = true;
            poll.stop();
            act(*dialog);
            if (dialog->isVisible())
                dialog->reject();
        });
        poll.start();
        main->SlotSystemPara();
        EXPECT_TRUE(acted) << "the dialog did not open";
    }

    static SystemParamWidget *systemPage(SystemParamDialog &d) { return d.findChild<SystemParamWidget *>(); }
    static void clickStep(EditBox *box, const QString &caption)
    {
        for (ColorButton *button : box->findChildren<ColorButton *>()) {
            if (button->text() == caption)
                QTest::mouseClick(button, Qt::LeftButton);
        }
    }
    static void clickOk(SystemParamDialog &d)
    {
        QTest::mouseClick(d.findChild<QPushButton *>(QStringLiteral("okBtn")), Qt::LeftButton);
    }

    // Output 1 (mould close blocked) on the board's wire, from its log
    // line at `index`; -1 when that line is not an output change.
    int wireOutput1(int index) const
    {
        static const QRegularExpression change(QStringLiteral("OUTPUTS (0x[0-9A-Fa-f]+) was"));
        const QRegularExpressionMatch m = change.match(board.lines().value(index));
        return m.hasMatch() ? int(m.captured(1).toUInt(nullptr, 16) & 1u) : -1;
    }
    // The first line from `from` on at which output 1 is `level`.
    int wireLineWithOutput1(int from, int level) const
    {
        for (int i = from; i < board.lines().size(); ++i) {
            if (wireOutput1(i) == level)
                return i;
        }
        return -1;
    }
};

TEST_F(SettingsDialogTest, EveryOpeningStartsFromTheActiveSettingsWithFreshPages)
{
    gpSystemParam->trigInDelay[1] = 20;
    ASSERT_NE(start(), nullptr);
    gpSystemParamEdit->trigInDelay[1] = 77;  // left over from anywhere

    QString firstShown;
    throughMenu([&](SystemParamDialog &d) {
        EditBox *cavity = systemPage(d)->cavityDelayBox();
        firstShown = cavity->field()->text();
        clickStep(cavity, QStringLiteral("+ 0.5"));
        QTest::keyClick(&d, Qt::Key_Escape);
    });
    EXPECT_EQ(firstShown, QStringLiteral("2"));

    QString secondShown;
    throughMenu([&](SystemParamDialog &d) { secondShown = systemPage(d)->cavityDelayBox()->field()->text(); });
    EXPECT_EQ(secondShown, QStringLiteral("2")) << "what was typed and not confirmed is gone";
    EXPECT_EQ(gpSystemParam->trigInDelay[1], 20);
}

// An advanced login does not carry over into the dialog: it opens at
// primary level, without asking for a password.
TEST_F(SettingsDialogTest, AnAdvancedUserOpensTheDialogAtPrimaryLevel)
{
    gpSystemParam->isPswUsed = 1;
    ASSERT_NE(start(), nullptr);
    main->userLevel = UserAdvanced;
    int levelInside = -1;
    throughMenu([&](SystemParamDialog &) { levelInside = main->userLevel; });
    EXPECT_EQ(levelInside, int(UserPrimary));
    EXPECT_TRUE(prompts.filter(QStringLiteral("inputbox")).isEmpty());
}

struct HeldSettingsCase {
    const char *name;
    bool cycleInOwnThread;
    bool windowCopyBehind;  // the window still shows the state before the hold
};

class SettingsDuringAHold : public SettingsDialogTest, public ::testing::WithParamInterface<HeldSettingsCase>
{
};

// During an NG hold the dialog stays shut and the operator is told why; the
// engine says so on the state it holds, also while the state the window
// shows has not caught up with the hold yet.
TEST_P(SettingsDuringAHold, TheDialogIsNotOpenedAndTheOperatorIsToldWhy)
{
    const HeldSettingsCase &c = GetParam();
    if (c.cycleInOwnThread)
        runCycleInOwnThread();
    ASSERT_NE(startHeldOnCavity(), nullptr);
    QString reason;
    main->monitorMachine().inCycle([&] { reason = main->monitorMachine().cycle().settingsRefusal(); });
    ASSERT_FALSE(reason.isEmpty());
    if (c.windowCopyBehind)
        MonitorMachineTestAccess::screenCopy(main->monitorMachine()).screenMode = ScreenNormal;
    bool opened = false;
    QTimer::singleShot(0, [&] {
        if (auto *dialog = qobject_cast<SystemParamDialog *>(QApplication::activeModalWidget())) {
            opened = true;
            dialog->reject();
        }
    });
    main->SlotSystemPara();
    EXPECT_FALSE(opened);
    EXPECT_EQ(prompts, QStringList{QStringLiteral("Warnbox: ") + reason});
}

INSTANTIATE_TEST_SUITE_P(Holds, SettingsDuringAHold,
                         ::testing::Values(HeldSettingsCase{"cycleInTheWindowsThread", false, false},
                                           HeldSettingsCase{"windowCopyBehindTheCycleThread", true, true}),
                         [](const ::testing::TestParamInfo<HeldSettingsCase> &info) { return info.param.name; });

// Settings opened before an NG hold and confirmed once it began are not
// applied: the cycle refuses them in the command that would apply them,
// the operator is told why, and the active record, the cycle's copy and the
// operation log stay as they were.
TEST_F(SettingsDialogTest, SettingsConfirmedAfterAnNgHoldBeganAreRefusedWithTheReason)
{
    runCycleInOwnThread();
    teachPart(0, {1});
    ASSERT_NE(start(), nullptr);
    ASSERT_EQ(gpSystemParam->trigInDelay[1], 0);
    const auto cycleDelay = [this] {
        int delay = -1;
        main->monitorMachine().inCycle([&] { delay = main->monitorMachine().cycle().params().trigInDelay[1]; });
        return delay;
    };
    QString reason;
    throughMenu([&](SystemParamDialog &d) {
        showPartLeft(0);
        ASSERT_TRUE(press(1));
        ASSERT_TRUE(QTest::qWaitFor([&] { return main->cycleHere().screenMode == ScreenNgHold; }, kWaitMs));
        main->monitorMachine().inCycle([&] { reason = main->monitorMachine().cycle().settingsRefusal(); });
        clickStep(systemPage(d)->cavityDelayBox(), QStringLiteral("+ 0.5"));
        prompts.clear();
        clickOk(d);
    });
    ASSERT_FALSE(reason.isEmpty());
    EXPECT_TRUE(prompts.contains(QStringLiteral("Warnbox: ") + reason)) << prompts.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(gpSystemParam->trigInDelay[1], 0);
    EXPECT_EQ(cycleDelay(), 0);
    EXPECT_FALSE(recorded(QStringLiteral("修改了系统参数，模腔延时从0改为5")));
    EXPECT_EQ(main->cycleHere().screenMode, int(ScreenNgHold));
}

// The delay the operator sets is the one the machine waits for: from the
// cycle start's mould-close block to its release, seen on the board.
TEST_F(SettingsDialogTest, ADelayChangedInTheDialogIsTheDelayTheNextCycleWaits)
{
    ASSERT_NE(startReleased(), nullptr);
    ASSERT_EQ(gpSystemParam->trigInDelay[1], 0);

    throughMenu([&](SystemParamDialog &d) {
        EditBox *cavity = systemPage(d)->cavityDelayBox();
        for (int i = 0; i < 3; ++i)
            clickStep(cavity, QStringLiteral("+ 0.5"));
        clickOk(d);
    });
    ASSERT_EQ(gpSystemParam->trigInDelay[1], 15);
    EXPECT_TRUE(recorded(QStringLiteral("修改了系统参数，模腔延时从0改为15")));

    const int mark = board.lines().size();
    ASSERT_TRUE(press(1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return wireLineWithOutput1(mark, 1) >= 0; }, kWaitMs))
        << "the cycle start blocks the mould";
    const int blocked = wireLineWithOutput1(mark, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return wireLineWithOutput1(blocked, 0) >= 0; }, kWaitMs))
        << "the cavity verdict releases it";
    const int released = wireLineWithOutput1(blocked, 0);
    EXPECT_GE(board.stamp(blocked).msecsTo(board.stamp(released)), elapsedAtLeast(1.5));
    // Shown once its writer kept it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return main->countersHere().total == 1; }, kWaitMs))
        << "counted " << main->countersHere().total;
}

TEST_F(SettingsDialogTest, ADeclinedApplyGivesTheCamerasBackExactlyTheValuesThatDiffer)
{
    useCameras(2);
    ASSERT_NE(start(), nullptr);
    *gpSystemParamEdit = *gpSystemParam;
    // What the camera page pushed live.
    gpSystemParamEdit->exposeTime[0] = gpSystemParam->exposeTime[0] + 100;
    gpSystemParamEdit->mirrorH[1] = !gpSystemParam->mirrorH[1];
    gpSystemParamEdit->filterSize = gpSystemParam->filterSize + 1;
    camera(0)->clearCalls();
    camera(1)->clearCalls();
    answer = ModalHook::kAnswerCancel;

    ApplySystemParam(nullptr);
    // The pushes are posted to each camera's link thread.
    view(0)->station().settleLink();
    view(1)->station().settleLink();

    const QStringList settings = {"setExposure", "setGain", "setSharpness", "setContrast",
                                  "setGamma",    "setAutoWDR", "setMirror", "setTrigger"};
    EXPECT_EQ(camera(0)->callTexts(settings),
              QStringList{QStringLiteral("setExposure(%1)").arg(gpSystemParam->exposeTime[0])});
    EXPECT_EQ(camera(1)->callTexts(settings),
              QStringList{QStringLiteral("setMirror(%1, %2)")
                              .arg(gpSystemParam->mirrorH[1] ? "true" : "false",
                                   gpSystemParam->mirrorV[1] ? "true" : "false")});
    EXPECT_EQ(gpSystemParamEdit->filterSize, gpSystemParam->filterSize);
}

// Switching the cavity to the product's parameters copies camera 1's
// product ROIs onto its cavity position and stores them.
TEST_F(SettingsDialogTest, CavitySameAsProductCopiesTheProductRoisIntoTheStoredRecord)
{
    gpSystemParam->productDetect = 1;
    teachPart(0, {0});
    ASSERT_NE(start(), nullptr);
    ASSERT_EQ(view(0)->params->roiCount[1], 0);
    *gpSystemParamEdit = *gpSystemParam;
    gpSystemParamEdit->cavitySameAsProduct = 1;

    ApplySystemParam(nullptr);

    EXPECT_EQ(view(0)->params->roiCount[1], 1);
    CammerSingleton stored(0);
    ASSERT_TRUE(stored.loadFromDb(ParameterManager::GetInstance()->paramQuery(), QSize(64, 48), nullptr).tableReadable);
    EXPECT_EQ(stored.roiCount[1], 1);
}

// The camera page's values act while the operator adjusts them: the camera
// gets the edited exposure at once, before anything is accepted.
TEST_F(SettingsDialogTest, AnExposureStepOnTheCameraPageReachesTheCameraAtOnce)
{
    useCameras(2);
    ASSERT_NE(start(), nullptr);
    const int before = gpSystemParam->exposeTime[0] < 100 ? gpSystemParam->exposeTime[0] : 99;
    gpSystemParam->exposeTime[0] = before;
    QStringList pushed;
    throughMenu([&](SystemParamDialog &d) {
        auto *page = d.findChild<CameraParamWidget *>();
        ASSERT_NE(page, nullptr);
        ASSERT_EQ(page->selectedCamera(), 0);
        camera(0)->clearCalls();
        clickStep(page->valueBox(0), QStringLiteral("+ 1"));
        view(0)->station().settleLink();  // posted to the camera's link thread
        pushed = camera(0)->callTexts({QStringLiteral("setExposure")});
    });
    EXPECT_EQ(pushed, QStringList{QStringLiteral("setExposure(%1)").arg(before + 1)});
    EXPECT_EQ(gpSystemParam->exposeTime[0], before) << "dismissed: the active exposure is kept";
}

// The camera's defaults are read in its link thread, never the screen's:
// the page shows them once the camera has answered, and the edit copy holds
// them, the active record untouched.
TEST_F(SettingsDialogTest, RestoringACamerasDefaultsShowsWhatItReadOnceItAnswers)
{
    useCameras(2);
    ASSERT_NE(start(), nullptr);
    TestCamera::Defaults defaults;
    defaults.exposure = 37;
    defaults.gain = 5;
    camera(0)->scriptDefaults(defaults);
    const int activeExposure = gpSystemParam->exposeTime[0];
    ASSERT_NE(activeExposure, defaults.exposure);
    answer = ModalHook::kAnswerOk;  // restore the defaults? yes
    int shown = -1;
    throughMenu([&](SystemParamDialog &d) {
        auto *page = d.findChild<CameraParamWidget *>();
        ASSERT_NE(page, nullptr);
        QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("pCButtonRestoreDefaultSettings")),
                          Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return page->valueBox(0)->value() == defaults.exposure; }, kWaitMs));
        shown = page->valueBox(0)->value();
        EXPECT_EQ(gpSystemParamEdit->exposeTime[0], defaults.exposure);
        EXPECT_EQ(gpSystemParamEdit->adjustPlus[0], defaults.gain);
    });
    EXPECT_EQ(shown, defaults.exposure);
    EXPECT_EQ(camera(0)->callCount("loadDefaultsAndRead"), 1);
    EXPECT_EQ(gpSystemParam->exposeTime[0], activeExposure) << "dismissed: the active exposure is kept";
}

TEST_F(SettingsDialogTest, StartUpMakesTheGroupsFolderAndPutsEveryCameraInItsPlace)
{
    ASSERT_TRUE(QDir(path(QStringLiteral("paraGroup"))).removeRecursively());
    CameraOrder[0] = 2;
    CameraOrder[1] = 2;
    CameraOrder[2] = 0;
    useCameras(3);
    ASSERT_NE(start(), nullptr);
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("paraGroup"))).isDir());
    EXPECT_EQ((std::vector<int>(CameraOrder, CameraOrder + 3)), (std::vector<int>{0, 1, 2}));
}

// The order chosen in the camera order dialog is stored where start-up
// reads it: after the restart the views come up in that order.
TEST_F(SettingsDialogTest, TheChosenCameraOrderHoldsAfterTheRestart)
{
    useCameras(3);
    useSerialPrefix("CAMERA-SN-");
    ASSERT_NE(start(), nullptr);
    ASSERT_STREQ(view(0)->station().serial, "CAMERA-SN-1");
    answer = ModalHook::kAnswerCancel;  // the power question: not now
    throughMenu([&](SystemParamDialog &d) {
        WidgetChangeCamera order(&d);
        order.positionBox(0)->setCurrentIndex(2);
        order.positionBox(2)->setCurrentIndex(0);
        QTest::mouseClick(order.confirmButton(), Qt::LeftButton);
    });
    EXPECT_TRUE(prompts.contains(QStringLiteral("tipbox: ") + textRow(291)));
    EXPECT_TRUE(recorded(QStringLiteral("Save SN 1: CAMERA-SN-3")));
    EXPECT_TRUE(recorded(QStringLiteral("Save SN 3: CAMERA-SN-1")));

    // The restart: a new window on what start-up loads.
    window.reset();
    main = nullptr;
    stopBoard();
    resetCameraDiscovery();
    clearCameraDrivers();
    const CameraSerialLoad load =
        SystemParam::LoadCameraSerials(gpSystemParam, ParameterManager::GetInstance()->paramQuery());
    ASSERT_TRUE(load.readable);
    std::memcpy(CameraSerials, load.serials.text, sizeof CameraSerials);
    ASSERT_NE(start(), nullptr);
    EXPECT_STREQ(view(0)->station().serial, "CAMERA-SN-3");
    EXPECT_STREQ(view(1)->station().serial, "CAMERA-SN-2");
    EXPECT_STREQ(view(2)->station().serial, "CAMERA-SN-1");
}

}  // namespace
