// The verdict of a position: NG hold and its release, automatic re-checks,
// the two pulse modes, the alarm line, counting and the result images.
#include "machinefixture.h"
#include "threadnames.h"

#include "base/failimagestate.h"
#include "base/globals.h"
#include "control/modbusregistermap.h"
#include "results/resstatisticsstore.h"
#include "results/temperaturechartdata.h"
#include "control/savefialimagethread.h"

#include <QDir>
#include <QFile>

namespace {

using VerdictTest = CycleTest;

// Adds up the hourly counters of the all-cameras, all-positions row over every one of the
// kCounterHours hours: `value1` is taken when `ok` is asked and `value2` when `ng` is. For
// example, with value1 holding 2 and value2 holding 1 in the first hour and zeros elsewhere,
// (true, false) gives 2, (false, true) gives 1 and (true, true) gives 3.
int hourlyResults(bool ok, bool ng)
{
    const CounterRecord &all = gpResStatisticsStore->counters().row(kAllIndex, kAllIndex);
    int sum = 0;
    for (int h = 0; h < kCounterHours; ++h)
        sum += (ok ? all.value1.value(h) : 0) + (ng ? all.value2.value(h) : 0);
    return sum;
}

// Both kinds together. The tests read it before and after a verdict and compare only the
// difference, so whatever earlier tests left in the store does not matter.
int hourlyResults()
{
    return hourlyResults(true, true);
}

TEST_F(VerdictTest, ACavityNgHoldsTheMachineUntilTheDoorOpensAndTheRecheckIsGood)
{
    // startHeldOnCavity leaves one cavity NG already judged, so at this point that NG is counted
    // once (total 1, ng 1, camera 0's NG 1) and the registers show 2 for held and for NG.
    ASSERT_NE(startHeldOnCavity(), nullptr);
    EXPECT_EQ(cycle->state().runState, int(RunStopped));
    EXPECT_TRUE(output(1));
    EXPECT_TRUE(output(3));
    EXPECT_EQ(reg(ModbusRegisterMap::kNgHoldRegister), 2);
    EXPECT_EQ(reg(ModbusRegisterMap::kVerdictRegister), 2);
    EXPECT_EQ(reg(ModbusRegisterMap::kCameraVerdictRegister), 2);
    EXPECT_EQ(counters().total, 1);
    EXPECT_EQ(counters().ng, 1);
    EXPECT_EQ(counters().cameraNg[0], 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return recorded(QStringLiteral("1号相机 报警")); }, kWaitMs));

    // With the hold on, releasing and pressing input 1 again must start no cycle. The mark lets
    // cycleStartedSinceMark tell whether one began after this point.
    markRoundStart();
    ASSERT_TRUE(release(1));
    ASSERT_TRUE(press(1));
    EXPECT_FALSE(cycleStartedSinceMark()) << "no cycle while held";

    // The mould is made to look empty before input 2, so the re-check it triggers is good, and
    // only that good re-check lifts the hold.
    showEmptyMould(0);
    ASSERT_TRUE(press(2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return cycle->state().screenMode != ScreenNgHold; }, kWaitMs));
    EXPECT_FALSE(output(1));
    EXPECT_FALSE(output(3));
    EXPECT_EQ(reg(ModbusRegisterMap::kNgHoldRegister), 0);
    EXPECT_EQ(cycle->state().runState, int(RunDetecting));
    // The total stays at 1: the re-check that released the hold is not added to the NG it
    // followed.
    EXPECT_EQ(counters().total, 1) << "the releasing re-check is not counted";
}

