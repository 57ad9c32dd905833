// A station checked on one thread while another reads what it publishes, as
// a view paints while the cycle checks. Run under the ThreadSanitizer build
// these also catch an access outside the station's locks.
#include "base/monotonicclock.h"
#include "buildslowdown.h"
#include "stationfixture.h"

#include <QTest>

#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include <atomic>
#include <thread>

namespace {

using StationThreads = StationTest;

constexpr int kChecks = 60;

// What a view does with each snapshot it paints: everything in it belongs
// to one moment, and a picture it holds never changes under it.
struct SnapshotReader {
    int snapshots = 0;
    int torn = 0;
    int changedUnderneath = 0;
    StationPicture held;
    uchar heldValue = 0;

    void read(const CameraStation &station, int detect)
    {
        const StationSnapshot shown = station.snapshot();
        ++snapshots;
        // One ROI decides the camera: the camera's verdict and the ROI's
        // come from the same check.
        if (shown.verdictDetect == detect && shown.resultOk != shown.roiOk[detect][0])
            ++torn;
        double low = 0;
        double high = 0;
        cv::minMaxLoc(pixelsOf(shown.frame), &low, &high);
        if (low != high)
            ++torn;  // half of one frame and half of another
        if (held && cv::countNonZero(*held != heldValue) != 0)
            ++changedUnderneath;
        held = shown.frame;
        heldValue = static_cast<uchar>(low);
    }
};

TEST_F(StationThreads, ASnapshotBelongsToOneCheckWhileAnotherThreadChecks)
{
    struct Observer : StationObserver {
        std::atomic<int> changes{0};
        void stationRecord(const QString &) override {}
        void stationChanged() override { ++changes; }
    } observer;
    CameraStation &station = makeStation();
    station.setObserver(&observer);
    TestCamera &source = camera(0);

    std::atomic<bool> done{false};
    std::atomic<bool> reading{false};
    int ngVerdicts = 0;
    std::thread checker([&] {
        // Beside the reader, however the threads are scheduled.
        while (!reading)
            std::this_thread::yield();
        for (int i = 0; i < kChecks; ++i) {
            const bool partLeft = i % 2 == 1;
            if (!source.pushFrame(partLeft ? kPartLeft : kEmptyMould))
                break;
            station.GrabFrame();
            if (i % 3 == 2) {
                station.judgeUninspected(kCavity);
            } else {
                station.inspect(kCavity, false);
                if (i % 5 == 4)
                    station.pass(kCavity);
            }
            const CameraStation::DataLock data = station.lockData();
            ngVerdicts += station.resultOk ? 0 : 1;
        }
        done = true;
    });
    SnapshotReader reader;
    while (!done) {
        reader.read(station, kCavity);
        reading = true;
    }
    checker.join();
    reader.read(station, kCavity);
    station.setObserver(nullptr);

    EXPECT_GT(reader.snapshots, 1);
    EXPECT_EQ(reader.torn, 0);
    EXPECT_EQ(reader.changedUnderneath, 0);
    EXPECT_GT(ngVerdicts, 0);
    EXPECT_GT(observer.changes.load(), kChecks) << "every frame and verdict is announced";
}

TEST_F(StationThreads, TheLinkWatchAndTheSettingsRunBesideACheck)
{
    CameraStation &station = makeStation();
    TestCamera &source = camera(0);
    std::atomic<bool> done{false};
    std::atomic<int> watches{0};
    std::thread checker([&] {
        // Beside the watch, however the threads are scheduled.
        while (watches.load() == 0)
            std::this_thread::yield();
        for (int i = 0; i < kChecks; ++i) {
            if (!source.pushFrame(i % 2 == 1 ? kPartLeft : kEmptyMould))
                break;
            // A look finds the driver busy while the watch or a setting
            // holds it, and looks again, as a check does.
            while (!station.GrabFrame())
                std::this_thread::yield();
            station.inspect(kCavity, false);
        }
        done = true;
    });
    while (!done) {
        station.watchLink();
        station.SetExposure(false);
        station.settleLink();  // the setting ran in the link thread
        (void)station.inspectable();
        (void)station.msSinceNewFrame();
        ++watches;
    }
    checker.join();
    EXPECT_GT(watches.load(), 0);
    EXPECT_TRUE(station.connected);
    EXPECT_EQ(station.newFrames(), kChecks);
}

// The link watch holds the driver for seconds while it tries to reach a
// lost camera, and a setting for a while: a check waiting for a fresh frame
// gives its verdict at its bound all the same.
TEST_F(StationThreads, ACheckGivesItsVerdictWhileTheDriverIsHeldElsewhere)
{
    CameraStation &station = makeStation();
    TestCamera &source = camera(0);
    std::atomic<bool> driverHeld{false};
    std::atomic<bool> release{false};
    source.setSettingHook([&] {
        driverHeld = true;
        while (!release)
            std::this_thread::yield();
    });
    station.SetExposure(false);  // held in the station's link thread
    ASSERT_TRUE(QTest::qWaitFor([&] { return driverHeld.load(); }, kHangWaitMs));

    const qint64 triggerUs = monotonicUs();
    ASSERT_TRUE(source.pushFrame(kEmptyMould));
    std::atomic<bool> answered{false};
    bool fresh = true;
    std::thread check([&] {
        fresh = station.awaitFrameSince(triggerUs);
        answered = true;
    });
    const bool answeredWhileHeld = QTest::qWaitFor([&] { return answered.load(); }, kHangWaitMs);
    release = true;
    station.settleLink();
    check.join();
    ASSERT_TRUE(answeredWhileHeld) << "the check waited for the driver";
    EXPECT_FALSE(fresh) << "no frame could be taken meanwhile: the camera counts as lost";
    EXPECT_TRUE(station.awaitFrameSince(triggerUs)) << "the frame is taken once the driver is free";
}

// A view goes away while the link thread tells it of a change: unsetting
// the observer waits for that call, so it never runs on a view destroyed.
TEST_F(StationThreads, UnsettingTheObserverWaitsForItsCallInAnotherThread)
{
    constexpr int kUnsetShowsMs = 300;  // a fault shows within it; no fault waits it out
    struct Observer : StationObserver {
        std::atomic<bool> inside{false};
        std::atomic<bool> unsetting{false};
        std::atomic<bool> unset{false};
        std::atomic<bool> unsetDuringCall{false};
        void stationRecord(const QString &) override {}
        void stationChanged() override
        {
            if (inside.exchange(true))
                return;
            while (!unsetting)
                std::this_thread::yield();
            const qint64 untilUs = monotonicUs() + kUnsetShowsMs * 1000;
            while (!unset && monotonicUs() < untilUs)
                std::this_thread::yield();
            unsetDuringCall = unset.load();
        }
    } observer;
    CameraStation &station = makeStation();
    station.setObserver(&observer);
    std::thread teller([&] { station.ShowDetectionFrame(false); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return observer.inside.load(); }, kHangWaitMs));
    std::thread unsetter([&] {
        observer.unsetting = true;
        station.setObserver(nullptr);
        observer.unset = true;
    });
    teller.join();
    unsetter.join();
    EXPECT_FALSE(observer.unsetDuringCall) << "the observer was unset while a call to it was under way";
}

}  // namespace
