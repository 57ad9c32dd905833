// A camera that cannot be inspected (lost, silent, back at another frame
// size, every ROI in error) is NG with its result row at once and nothing
// waits for it to come back: whatever the cycle owed it, or owing nothing
// (between cycles), or in an NG hold.
#include "machinefixture.h"

#include "control/modbusregistermap.h"
#include "results/temperaturechartdata.h"

#include <functional>

namespace {

constexpr int kProduct = 0;
constexpr int kCavity = 1;
constexpr int kCameraUnavailableRow = 39;  // "警告：相机丢失，请检查连线！"
// A delay the test never lets run out: the position stays owed.
constexpr int kLongDelayTenths = 6000;

// The camera stops delivering and says its link is lost; the station's
// one-second watch notices within two ticks.
void loseCamera(CameraStation &station, TestCamera &camera)
{
    camera.setConnectedDefault(false);
    for (int tick = 0; tick < 2 && station.connected; ++tick)
        station.watchLink();
    ASSERT_FALSE(station.connected);
}

// The camera is found again, opened at the size its sensor has now.
void bringCameraBack(CameraStation &station, TestCamera &camera)
{
    camera.setConnectedDefault(true);
    camera.scriptReconnect({true});
    station.watchLink();
    ASSERT_TRUE(station.connected);
}

class CameraLossTest : public CycleTest
{
protected:
    void SetUp() override
    {
        CycleTest::SetUp();
        TemperatureChartData::GetInstance()->clearTodayRoiResults();
    }

    void loseCamera(int c) { ::loseCamera(station(c), *camera(c)); }
    void bringCameraBack(int c) { ::bringCameraBack(station(c), *camera(c)); }

    // The result entries of camera c at position d that the statistics
    // screen counts today: 1 OK, 0 NG.
    static QList<int> todayResults(int c, int d)
    {
        QList<int> results;
        const RoiResultMap all = TemperatureChartData::GetInstance()->todayRoiResults();
        for (auto it = all.cbegin(); it != all.cend(); ++it) {
            if (it.key().camera == c && it.key().detect == d)
                results << it.value().ok;
        }
        return results;
    }
};

struct OwedCase {
    const char *name;
    bool productDetect;
    bool cycleStarted;  // false: lost between cycles, nothing owed
    int heldKind;
};

class CameraLostWhileOwed : public CameraLossTest, public ::testing::WithParamInterface<OwedCase>
{
};

// Two cameras; camera 2 is lost while the cycle still owes its positions,
// or between cycles, when nothing would ask it until a cycle starts, which
// its loss keeps from starting: the cavity is judged then, and as no cycle
// ran, none is counted.
TEST_P(CameraLostWhileOwed, TheOwedPositionIsNgAtOnceWithTheLostCamerasRowAndNoneForTheOther)
{
    const OwedCase &c = GetParam();
    useCameras(2);
    gpSystemParam->productDetect = c.productDetect ? 1 : 0;
    gpSystemParam->trigInDelay[kProduct] = kLongDelayTenths;
    gpSystemParam->trigInDelay[kCavity] = kLongDelayTenths;
    teachPart(0, {kProduct, kCavity});
    teachPart(1, {kProduct, kCavity});
    ASSERT_NE(start(), nullptr);
    if (c.cycleStarted) {
        ASSERT_TRUE(press(1));
        ASSERT_TRUE(delayRunning(c.heldKind)) << "the position is owed";
    }

    loseCamera(1);
    pass();

    EXPECT_TRUE(output(1)) << "mould close blocked";
    EXPECT_TRUE(screen.noticeVisible);
    EXPECT_EQ(screen.notice, textRow(kCameraUnavailableRow));
    EXPECT_EQ(cycle->state().screenMode, int(ScreenNgHold)) << "not when the delay runs out, nor when the camera returns";
    EXPECT_FALSE(delayRunning(c.heldKind));
    EXPECT_EQ(reg(ModbusRegisterMap::kNgHoldRegister), c.heldKind + 1);
    EXPECT_TRUE(output(3)) << "the alarm";
    if (c.heldKind == kProduct) {
        EXPECT_TRUE(output(2)) << "ejection blocked";
    }
    EXPECT_EQ(todayResults(1, c.heldKind), QList<int>({0})) << "the lost camera's NG row";
    EXPECT_TRUE(todayResults(0, c.heldKind).isEmpty()) << "the other camera was not asked before its time";
    EXPECT_TRUE(QTest::qWaitFor([&] { return recorded(QStringLiteral("2号相机 报警")); }, kWaitMs));
    if (c.heldKind == kCavity) {
        EXPECT_EQ(counters().cameraNg[1], c.cycleStarted ? 1 : 0) << "a cycle is counted, none other";
        EXPECT_EQ(counters().cameraNg[0], 0);
    }
    pass();
    EXPECT_EQ(todayResults(1, c.heldKind), QList<int>({0})) << "the loss is answered once";
}

INSTANTIATE_TEST_SUITE_P(Cycle, CameraLostWhileOwed,
                         ::testing::Values(OwedCase{"cavityDuringItsDelay", false, true, kCavity},
                                           OwedCase{"productBeforeTheCavity", true, true, kProduct},
                                           OwedCase{"betweenCycles", false, false, kCavity},
                                           OwedCase{"betweenCyclesWithProductDetection", true, false, kCavity}),
                         [](const ::testing::TestParamInfo<OwedCase> &info) { return std::string(info.param.name); });

// A camera lost in a hold is NG at the held position with its row at
// once, and the alarm sounds again; the door's re-check of it answers NG at
// once; the door opened meanwhile is not kept to release the hold when the
// camera returns: the operator opens it again, on pictures the camera has
// taken.
TEST_F(CameraLossTest, TheDoorsRecheckOfALostCameraAnswersAtOnceAndIsNotKeptForItsReturn)
{
    ASSERT_NE(startHeldOnCavity(), nullptr);
    TemperatureChartData::GetInstance()->clearTodayRoiResults();  // the hold's own row
    cycle->silenceHoldAlarm();  // the operator has heard it
    ASSERT_FALSE(output(3));

    loseCamera(0);
    pass();
    ASSERT_EQ(cycle->state().screenMode, int(ScreenNgHold));
    EXPECT_EQ(todayResults(0, kCavity), QList<int>({0})) << "the loss's own row at the held position";
    EXPECT_TRUE(output(3)) << "the alarm sounds again";
    EXPECT_EQ(screen.lastNgCameras, 1u);

    ASSERT_TRUE(press(2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return todayResults(0, kCavity).size() == 2; }, kWaitMs))
        << "the re-check ran while the camera is gone";
    EXPECT_EQ(todayResults(0, kCavity), QList<int>({0, 0}));
    EXPECT_EQ(cycle->state().screenMode, int(ScreenNgHold));
    EXPECT_TRUE(output(1));

