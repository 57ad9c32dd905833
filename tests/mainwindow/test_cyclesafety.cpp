// The cycle's safe states: what keeps the mould blocked or the alarm on,
// and what keeps the cycle from getting stuck, in the window's own process.
#include "mainwindowfixture.h"

#include "cameras/cameradrivers.h"
#include "views/cammerwidget.h"
#include "views/drawroiwidget.h"
#include "mainwindow/dottomdockwidget.h"
#include "mainwindow/menubtnwidget.h"
#include "messagecapture.h"
#include "testcamera.h"
#include "views/cameraviewhost.h"

#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <limits>

namespace {

constexpr int kMouldClose = 0;  // output 1
constexpr int kAlarm = 2;       // output 3
constexpr int kCavity = 1;
constexpr int kWaitMs = 20000;

class MainWindowCycleSafetyTest : public MainWindowTest
{
protected:
    // The logical state of output n+1 in the word the board is sent.
    static bool outputOn(int n)
    {
        return gpControlPort->readIoBit(1, n) != (gpSystemParam->outputInitState[n] != 0);
    }

    static void setOutput(int n, bool on)
    {
        gpControlPort->setOutputBit(n, on);
        gpControlPort->publishOutputs();
    }

    // The window held on an NG of the cavity position of camera 1.
    static void holdOnCavityNg(MoJuWizard &main)
    {
        main.currentDetect = kCavity;
        main.cameras[0]->station().resultOk = false;
        main.CheckNG(false);
        setOutput(kMouldClose, true);
        setOutput(kAlarm, true);
        ASSERT_EQ(main.screenMode, int(ScreenNgHold));
    }

    QPushButton *panelButton(MoJuWizard &main, const char *name) const
    {
        return main.pDrawROIWidget->findChild<QPushButton *>(QString::fromLatin1(name));
    }
};

TEST_F(MainWindowCycleSafetyTest, APendingRecheckOfAPositionSwitchedOffStillEndsInAVerdict)
{
    MoJuWizard &main = build();
    main.currentDetect = kCavity;
    main.recheckLeft[kCavity] = 1;
    main.recheckPending = 1;
    main.cameras[0]->station().resultOk = false;
    gpSystemParam->detectEnable[kCavity] = 0;

    main.Run();

    EXPECT_EQ(main.recheckPending, 0) << "a re-check left pending would stop every later cycle";
    EXPECT_EQ(main.screenMode, int(ScreenNgHold)) << "the NG it re-checked, with none left";
}

TEST_F(MainWindowCycleSafetyTest, AnOkRecheckEndingACavityHoldWithoutTheBoardKeepsMouldCloseBlocked)
{
    MoJuWizard &main = build();  // no board: nothing the cycle decides reaches the machine
    ASSERT_FALSE(gpControlPort->isLinkOpen());
    holdOnCavityNg(main);

    main.ResetRun();
    main.CheckNG(true);

    EXPECT_EQ(main.runState, int(RunDetecting)) << "the hold ended";
    EXPECT_TRUE(outputOn(kMouldClose)) << "the word sent when the link returns keeps the mould blocked";
}

TEST_F(MainWindowCycleSafetyTest, AnOkRecheckEndingACavityHoldOnTheBoardAllowsMouldClose)
{
    MoJuWizard *main = buildOnBoard();
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([] { return gpControlPort->isLinkOpen(); }, kWaitMs));
    holdOnCavityNg(*main);

    main->ResetRun();
    main->CheckNG(true);

    EXPECT_EQ(main->runState, int(RunDetecting));
    EXPECT_FALSE(outputOn(kMouldClose));
    EXPECT_FALSE(outputOn(kAlarm));
}

TEST_F(MainWindowCycleSafetyTest, TheEndOfATemperatureAlarmPulseLeavesTheAlarmOfAnNgHoldOn)
{
    MoJuWizard &main = build();
    setOutput(kAlarm, true);
    main.OutTimerAlarmPulse();
    EXPECT_FALSE(outputOn(kAlarm)) << "outside a hold the pulse ends the alarm";

    holdOnCavityNg(main);
    main.OutTimerAlarmPulse();
    EXPECT_TRUE(outputOn(kAlarm));
}

TEST_F(MainWindowCycleSafetyTest, TimerSettingsBeyondWhatATimerTakesAreBoundedNotWrapped)
{
    MoJuWizard &main = build();
    std::fill(std::begin(gpSystemParam->detectEnable), std::end(gpSystemParam->detectEnable), 0);  // no detection
    gpSystemParam->inputTimeout = 100000000;  // seconds, the largest the load accepts
    gpSystemParam->debounceTime = -5;         // stored unchecked
    gpControlPort->sharedWords().setSharedInputWord(0x000);  // the board's first reply: all inactive
    main.softTrigger = 0;                     // input 1: a cycle starts in the next pass
    main.Run();
    EXPECT_TRUE(main.pTimerInCheck->isActive());
    EXPECT_EQ(main.pTimerInCheck->interval(), std::numeric_limits<int>::max());

    gpControlPort->sharedWords().setSharedInputWord(0x004);  // input 3 rises
    main.Run();
    EXPECT_TRUE(main.pTimerCheckInput[2]->isActive()) << "a negative time confirms at once";
    EXPECT_EQ(main.pTimerCheckInput[2]->interval(), 0);
}