// The NG picture waits through the hold; the re-check that releases it
// hands it over with its own OK picture, both into the NG folder under the
// NG's first ROI, the NG first.
TEST_F(VerdictTest, AHoldReleasedByAGoodRecheckWritesTheNgAndTheRecheckIntoTheNgFolder)
{
    // Keeping five NG and five OK pictures means neither picture of this round is dropped for lack
    // of keeping.
    gpSystemParam->ngImageKeep = 5;
    gpSystemParam->okImageKeep = 5;
    ASSERT_NE(startHeldOnCavity(), nullptr);
    EXPECT_FALSE(station(0).resultImages.find(1, false)->picture.isNull()) << "held with the hold";
    ASSERT_TRUE(release(1));
    ASSERT_TRUE(press(1));
    showEmptyMould(0);
    ASSERT_TRUE(press(2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return cycle->state().screenMode != ScreenNgHold; }, kWaitMs));

    // Indexed by camera, then position, then 0 for the NG folder and 1 for the OK folder, as the
    // test reads them.
    const QDir ngFolder = machine->alarmDirs[0][1][0];
    const QDir okFolder = machine->alarmDirs[0][1][1];
    const auto files = [](const QDir &folder) {
        // Sorted by time and reversed, so the oldest file comes first; the NG picture, written
        // first, is names[0].
        return folder.entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Time | QDir::Reversed);
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return files(ngFolder).size() == 2; }, kWaitMs)) << files(ngFolder).join(' ').toStdString();
    const QStringList names = files(ngFolder);
    EXPECT_TRUE(names[0].startsWith(QStringLiteral("1_")) && names[1].startsWith(QStringLiteral("1_")))
        << names.join(' ').toStdString();
    // Both names start with the position (1_), so the plain string order follows the rest of the
    // name; the NG, a second earlier, sorts lower.
    EXPECT_LT(names[0], names[1]) << "a second apart, the NG first";
    EXPECT_TRUE(files(okFolder).isEmpty());
}

// `name` becomes the instance's test name. `thirdLooksGood` decides whether the mould is shown
// empty before the second re-check, the third detection.
struct RecheckCase {
    const char *name;
    bool thirdLooksGood;
};

class CavityRecheck : public CycleTest, public ::testing::WithParamInterface<RecheckCase>
{
};

// Two automatic re-checks: NG, NG and then the third detection decides.
TEST_P(CavityRecheck, TwoRechecksRunBeforeAHoldAndAGoodOneCountsTheCycleAsGood)
{
    // Two re-checks means an NG is checked twice more before it can hold. The first NG raises
    // output 1 without output 3 and without a hold.
    gpSystemParam->cavityRecheck = 2;
    teachPart(0, {1});
    ASSERT_NE(start(), nullptr);

    showPartLeft(0);
    ASSERT_TRUE(press(1));
    EXPECT_EQ(cycle->state().recheckPending, 1);
    EXPECT_TRUE(output(1));
    EXPECT_FALSE(output(3));
    EXPECT_NE(cycle->state().screenMode, int(ScreenNgHold));

    // The first re-check is NG again; one re-check is still left for position 1, and nothing is
    // counted yet.
    pass();  // first re-check, the part still there
    EXPECT_EQ(cycle->state().recheckPending, 1);
    EXPECT_EQ(cycle->state().recheckLeft[1], 1);
    EXPECT_FALSE(output(3));
    EXPECT_EQ(counters().total, 0) << "a verdict with a re-check left is not counted";

    if (GetParam().thirdLooksGood)
        showEmptyMould(0);
    pass();  // second re-check
    // A good third detection counts the whole cycle once as OK, with no NG for the camera. A third
    // NG holds and counts one NG.
    if (GetParam().thirdLooksGood) {
        EXPECT_FALSE(output(1));
        EXPECT_FALSE(output(3));
        EXPECT_NE(cycle->state().screenMode, int(ScreenNgHold));
        EXPECT_EQ(counters().total, 1);
        EXPECT_EQ(counters().ng, 0);
        EXPECT_EQ(counters().cameraNg[0], 0);
    } else {
        EXPECT_EQ(cycle->state().screenMode, int(ScreenNgHold));
        EXPECT_TRUE(output(1));
        EXPECT_TRUE(output(3));
        EXPECT_EQ(counters().total, 1);
        EXPECT_EQ(counters().ng, 1);
    }
}