    bringCameraBack(0);
    showEmptyMould(0);
    pass();
    pass();
    EXPECT_EQ(cycle->state().screenMode, int(ScreenNgHold)) << "no release left over from the loss";
    EXPECT_FALSE(screen.noticeVisible) << "the camera is back";

    ASSERT_TRUE(release(2));
    showEmptyMould(0);
    ASSERT_TRUE(press(2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return cycle->state().screenMode != ScreenNgHold; }, kWaitMs));
    EXPECT_FALSE(output(1));
}

// With the door triggering the cavity detection, a camera lost between
// cycles holds the press at once; the door opened while it is gone re-checks
// it NG at once, and keeps the hold rather than waiting for its return.
TEST_F(CameraLossTest, TheDoorsDetectionOfALostCameraIsNgAtOnce)
{
    gpSystemParam->doorTriggersDetect = 1;
    teachPart(0, {kCavity});
    ASSERT_NE(start(), nullptr);
    loseCamera(0);
    pass();
    ASSERT_EQ(cycle->state().screenMode, int(ScreenNgHold)) << "the loss itself";
    ASSERT_EQ(todayResults(0, kCavity), QList<int>({0}));

    ASSERT_TRUE(press(2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return todayResults(0, kCavity).size() == 2; }, kWaitMs));
    EXPECT_EQ(cycle->state().screenMode, int(ScreenNgHold));
    EXPECT_EQ(todayResults(0, kCavity), QList<int>({0, 0}));
    EXPECT_TRUE(output(1));
}

