// The cameras' links are watched on the machine side, once a second, with no
// screen built, whether the cycle runs in the machine's thread or its own: a
// camera whose link drops is found lost, mould close is blocked and the
// operator told, and the watch brings the camera back without releasing
// anything.
#include "machinefixture.h"

#include "base/texttable.h"

#include <string>

namespace {

constexpr int kCavity = 1;
constexpr int kCameraUnavailableRow = 39;  // "警告：相机丢失，请检查连线！"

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

INSTANTIATE_TEST_SUITE_P(Machine, LinkWatch, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "cycleInItsOwnThread" : "cycleInTheMachinesThread");
                         });

}  // namespace