// The lambda turns each case's `name` into the instance suffix, e.g.
// Verdicts/CavityRecheck.…/ngNgOk.
INSTANTIATE_TEST_SUITE_P(Verdicts, CavityRecheck,
                         ::testing::Values(RecheckCase{"ngNgOk", true}, RecheckCase{"ngNgNg", false}),
                         [](const ::testing::TestParamInfo<RecheckCase> &info) {
                             return std::string(info.param.name);
                         });

TEST_F(VerdictTest, AProductNgInProductPulseModeRaisesItsRoiOutputAndTheEjectorForThePulseOnly)
{
    constexpr int kRoiOutputIndex = 5;  // output 7
    constexpr int kRoiOutput = 7;
    // Product detection with product NG pulses. The ROI is taught with output index 5, which the
    // test expects on output 7. The long trigger delay on position 1 keeps the cavity check from
    // running during this test.
    gpSystemParam->productDetect = 1;
    gpSystemParam->productNgPulse = 1;
    gpSystemParam->ejectorPulse = 5;
    gpSystemParam->ngImageKeep = 1;
    gpSystemParam->trigInDelay[1] = 100;  // the cavity stays out of the way
    teachPart(0, {0}, kRoiOutputIndex);
    ASSERT_NE(start(), nullptr);

    showPartLeft(0);
    QElapsedTimer sincePulse;
    ASSERT_TRUE(setInput(1, true));
    sincePulse.start();
    pass();
    EXPECT_NE(cycle->state().screenMode, int(ScreenNgHold)) << "no hold";
    EXPECT_EQ(cycle->state().runState, int(RunDetecting));
    // A product NG raises the ROI's output and output 2 but not output 3, and the engine keeps
    // detecting with no hold.
    EXPECT_TRUE(output(kRoiOutput));
    EXPECT_TRUE(output(2));
    EXPECT_FALSE(output(3));
    EXPECT_EQ(cycle->state().failImageState[0][0], int(FailImageNgReady)) << "the NG image is ready at once";

    // Both outputs must fall by themselves. The elapsed check shows they were held for at least
    // the time elapsedAtLeast(0.5) allows, measured from the input edge.
    ASSERT_TRUE(QTest::qWaitFor([] { return !output(2) && !output(kRoiOutput); }, kWaitMs));
    EXPECT_GE(sincePulse.elapsed(), elapsedAtLeast(0.5));
    EXPECT_NE(cycle->state().screenMode, int(ScreenNgHold));
}

// For each case, `partLeft` chooses the picture, and out1..out3 are the levels expected on outputs
// 1..3 right after the verdict.
struct PulseCase {
    const char *name;
    bool partLeft;
    bool out1;
    bool out2;
    bool out3;
};

class PulseMode : public CycleTest, public ::testing::WithParamInterface<PulseCase>
{
};

TEST_P(PulseMode, AVerdictPulsesItsOutputsForTheClosePulseAndNeverHolds)
{
    const PulseCase &c = GetParam();
    // In OK/NG pulse mode a verdict only pulses its outputs: no hold and no re-check, whatever the
    // verdict was.
    gpSystemParam->okNgPulse = 1;
    gpSystemParam->closePulse = 5;
    teachPart(0, {1});
    ASSERT_NE(start(), nullptr);

    if (c.partLeft)
        showPartLeft(0);
    QElapsedTimer sincePulse;
    ASSERT_TRUE(setInput(1, true));
    sincePulse.start();
    pass();
    EXPECT_EQ(output(1), c.out1);
    EXPECT_EQ(output(2), c.out2);
    EXPECT_EQ(output(3), c.out3);
    EXPECT_NE(cycle->state().screenMode, int(ScreenNgHold));
    EXPECT_EQ(cycle->state().runState, int(RunDetecting));
    EXPECT_EQ(cycle->state().recheckPending, 0);

    ASSERT_TRUE(QTest::qWaitFor([] { return !output(1) && !output(2) && !output(3); }, kWaitMs));
    EXPECT_GE(sincePulse.elapsed(), elapsedAtLeast(0.5));
    EXPECT_EQ(counters().total, 1);
    // The count file is written in a way the test must wait for, so it is polled until the stored
    // total matches the in-memory one.
    EXPECT_TRUE(QTest::qWaitFor([] { return readCountFile().total == 1; }, kWaitMs))
        << "pulse mode stores the counters whatever the verdict";
}