// A camera lost, back and lost again: the second loss is answered as the
// first, not taken for the one already answered.
TEST_F(CameraLossTest, ACameraLostAgainAfterItCameBackIsAnsweredAgain)
{
    teachPart(0, {kCavity});
    ASSERT_NE(start(), nullptr);
    loseCamera(0);
    pass();
    ASSERT_EQ(cycle->state().screenMode, int(ScreenNgHold));
    bringCameraBack(0);
    showEmptyMould(0);
    pass();
    pass();
    ASSERT_TRUE(release(2));
    showEmptyMould(0);
    ASSERT_TRUE(press(2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return cycle->state().screenMode != ScreenNgHold; }, kWaitMs))
        << "the door's re-check of the camera that is back released the hold";
    pass();
    TemperatureChartData::GetInstance()->clearTodayRoiResults();

    loseCamera(0);
    pass();
    EXPECT_EQ(cycle->state().screenMode, int(ScreenNgHold));
    EXPECT_EQ(todayResults(0, kCavity), QList<int>({0}));
    EXPECT_TRUE(output(3));
}

// A camera that goes silent inside the cavity's delay, its link not known
// lost yet: its newest frame shows the mould from before the delay ran out.
// The check does not judge it: NG with its row, mould close never released,
// the camera shown lost until it delivers again.
TEST_F(CameraLossTest, ACameraSilentSinceBeforeTheChecksMomentIsNgAndMouldCloseStaysBlocked)
{
    gpSystemParam->trigInDelay[kCavity] = 1;
    teachPart(0, {kCavity});
    ASSERT_NE(start(), nullptr);
    showEmptyMould(0);
    pass();
    camera(0)->stopGrab();  // silent; nothing tells the station

    ASSERT_TRUE(press(1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return cycle->state().screenMode == ScreenNgHold; }, kWaitMs))
        << "the empty mould taken before the check's moment is not judged OK";
    EXPECT_TRUE(output(1)) << "mould close blocked";
    EXPECT_TRUE(output(3)) << "the alarm";
    EXPECT_EQ(todayResults(0, kCavity), QList<int>({0})) << "the camera's NG row";
    pass();
    EXPECT_TRUE(screen.noticeVisible);
    EXPECT_EQ(screen.notice, textRow(kCameraUnavailableRow));

    camera(0)->startGrab();
    pass();  // takes its frame, which the next pass finds
    pass();
    EXPECT_FALSE(screen.noticeVisible) << "it delivers again";
    EXPECT_TRUE(output(1)) << "the hold stays until a check says OK";
}

struct UninspectedCase {
    const char *name;
    std::function<void(CameraStation &, CycleEngine &, TestCamera &)> fault;
};

class JudgedWithoutInspection : public CameraLossTest, public ::testing::WithParamInterface<UninspectedCase>
{
};

TEST_P(JudgedWithoutInspection, WritesItsNgRowSoTheStatisticsCountTheCycleNgLikeTheCounters)
{
    teachPart(0, {kCavity});
    ASSERT_NE(start(), nullptr);
    showEmptyMould(0);
    pass();
    GetParam().fault(station(0), *cycle, *camera(0));

    engineState().delayLeft[kCavity] = 0;
    cycle->TimerUp(kCavity);  // the delay tick that ends the cavity delay

    EXPECT_EQ(cycle->state().screenMode, int(ScreenNgHold));
    EXPECT_EQ(counters().cameraNg[0], 1);
    EXPECT_EQ(todayResults(0, kCavity), QList<int>({0}));
    EXPECT_FALSE(station(0).roiOk[kCavity][0]) << "its ROI is NG on screen too";
}

INSTANTIATE_TEST_SUITE_P(
    Faults, JudgedWithoutInspection,
    ::testing::Values(
        UninspectedCase{"lost", [](CameraStation &station, CycleEngine &, TestCamera &camera) { loseCamera(station, camera); }},
        UninspectedCase{"staleFrame", [](CameraStation &, CycleEngine &cycle, TestCamera &) { CycleEngineTestAccess::state(cycle).staleFrameMs = -1; }},
        UninspectedCase{"everyRoiInError",
                        [](CameraStation &station, CycleEngine &, TestCamera &) { station.roiMasks[kCavity][0] = cv::Mat(); }},
        UninspectedCase{"backAtAnotherFrameSize",
                        [](CameraStation &station, CycleEngine &, TestCamera &camera) {
                            loseCamera(station, camera);
                            camera.setSensorSize(station.frameWidth / 2, station.frameHeight / 2);
                            bringCameraBack(station, camera);
                        }}),
    [](const ::testing::TestParamInfo<UninspectedCase> &info) { return std::string(info.param.name); });

}  // namespace