TEST_F(MainWindowCycleSafetyTest, TheRoiPageOpenedAtTheEndOfLearningIsLeftByItsFinishButton)
{
    MoJuWizard &main = build();
    gpSystemParam->isPswUsed = 0;  // the page opens for everybody
    main.runState = RunLearning;
    for (int c = 0; c < OpenCameraCount; ++c) {
        std::fill(std::begin(main.cameras[c]->station().sampleDue), std::end(main.cameras[c]->station().sampleDue), false);
        main.cameras[c]->station().sampleDue[kCavity] = true;
    }
    for (int c = 0; c < OpenCameraCount; ++c)
        main.RunAlgorithm(c, kCavity);
    ASSERT_TRUE(QTest::qWaitFor([&] { return main.screenMode == ScreenEditPage; }, kWaitMs));
    ASSERT_TRUE(main.cycle().learningReview) << "verdicts wait for the operator";

    QPushButton *finish = panelButton(main, "pCButtonReturn");
    ASSERT_NE(finish, nullptr) << "without it the machine stays blocked until a restart";
    EXPECT_FALSE(finish->isHidden());
    finish->click();

    EXPECT_FALSE(main.cycle().learningReview);
    EXPECT_EQ(main.runState, int(RunDetecting));
    EXPECT_EQ(main.pMenuBtnWidget->currentPage(), 0) << "the menu is back";
    EXPECT_FALSE(main.pWgtDottomDock->isHidden());
}

TEST_F(MainWindowCycleSafetyTest, AnNgHoldOffersTheRecheckAndNotTheFinishButton)
{
    MoJuWizard &main = build();
    holdOnCavityNg(main);
    QPushButton *recheck = panelButton(main, "pCButtonReCheck");
    QPushButton *finish = panelButton(main, "pCButtonReturn");
    ASSERT_NE(recheck, nullptr);
    ASSERT_NE(finish, nullptr);
    EXPECT_FALSE(recheck->isHidden());
    EXPECT_TRUE(finish->isHidden());

    for (int c = 0; c < OpenCameraCount; ++c)
        main.cameras[c]->station().positionMark[kCavity] = true;  // passed by the operator: the re-check keeps them OK
    recheck->click();
    EXPECT_EQ(main.screenMode, int(ScreenShowResult)) << "the hold ended";
    EXPECT_EQ(main.pMenuBtnWidget->currentPage(), 0);
}

}  // namespace

namespace {

constexpr char kVisibleCameraIid[] = "hikcamera_IID";

// One visible-light camera that delivers only the frames a test pushes.
TestCamera *oneTestCamera(MoJuWizard &main)
{
    return main.openedCameras().isEmpty() ? nullptr : dynamic_cast<TestCamera *>(main.openedCameras().first());
}

class StaleFrameTest : public MainWindowCycleSafetyTest
{
protected:
    void SetUp() override
    {
        MainWindowCycleSafetyTest::SetUp();
        registerCameraDriver(QString::fromLatin1(kVisibleCameraIid), [] {
            TestCameraOptions options;
            options.iid = QString::fromLatin1(kVisibleCameraIid);
            auto *prototype = new TestCamera(options);
            prototype->setDevices({TestCamera::device(QString::fromLatin1(kVisibleCameraIid), "SN-STALE")});
            return prototype;
        });
        gpSystemParam->cameraCount = 1;
    }
};

TEST_F(StaleFrameTest, ACameraThatStoppedDeliveringIsNgNotJudgedOnAnOldPicture)
{
    MoJuWizard &main = build();
    ASSERT_FALSE(SimulationMode);
    TestCamera *camera = oneTestCamera(main);
    ASSERT_NE(camera, nullptr);
    ASSERT_TRUE(camera->pushFrame(uchar(0x40)));
    ASSERT_TRUE(main.cameras[0]->GrabFrame());
    ASSERT_TRUE(main.cameras[0]->station().connected) << "the camera still answers";

    const QString warning = QStringLiteral("camera 1 delivered no frame");
    {
        MessageCapture messages;
        main.ResetRun();
        main.RunAlgorithm(0, kCavity);
        EXPECT_FALSE(messages.contains(warning)) << "a frame that just came is judged";
    }
    {
        MessageCapture messages;
        main.staleFrameMs = 0;  // as if the last frame came long ago
        QTest::qWait(1);
        main.ResetRun();
        main.RunAlgorithm(0, kCavity);
        EXPECT_TRUE(messages.contains(warning));
        EXPECT_FALSE(main.cameras[0]->station().resultOk);
    }
}

TEST_F(MainWindowCycleSafetyTest, ASemiAutomaticReleaseByInput3IsConsumedByItsRecheck)
{
    MoJuWizard &main = build();
    gpSystemParam->semiAutomatic = 1;
    holdOnCavityNg(main);
    main.inputLatched[2] = true;  // input 3

    main.Run();
    EXPECT_FALSE(main.inputLatched[2]) << "left latched it would re-check at every pass while the NG stays";
}

}  // namespace

namespace {

TEST_F(MainWindowCycleSafetyTest, AManualSnapshotDuringItsPositionsDelayLeavesTheDelayAndItsCountAlone)
{
    MoJuWizard &main = build();
    main.delayLeft[kCavity] = 2.0f;
    main.pTimerDelay[kCavity]->start(MoJuWizard::kDelayTickMs);
    main.manualTrigDetect = kCavity;

    main.Run();

    EXPECT_EQ(main.manualTrigDetect, DetectCount) << "the request is taken";
    EXPECT_FALSE(main.manualSnapshot) << "left set, the delay's own detection would go uncounted";
    EXPECT_FLOAT_EQ(main.delayLeft[kCavity], 2.0f);
    EXPECT_TRUE(main.pTimerDelay[kCavity]->isActive());
}

}  // namespace
