// The cameras' links are watched on the machine side, once a second, with no
// screen built, whether the cycle runs in the machine's thread or its own: a
// camera whose link drops is found lost, mould close is blocked and the
// operator told, and the watch brings the camera back without releasing
// anything.
#include "machinefixture.h"

#include "base/texttable.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace {

constexpr int kCavity = 1;
constexpr int kCameraUnavailableRow = 39;  // "警告：相机丢失，请检查连线！"
// How long a reconnection of the dead camera waits at most, as a silent
// network holds a search for seconds; the test lets it go sooner.
constexpr auto kSilentNetwork = std::chrono::seconds(10);
constexpr int kTickMs = 10;

class LinkWatch : public CycleTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(LinkWatch, ACameraWhoseLinkDropsIsFoundLostAndBlocksMouldCloseUntilACheckPasses)
{
    cycleInOwnThread = GetParam();
    teachPart(0, {kCavity});
    ASSERT_NE(start(), nullptr);
    machine->inCycle([this] { cycle->startDetection(); });
    ASSERT_TRUE(QTest::qWaitFor([] { return !output(1); }, kWaitMs)) << "detection started: mould close released";

    TestCamera &lost = *camera(0);
    lost.setConnectedDefault(false);  // it sends nothing, and its link says it is gone
    ASSERT_TRUE(QTest::qWaitFor([&] { return !station(0).connected; }, kWaitMs)) << "the machine watched the link";
    EXPECT_TRUE(QTest::qWaitFor([&] { return output(1) && screen.noticeVisible; }, kWaitMs));
    EXPECT_EQ(screen.notice, textRow(kCameraUnavailableRow));
    EXPECT_EQ(lost.callCount("stopAndClose"), 1);

    lost.setConnectedDefault(true);
    lost.scriptReconnect({true});
    ASSERT_TRUE(QTest::qWaitFor([&] { return station(0).connected.load(); }, kWaitMs)) << "the watch tried again";
    EXPECT_TRUE(QTest::qWaitFor([&] { return !screen.noticeVisible; }, kWaitMs));
    EXPECT_TRUE(output(1)) << "back, but nothing inspected since";
}

// A camera whose reconnection waits on a silent network, as a dead network
// camera's does, holds up nothing but its own link: the machine's thread (the
// program's interface thread) never waits for it, the cycle answers the loss
// meanwhile, and another camera takes a setting at once.
TEST_F(CycleTest, ADeadCamerasReconnectionHoldsUpNeitherTheMachinesThreadNorTheCycleNorAnotherCamera)
{
    cycleInOwnThread = true;
    useCameras(2);
    teachPart(0, {kCavity});
    teachPart(1, {kCavity});
    ASSERT_NE(start(), nullptr);
    machine->inCycle([this] { cycle->startDetection(); });

    std::atomic<int> reconnecting{0};
    std::atomic<bool> networkAnswers{false};
    TestCamera &dead = *camera(0);
    dead.setReconnectHook([&] {
        ++reconnecting;
        const auto until = std::chrono::steady_clock::now() + kSilentNetwork;
        while (!networkAnswers && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
    });
    // The machine's thread ticks; its longest gap is how long it was held.
    QElapsedTimer sinceTick;
    qint64 longestGapMs = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { longestGapMs = std::max(longestGapMs, sinceTick.restart()); });
    sinceTick.start();
    tick.start(kTickMs);

    dead.setConnectedDefault(false);  // it sends nothing, and its link says it is gone
    ASSERT_TRUE(QTest::qWaitFor([&] { return reconnecting.load() > 0; }, kWaitMs)) << "its reconnection is tried";
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return output(1) && output(3) && screen.noticeVisible && machine->shownState().screenMode == ScreenNgHold; },
        kWaitMs))
        << "the loss answered while the reconnection waits: NG hold, alarm, notice";
    camera(1)->clearCalls();
    station(1).SetExposure(false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return camera(1)->callCount("setExposure") == 1; }, kWaitMs))
        << "another camera's setting";
    const int attempt = reconnecting.load();
    networkAnswers = true;
    tick.stop();
    EXPECT_EQ(attempt, 1) << "all of it within the dead camera's first reconnection";
    EXPECT_LT(longestGapMs, std::chrono::milliseconds(kSilentNetwork).count())
        << "the machine's thread waited for the reconnection";
    dead.setReconnectHook(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Machine, LinkWatch, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "cycleInItsOwnThread" : "cycleInTheMachinesThread");
                         });

}  // namespace
