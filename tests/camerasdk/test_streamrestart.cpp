// A stream keeps every buffer it was given, and one that falls silent while
// its camera answers is made anew by the core, without anybody above it.
#include "devicecorefixture.h"
#include "streamwatch.h"

#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

using namespace camcore;

namespace {

constexpr int64_t kSecondUs = 1000000;
constexpr int64_t kFramePeriodUs = 33000;

// Counts the frames a device hands on.
struct FrameCounter {
    std::atomic<uint64_t> frames{0};

    void attach(Device *device)
    {
        device->setFrameHandler([this](const FrameView &) { frames.fetch_add(1); });
    }
    bool reaches(uint64_t count) const
    {
        return QTest::qWaitFor([&] { return frames.load() >= count; }, kWaitMs);
    }
};

StreamPulse pulseOf(int64_t sinceUs, int64_t lastFrameUs, int64_t periodUs)
{
    StreamPulse p;
    p.sinceUs = sinceUs;
    p.lastFrameUs = lastFrameUs;
    p.framePeriodUs = periodUs;
    return p;
}

}  // namespace

TEST(StreamStallRule, SilenceCountsInFramePeriodsWithFloorsAndOnlyForAFreeRunningStream)
{
    const int64_t now = 100 * kSecondUs;
    StreamPulse triggered = pulseOf(0, now - 10 * kSecondUs, kFramePeriodUs);
    triggered.freeRunning = false;
    StreamPulse handing = pulseOf(0, now - 10 * kSecondUs, kFramePeriodUs);
    handing.handingOver = true;
    StreamPulse restartedSilent = pulseOf(now - 3 * kSecondUs - 1, 0, kFramePeriodUs);
    restartedSilent.restarted = true;
    StreamPulse restartedDelivered = pulseOf(now - 5 * kSecondUs, now - kSecondUs - 1, kFramePeriodUs);
    restartedDelivered.restarted = true;
    const struct {
        const char *what;
        StreamPulse pulse;
        StreamAction wanted;
    } cases[] = {
        {"a late frame is no stall", pulseOf(0, now - kSecondUs / 2, kFramePeriodUs), StreamAction::None},
        {"a second without a frame at 30 a second", pulseOf(0, now - kSecondUs - 1, kFramePeriodUs),
         StreamAction::Restart},
        {"a slow camera is given five of its periods", pulseOf(0, now - 19 * kSecondUs / 10, 400000),
         StreamAction::None},
        {"past five periods of a slow camera", pulseOf(0, now - 21 * kSecondUs / 10, 400000), StreamAction::Restart},
        {"a new stream is given time for its first frame", pulseOf(now - 2 * kSecondUs, 0, 0), StreamAction::None},
        {"a new stream without a first frame", pulseOf(now - 3 * kSecondUs - 1, 0, 0), StreamAction::Restart},
        {"a triggered camera waits for its trigger", triggered, StreamAction::None},
        {"a frame being handed on holds the stream", handing, StreamAction::None},
        {"a restart that brought no frame", restartedSilent, StreamAction::GiveUp},
        {"a restart that brought frames, silent again", restartedDelivered, StreamAction::Restart},
    };
    for (const auto &c : cases)
        EXPECT_EQ(judgeStream(c.pulse, now), c.wanted) << c.what;
}

