// Checks of several cameras run side by side on the stations' pool, never in
// the caller's thread; whatever order they end in, what they found is handed
// on in the order the cycle asks for it.
#include "stationfixture.h"

#include "base/texttable.h"
#include "cameras/cameradiscovery.h"
#include "stations/camerastations.h"

#include <QDeadlineTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace {

constexpr int kCameras = 3;
constexpr int kHoldLimitMs = 20000;

class StationChecksTest : public StationTest, public CameraStationsHost
{
protected:
    void SetUp() override
    {
        StationTest::SetUp();
    }

    void TearDown() override
    {
        // The checks end before the cameras they ask go.
        for (int c = 0; c < int(cameras.size()); ++c)
            camera(c).setMeasureHook(nullptr);
        set.reset();
        StationTest::TearDown();
    }

    // Three cameras with a part left in the mould; camera 0 also asks the
    // camera for a temperature, where a test can hold its check.
    CameraStations &open()
    {
        QList<CameraInterface *> list;
        for (int c = 0; c < kCameras; ++c) {
            teachCavity(c, 0, c == 0);
            list << openCamera("SN-CHECK-" + QByteArray::number(c));
        }
        set = std::make_unique<CameraStations>(*gpSystemParam, LangSimplifiedChinese, this);
        set->open(list, runLayout(list.size()));
        for (int c = 0; c < kCameras; ++c)
            EXPECT_TRUE(camera(c).pushFrame(kPartLeft));
        set->takeFrames();
        return *set;
    }

    // A station whose check at the cavity has ended (its results published).
    bool checked(int c) const { return set->station(c)->snapshot().verdictDetect == kCavity; }

    void detected(const DetectOutcome &outcome) override
    {
        const std::lock_guard<std::mutex> guard(lock);
        handedOn << outcome.camera;
        handedOnIn << QThread::currentThread();
    }
    void resultsReset() override {}

    std::unique_ptr<CameraStations> set;
    std::mutex lock;
    QList<int> handedOn;
    QList<QThread *> handedOnIn;
};

TEST_F(StationChecksTest, OutcomesAreHandedOnInCameraOrderWhateverOrderTheChecksEndIn)
{
    CameraStations &cams = open();
    ASSERT_GE(cams.checkThreads(), 1);
    if (cams.checkThreads() < kCameras)
        GTEST_SKIP() << "fewer threads than cameras: the checks cannot all run at once";

    // Camera 0's check waits until cameras 1 and 2 have ended theirs.
    std::atomic<QThread *> firstCheckThread{nullptr};
    std::atomic<bool> othersEndedFirst{false};
    camera(0).setMeasureHook([&] {
        firstCheckThread = QThread::currentThread();
        const QDeadlineTimer limit(kHoldLimitMs);
        while (!(checked(1) && checked(2)) && !limit.hasExpired())
            std::this_thread::yield();
        othersEndedFirst = checked(1) && checked(2);
    });

    cams.checkAhead(0b111, kCavity);
    for (int c = 0; c < kCameras; ++c)
        EXPECT_TRUE(cams.inspect(c, kCavity)) << "camera " << c;

    EXPECT_TRUE(othersEndedFirst) << "the checks ran side by side and camera 0's ended last";
    EXPECT_NE(firstCheckThread.load(), nullptr);
    EXPECT_NE(firstCheckThread.load(), QThread::currentThread()) << "no check in the caller's thread";
    const std::lock_guard<std::mutex> guard(lock);
    EXPECT_EQ(handedOn, (QList<int>{0, 1, 2}));
    for (QThread *thread : qAsConst(handedOnIn))
        EXPECT_EQ(thread, QThread::currentThread()) << "handed on in the caller's thread, in its turn";
    for (int c = 0; c < kCameras; ++c)
        EXPECT_FALSE(cams.verdict(c).ok) << "camera " << c << " sees the part";
}

TEST_F(StationChecksTest, ACameraNotAskedAheadIsStillCheckedOffTheCallersThread)
{
    CameraStations &cams = open();
    std::atomic<QThread *> checkThread{nullptr};
    camera(0).setMeasureHook([&] { checkThread = QThread::currentThread(); });
    EXPECT_TRUE(cams.inspect(0, kCavity));
    EXPECT_NE(checkThread.load(), nullptr);
    EXPECT_NE(checkThread.load(), QThread::currentThread());
    const std::lock_guard<std::mutex> guard(lock);
    EXPECT_EQ(handedOn, QList<int>{0});
}

TEST_F(StationChecksTest, ACameraAskedAheadButJudgedUninspectedHandsOnOnlyThatJudgement)
{
    CameraStations &cams = open();
    cams.checkAhead(0b011, kCavity);
    cams.judgeUninspected(0, kCavity);
    EXPECT_TRUE(cams.inspect(1, kCavity));
    const std::lock_guard<std::mutex> guard(lock);
    EXPECT_EQ(handedOn, (QList<int>{0, 1}));
    const CameraStation::DataLock data = cams.station(0)->lockData();
    EXPECT_FALSE(cams.station(0)->resultOk);
    EXPECT_EQ(cams.station(0)->roiValue[kCavity][0], 0) << "the judgement's results, not the check's";
}

}  // namespace