INSTANTIATE_TEST_SUITE_P(Verdicts, PulseMode,
                         ::testing::Values(PulseCase{"ng", true, true, false, true},
                                           PulseCase{"ok", false, false, true, false}),
                         [](const ::testing::TestParamInfo<PulseCase> &info) { return std::string(info.param.name); });

TEST_F(VerdictTest, TheAlarmLineNamesEveryNgCamera)
{
    // Cameras 1 and 4, counted from zero, show a part left. The alarm line names them as 2 and 5,
    // counted from one, in camera order.
    useCameras(5);
    for (int c = 0; c < 5; ++c)
        teachPart(c, {1});
    ASSERT_NE(start(), nullptr);
    showPartLeft(1);
    showPartLeft(4);
    ASSERT_TRUE(press(1));
    ASSERT_EQ(cycle->state().screenMode, int(ScreenNgHold));
    EXPECT_TRUE(QTest::qWaitFor([&] { return recorded(QStringLiteral("2号相机、5号相机 报警")); }, kWaitMs));
    EXPECT_EQ(counters().cameraNg[1], 1);
    EXPECT_EQ(counters().cameraNg[4], 1);
    EXPECT_EQ(counters().cameraNg[0], 0);
    EXPECT_EQ(counters().cameraTotal[0], 1);
    // Each camera's verdict register is 3 addresses after the previous camera's. Camera 1 reads 2
    // (NG) and camera 2 reads 1 (OK).
    EXPECT_EQ(reg(ModbusRegisterMap::kCameraVerdictRegister + 3 * 1), 2);
    EXPECT_EQ(reg(ModbusRegisterMap::kCameraVerdictRegister + 3 * 2), 1);
}

// The cases are about the verdict itself: the cameras' result flags are
// set as the engine leaves them.
TEST_F(VerdictTest, AVerdictThatClearsTheHoldIsNeverCounted)
{
    ASSERT_NE(start(), nullptr);
    // currentDetect is set directly so CheckNG judges position 1 without a triggered detection.
    engineState().currentDetect = 1;
    for (bool ok : {true, false}) {
        cycle->startDetection();
        station(0).resultOk = ok;
        // Passed true, CheckNG judges a verdict that clears the hold, and it must not count either
        // an OK or an NG one.
        cycle->CheckNG(true);
        EXPECT_EQ(counters().total, 0) << (ok ? "OK" : "NG");
    }
    cycle->startDetection();
    station(0).resultOk = true;
    cycle->CheckNG(false);
    EXPECT_EQ(counters().total, 1) << "the same verdict from a detection counts";
}

// `state` is the fail-image state expected for camera 0, position 1 once the verdict is judged.
struct ImageKeepCase {
    const char *name;
    bool ok;
    int keep;
    int state;  // after the verdict
};

class ImageKeeping : public CycleTest, public ::testing::WithParamInterface<ImageKeepCase>
{
};