// Buffers the stream thread was not told of come back with a later callback,
// however they came to be left: no restart is needed for them.
TEST_F(DeviceCoreTest, BuffersFinishedWithoutTheirOwnCallbackAreQueuedAgain)
{
    const struct {
        const char *what;
        std::function<void(const std::string &serial)> beforeStart;
        std::function<void(const std::string &serial)> afterStart;
        uint64_t untold;
    } cases[] = {
        // The camera sends while the start still writes its settings: those
        // frames are finished before the stream is running.
        {"finished before the stream was live",
         [](const std::string &serial) { TestControl::setStreamSetupLatency(serial, 300); },
         [](const std::string &) {}, 0},
        {"finished without a callback", [](const std::string &) {},
         [](const std::string &serial) { TestControl::finishUntold(serial, 4); }, 4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        use({camera(Vendor::MindVision, "M1", false, true)});
        c.beforeStart("M1");
        Device *device = open(Vendor::MindVision, "M1");
        ASSERT_TRUE(device);
        FrameCounter counter;
        counter.attach(device);
        ASSERT_EQ(device->startStream(), Status::Ok);
        c.afterStart("M1");
        ASSERT_TRUE(counter.reaches(20)) << "frames flow on";
        StreamStats stats;
        EXPECT_TRUE(QTest::qWaitFor([&] {
            stats = device->stats();
            return stats.buffers > 0 && stats.queuedForFrames == stats.buffers;
        }, kWaitMs)) << "every buffer waits for a frame again between frames; " << stats.queuedForFrames << " of "
                     << stats.buffers << " do, " << stats.awaitingRequeue << " finished and not queued again";
        EXPECT_EQ(stats.finishedUntold, c.untold);
        EXPECT_EQ(stats.restarts, 0u) << "given back without making the stream anew";
        device->stopStream();
        opened.clear();
    }
}

// Every buffer stranded: the stream counts only underruns. The core makes it
// anew, the same handler gets frames again, and nobody above hears of a loss;
// a triggered camera beside it, silent as it waits, is left alone.
TEST_F(DeviceCoreTest, StreamWhoseBuffersAreAllStrandedIsMadeAnewAndFramesFlowAgain)
{
    use({camera(Vendor::Hikrobot, "H1", false, true), camera(Vendor::Hikrobot, "H2", false, true)});
    Device *device = open(Vendor::Hikrobot, "H1");
    Device *triggered = open(Vendor::Hikrobot, "H2");
    ASSERT_TRUE(device && triggered);
    ASSERT_EQ(triggered->setEnumEntry("TriggerSource", "Software"), Status::Ok);
    ASSERT_EQ(triggered->setEnumEntry("TriggerMode", "On"), Status::Ok);
    ASSERT_EQ(triggered->startStream(), Status::Ok);
    std::atomic<int> linkReports{0};
    device->setLinkHandler([&](bool) { ++linkReports; });
    FrameCounter counter;
    counter.attach(device);
    ASSERT_EQ(device->startStream(), Status::Ok);
    ASSERT_TRUE(counter.reaches(3));
    // A loaded host may have kept the first frames long enough for one restart.
    const uint64_t restartsBefore = device->stats().restarts;

    ASSERT_TRUE(TestControl::finishUntold("H1", device->stats().buffers));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const StreamStats stats = device->stats();
        return stats.underruns > 0 || stats.restarts > restartsBefore;
    }, kWaitMs)) << "the stream runs out of buffers";
    const uint64_t beforeRestart = counter.frames.load();
    ASSERT_TRUE(counter.reaches(beforeRestart + 3)) << "frames flow again";
    EXPECT_EQ(device->stats().restarts, restartsBefore + 1);
    EXPECT_TRUE(device->isLinkUp());
    EXPECT_EQ(linkReports.load(), 0);
    EXPECT_EQ(triggered->stats().restarts, 0u);
}

// A stream that stays silent though made anew is no use: the link is
// reported lost with that cause, so the library above closes the camera,
// opens it again and the operator is told, as after any loss.
TEST_F(DeviceCoreTest, StreamSilentAfterItsRestartReportsTheLinkLost)
{
    use({camera(Vendor::Do3think, "D1", false, true)});
    Device *device = open(Vendor::Do3think, "D1");
    ASSERT_TRUE(device);
    std::atomic<int> losses{0};
    device->setLinkHandler([&](bool up) {
        if (!up)
            ++losses;
    });
    FrameCounter counter;
    counter.attach(device);
    ASSERT_EQ(device->startStream(), Status::Ok);
    ASSERT_TRUE(counter.reaches(3));
    ASSERT_TRUE(TestControl::finishUntold("D1", -1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return losses.load() > 0; }, kWaitMs));
    EXPECT_EQ(losses.load(), 1);
    EXPECT_FALSE(device->isLinkUp());
    EXPECT_NE(device->linkLossCause().find("stream"), std::string::npos) << device->linkLossCause();
    EXPECT_EQ(device->stats().restarts, 1u);
    EXPECT_FALSE(device->isStreaming()) << "its acquisition was stopped while the camera still answered";
}
