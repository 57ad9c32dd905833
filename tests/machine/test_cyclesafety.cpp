// The cycle's safe states: what keeps the mould blocked or the alarm on,
// and what keeps the cycle from getting stuck, on the machine side alone.
#include "machinefixture.h"

#include "cameras/cameradrivers.h"
#include "messagecapture.h"

#include <QTest>
#include <QTimer>

#include <limits>

namespace {

constexpr int kMouldClose = 0;  // output 1
constexpr int kAlarm = 2;       // output 3
constexpr int kCavity = 1;

class CycleSafetyTest : public MachineTest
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

    // The machine held on an NG of the cavity position of camera 1.
    void holdOnCavityNg()
    {
        engineState().currentDetect = kCavity;
        station(0).resultOk = false;
        cycle->CheckNG(false);
        setOutput(kMouldClose, true);
        setOutput(kAlarm, true);
        ASSERT_EQ(cycle->state().screenMode, int(ScreenNgHold));
    }
};

TEST_F(CycleSafetyTest, APendingRecheckOfAPositionSwitchedOffStillEndsInAVerdict)
{
    build();
    engineState().currentDetect = kCavity;
    engineState().recheckLeft[kCavity] = 1;
    engineState().recheckPending = 1;
    station(0).resultOk = false;
    applySettings([](SystemParam &p) { p.detectEnable[kCavity] = 0; });

    cycle->Run();

    EXPECT_EQ(cycle->state().recheckPending, 0) << "a re-check left pending would stop every later cycle";
    EXPECT_EQ(cycle->state().screenMode, int(ScreenNgHold)) << "the NG it re-checked, with none left";
}

TEST_F(CycleSafetyTest, AnOkRecheckEndingACavityHoldWithoutTheBoardKeepsMouldCloseBlocked)
{
    build();  // no board: nothing the cycle decides reaches the machine
    ASSERT_FALSE(gpControlPort->isLinkOpen());
    holdOnCavityNg();

    cycle->ResetRun();
    cycle->CheckNG(true);

    EXPECT_EQ(cycle->state().runState, int(RunDetecting)) << "the hold ended";
    EXPECT_TRUE(outputOn(kMouldClose)) << "the word sent when the link returns keeps the mould blocked";
}

TEST_F(CycleSafetyTest, TheEndOfATemperatureAlarmPulseLeavesTheAlarmOfAnNgHoldOn)
{
    build();
    setOutput(kAlarm, true);
    cycle->OutTimerAlarmPulse();
    EXPECT_FALSE(outputOn(kAlarm)) << "outside a hold the pulse ends the alarm";

    holdOnCavityNg();
    cycle->OutTimerAlarmPulse();
    EXPECT_TRUE(outputOn(kAlarm));
}

TEST_F(CycleSafetyTest, TimerSettingsBeyondWhatATimerTakesAreBoundedNotWrapped)
{
    build();
    applySettings([](SystemParam &p) {
        std::fill(std::begin(p.detectEnable), std::end(p.detectEnable), 0);  // no detection
        p.inputTimeout = 100000000;  // seconds, the largest the load accepts
        p.debounceTime = -5;         // stored unchecked
    });
    gpControlPort->sharedWords().setSharedInputWord(0x000);  // the board's first reply: all inactive
    engineState().softTrigger = 0;                     // input 1: a cycle starts in the next pass
    cycle->Run();
    EXPECT_TRUE(watchingInputs());
    EXPECT_EQ(cycle->runningPeriod(StepTimer::InputWatchdog), std::numeric_limits<int>::max());

    gpControlPort->sharedWords().setSharedInputWord(0x004);  // input 3 rises
    cycle->Run();
    EXPECT_TRUE(confirming(2)) << "a negative time confirms at once";
    EXPECT_EQ(cycle->runningPeriod(StepTimer::InputConfirm, 2), 0);
}

}  // namespace

namespace {

constexpr char kVisibleCameraIid[] = "hikcamera_IID";

// One visible-light camera that delivers only the frames a test pushes.
TestCamera *oneTestCamera(const MonitorMachine &machine)
{
    return machine.openedCameras().isEmpty() ? nullptr : dynamic_cast<TestCamera *>(machine.openedCameras().first());
}

class StaleFrameTest : public CycleSafetyTest
{
protected:
    void SetUp() override
    {
        CycleSafetyTest::SetUp();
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
    build();
    ASSERT_FALSE(machine->runLayout().simulation);
    TestCamera *camera = oneTestCamera(*machine);
    ASSERT_NE(camera, nullptr);
    ASSERT_TRUE(camera->pushFrame(uchar(0x40)));
    // A look finds the driver busy while the camera's link thread watches
    // it, and looks again, as a check does.
    ASSERT_TRUE(QTest::qWaitFor([&] { return station(0).GrabFrame(); }, kWaitMs));
    ASSERT_TRUE(station(0).connected) << "the camera still answers";

    const QString warning = QStringLiteral("camera 1 delivered no frame");
    {
        MessageCapture messages;
        cycle->ResetRun();
        cycle->RunAlgorithm(0, kCavity);
        EXPECT_FALSE(messages.contains(warning)) << "a frame that just came is judged";
    }
    {
        MessageCapture messages;
        engineState().staleFrameMs = 0;  // as if the last frame came long ago
        QTest::qWait(1);
        cycle->ResetRun();
        cycle->RunAlgorithm(0, kCavity);
        EXPECT_TRUE(messages.contains(warning));
        EXPECT_FALSE(station(0).resultOk);
    }
}

TEST_F(CycleSafetyTest, ASemiAutomaticReleaseByInput3IsConsumedByItsRecheck)
{
    build();
    applySettings([](SystemParam &p) { p.semiAutomatic = 1; });
    holdOnCavityNg();
    engineState().inputLatched[2] = true;  // input 3

    cycle->Run();
    EXPECT_FALSE(cycle->state().inputLatched[2]) << "left latched it would re-check at every pass while the NG stays";
}

}  // namespace

namespace {

TEST_F(CycleSafetyTest, AManualSnapshotDuringItsPositionsDelayLeavesTheDelayAndItsCountAlone)
{
    gpSystemParam->productDetect = 0;
    gpSystemParam->trigInDelay[kCavity] = 20;  // tenths
    build();
    engineState().softTrigger = 0;  // input 1: a cycle starts, and the cavity's delay with it
    cycle->Run();
    ASSERT_TRUE(delayRunning(kCavity));
    ASSERT_FLOAT_EQ(cycle->state().delayLeft[kCavity], 2.0f);
    engineState().manualTrigDetect = kCavity;

    cycle->Run();

    EXPECT_EQ(cycle->state().manualTrigDetect, machine->runLayout().positionCount) << "the request is taken";
    EXPECT_FALSE(cycle->state().manualSnapshot) << "left set, the delay's own detection would go uncounted";
    EXPECT_FLOAT_EQ(cycle->state().delayLeft[kCavity], 2.0f);
    EXPECT_TRUE(delayRunning(kCavity));
}

}  // namespace
