// What keeps the press from closing on a part: a product pulse mode that
// leaves mould close blocked through the cavity's delay and a hold that
// outlives the program. (The rules of each output, and that no timed output
// switches early, are in the rule table, test_interlocktable.cpp.)
#include "machinefixture.h"

#include "control/modbusregistermap.h"
#include "control/ngholdrecord.h"

#include <QFile>

namespace {

using InterlockTest = CycleTest;

constexpr int kCavityDelay = 10;  // tenths: the cycle stays visible after the pass

struct ProductPulseCase {
    const char *name;
    int productNgPulse;
    int cutEjectorOnProductAlarm;
};

class ProductPulseStart : public CycleTest, public ::testing::WithParamInterface<ProductPulseCase>
{
};

// The product's own NG pulses take every other output off at the cycle
// start; mould close is not theirs to free before the cavity is judged.
TEST_P(ProductPulseStart, TheCycleStartKeepsMouldCloseBlockedUntilTheCavityVerdict)
{
    gpSystemParam->productDetect = 1;
    gpSystemParam->productNgPulse = GetParam().productNgPulse;
    gpSystemParam->cutEjectorOnProductAlarm = GetParam().cutEjectorOnProductAlarm;
    gpSystemParam->trigInDelay[0] = kCavityDelay;
    gpSystemParam->trigInDelay[1] = kCavityDelay;
    teachPart(0, {0, 1});
    ASSERT_NE(startReleased(), nullptr);
    showEmptyMould(0);

    ASSERT_TRUE(press(1));
    EXPECT_TRUE(output(1)) << "blocked at the cycle start";
    ASSERT_TRUE(QTest::qWaitFor([&] { return counters().total == 0 && delayRunning(1); }, kWaitMs));
    EXPECT_TRUE(output(1)) << "still blocked while the cavity delay runs";
    ASSERT_TRUE(QTest::qWaitFor([this] { return counters().total == 1; }, kWaitMs));
    EXPECT_FALSE(output(1)) << "the good cavity verdict frees it";
}

INSTANTIATE_TEST_SUITE_P(Interlock, ProductPulseStart,
                         ::testing::Values(ProductPulseCase{"productNgPulse", 1, 0},
                                           ProductPulseCase{"cutEjectorOnProductAlarm", 0, 1}),
                         [](const ::testing::TestParamInfo<ProductPulseCase> &info) {
                             return std::string(info.param.name);
                         });

// A hold is stored when it begins and forgotten when the door's good
// re-check ends it; a machine put together while one is stored is held again.
TEST_F(InterlockTest, AStoredHoldIsForgottenWhenReleasedAndRestoredByTheNextStart)
{
    ASSERT_NE(startHeldOnCavity(), nullptr);
    NgHoldRecord stored;
    // Stored by the cycle's own writer, without the cycle waiting for it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return NgHoldRecord::load(&stored) == NgHoldRecord::State::Held; }, kWaitMs));
    EXPECT_EQ(stored.position, 1);
    EXPECT_EQ(stored.kind, 1);
    EXPECT_EQ(stored.ngCameras, 0x1u);

    // The next start of a monitor that died here.
    const QByteArray file = [] {
        QFile f(QString::fromLatin1(NgHoldRecord::kFile));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    showEmptyMould(0);
    ASSERT_TRUE(press(2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return cycle->state().screenMode != ScreenNgHold; }, kWaitMs));
    EXPECT_TRUE(QTest::qWaitFor([] { return !QFile::exists(QString::fromLatin1(NgHoldRecord::kFile)); }, kWaitMs))
        << "the released hold is forgotten";
    EXPECT_FALSE(output(1));

    QFile again(QString::fromLatin1(NgHoldRecord::kFile));
    ASSERT_TRUE(again.open(QIODevice::WriteOnly));
    again.write(file);
    again.close();
    ASSERT_NE(restartMachine(), nullptr);
    EXPECT_EQ(cycle->state().screenMode, int(ScreenNgHold));
    EXPECT_TRUE(output(1));
    EXPECT_TRUE(output(3)) << "the alarm says why";
    EXPECT_EQ(reg(ModbusRegisterMap::kNgHoldRegister), 2);
    EXPECT_FALSE(station(0).resultOk);
}

}  // namespace
