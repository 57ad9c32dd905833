// What the machine hands to the publishing link: the run state every
// 500 ms with the production counters (1 while detecting, 2 held on an NG,
// 0 when the operator stopped detection).
#include "machinefixture.h"

#include "publish/communicatemanager.h"
#include "publish/iot2bean.h"
#include "modalhook.h"

namespace {

constexpr int kStopped = 0;
constexpr int kDetecting = 1;
constexpr int kNgHold = 2;

class PublishedStateTest : public CycleTest
{
protected:
    // The state timer handed this over to the publishing link.
    static bool published(int status, int total, int ng)
    {
        return QTest::qWaitFor(
            [&] {
                const BeanStats stats = CommunicateManager::GetInstance()->stats();
                return stats.status == status && stats.total == total && stats.ng == ng;
            },
            kWaitMs);
    }
};

TEST_F(PublishedStateTest, DetectingIsOneTheNgHoldTwoAndStoppedZeroWithTheCountedCycles)
{
    ASSERT_NE(startHeldOnCavity(), nullptr);
    EXPECT_TRUE(published(kNgHold, 1, 1));

    showEmptyMould(0);
    ASSERT_TRUE(press(2)) << "the safety door re-checks the held position";
    ASSERT_TRUE(QTest::qWaitFor([&] { return cycle->state().screenMode != ScreenNgHold; }, kWaitMs));
    EXPECT_TRUE(published(kDetecting, 1, 1));

    ModalHook::install([](const QString &, const QString &) -> std::optional<int> { return ModalHook::kAnswerOk; });
    startStop();
    ASSERT_EQ(cycle->state().runState, int(RunStopped));
    EXPECT_TRUE(published(kStopped, 1, 1));

    startStop();
    ASSERT_EQ(cycle->state().runState, int(RunDetecting));
    EXPECT_TRUE(published(kDetecting, 1, 1));
}

}  // namespace