// The hourly counters count detections (their rows, below), never
// verdicts: keeping a picture or not changes nothing there.
TEST_P(ImageKeeping, WithoutKeepingAVerdictLeavesNoImageAndAVerdictAloneNoHourlyCount)
{
    const ImageKeepCase &c = GetParam();
    gpSystemParam->resultStatistics = 1;
    // Only the keep setting for the verdict's own side varies; the other side is left at 1.
    gpSystemParam->ngImageKeep = c.ok ? 1 : c.keep;
    gpSystemParam->okImageKeep = c.ok ? c.keep : 1;
    ASSERT_NE(start(), nullptr);
    const int hourlyBefore = hourlyResults();
    const int handedBefore = machine->alarmImageWriter().queue().received();
    engineState().currentDetect = 1;
    // The fail image is marked due before the verdict, so the verdict decides whether it is held,
    // handed over or dropped.
    engineState().failImageState[0][1] = FailImageDue;
    station(0).resultOk = c.ok;
    cycle->CheckNG(false);

    EXPECT_EQ(cycle->state().failImageState[0][1], c.state);
    EXPECT_EQ(hourlyResults() - hourlyBefore, 0);
    // Painted: waiting for the operator's answer, or already handed over.
    const bool stored = !station(0).resultImages.find(1, c.ok)->picture.isNull()
        || machine->alarmImageWriter().queue().received() > handedBefore;
    EXPECT_EQ(stored, c.keep > 0);
}

// Every detection's row counts in the hourly counters, whatever is kept of
// its picture, as OK or NG by the camera's result: with no picture kept the
// counters still add up to the rows.
TEST_F(VerdictTest, EveryDetectionRowCountsInTheHourlyCountersWhateverIsKeptOfItsPicture)
{
    gpSystemParam->ngImageKeep = 0;
    gpSystemParam->okImageKeep = 0;
    useCameras(2);
    // resultStatistics is read when the machine starts, so the second round, with it off, restarts
    // the machine instead of starting it.
    for (int statistics : {1, 0}) {
        SCOPED_TRACE(statistics ? "statistics on" : "statistics off");
        // Taken at the start, as the statistics screen is offered.
        gpSystemParam->resultStatistics = statistics;
        ASSERT_NE(statistics ? start() : restartMachine(), nullptr);
        TemperatureChartData *rows = TemperatureChartData::GetInstance();
        const int ngBefore = hourlyResults(false, true);
        const int okBefore = hourlyResults(true, false);
        const int rowsBefore = int(rows->todayRoiResults().size());
        // A camera that could not be inspected is judged NG, with a row.
        machine->cameraStations().judgeUninspected(0, 1);
        machine->cameraStations().judgeUninspected(1, 1);
        ASSERT_TRUE(QTest::qWaitFor([&] { return int(rows->todayRoiResults().size()) > rowsBefore + 1; }, kWaitMs));
        // With statistics on, the two rows add two NG counts and no OK count; with statistics off
        // they add nothing.
        const int counted = statistics ? 2 : 0;
        EXPECT_TRUE(QTest::qWaitFor([&] { return hourlyResults(false, true) - ngBefore == counted; }, kWaitMs));
        EXPECT_EQ(hourlyResults(false, true) - ngBefore, counted);
        EXPECT_EQ(hourlyResults(true, false) - okBefore, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Verdicts, ImageKeeping,
                         ::testing::Values(ImageKeepCase{"ngKept", false, 1, FailImageHeld},
                                           ImageKeepCase{"ngNotKept", false, 0, FailImageNone},
                                           ImageKeepCase{"okKept", true, 1, FailImageNone},
                                           ImageKeepCase{"okNotKept", true, 0, FailImageNone}),
                         [](const ::testing::TestParamInfo<ImageKeepCase> &info) {
                             return std::string(info.param.name);
                         });

// The held NG's frame is kept for the teaching panel, compressed on a
// thread of its own; that thread ends with the machine, so the program's
// ordered stop sees it end there rather than leaving it to the exit.
TEST_F(VerdictTest, TheThreadThatCompressesTheHeldFramesEndsWithTheMachine)
{
    // Counts the threads with this name: none before the hold, at least one once the held frame is
    // compressed, and none again after stopMachine.
    const QString compression = QStringLiteral("ng compress");
    ASSERT_EQ(threadsNamed(compression), 0);
    ASSERT_NE(startHeldOnCavity(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return threadsNamed(compression) > 0; }, kWaitMs)) << "the held frame is compressed";
    stopMachine();
    EXPECT_TRUE(QTest::qWaitFor([&] { return threadsNamed(compression) == 0; }, kWaitMs));
}

}  // namespace
