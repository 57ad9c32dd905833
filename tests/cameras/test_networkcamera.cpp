#include "cameras/do3thinkcamera.h"
#include "emulatedcameras.h"
#include "fakegvcamera.h"
#include "cameras/hikcamera.h"
#include "cameras/mindcamera.h"

#include <QTest>

#include <gmock/gmock.h>

#include <functional>
#include <memory>
#include <sstream>

using namespace camcore;

namespace {

// Aravis notices a dead camera after its heartbeat has failed a few times.
constexpr int kLinkLossWaitMs = 30000;

struct NetworkDriver {
    const char *name;
    Vendor vendor;
    const char *vendorName;  // what the fake camera is made to report
    std::function<CameraInterface *()> makePrototype;
    int gainWord;  // lands on gain 5 of the fake camera's 0..10
};

std::ostream &operator<<(std::ostream &out, const NetworkDriver &driver)
{
    return out << driver.name;
}

class NetworkCamera : public EmulatedCameraTest, public ::testing::WithParamInterface<NetworkDriver>
{
protected:
    void SetUp() override
    {
        EmulatedCameraTest::SetUp();
        if (!FakeGvCamera::isInstalled())
            GTEST_SKIP() << "arv-fake-gv-camera-0.8 (aravis-tools) is not installed";
        gvCamera = std::make_unique<FakeGvCamera>(QString::fromStdString(serial()));
        if (!gvCamera->claimLoopback())
            GTEST_SKIP() << "another program's GigE Vision camera holds " << FakeGvCamera::kAddress
                         << " for minutes; this driver is not tested over the network beside it";
        ASSERT_TRUE(startCamera());
        CoreConfig config;
        config.addresses = {FakeGvCamera::kAddress};
        config.scanBuses = false;
        TestControl::configure(config);
    }

    void TearDown() override
    {
        EmulatedCameraTest::TearDown();
        gvCamera.reset();
    }

    std::string serial() const { return std::string("GV-") + GetParam().name; }

    // The model name passes the Hikrobot driver's filter ("GEV").
    bool startCamera() { return gvCamera->start(GetParam().vendorName, "Fake-GEV-Camera"); }

    CameraInterface *openGrey()
    {
        std::unique_ptr<CameraInterface> prototype(GetParam().makePrototype());
        for (const CameraInfo &info : prototype->enumerate()) {
            if (info.serialText() != QByteArray::fromStdString(serial()))
                continue;
            CameraInterface *camera = prototype->create(info);
            adopt(camera);
            camera->setColor(false);
            return camera->openCamera() ? camera : nullptr;
        }
        return nullptr;
    }

    static bool frameArrives(CameraInterface *camera)
    {
        int width = 0;
        int height = 0;
        camera->frameSize(&width, &height);
        QByteArray frame(width * height, 0);
        return QTest::qWaitFor([&] { return camera->copyFrame(frame.data()); }, kWaitMs);
    }

    // What the stream did, for a frame that never came.
    std::string streamReport() const
    {
        const StreamStats stats = TestControl::streamStats(serial());
        std::ostringstream out;
        out << "Aravis completed " << stats.completed << " frames, failed " << stats.failures << ", underran "
            << stats.underruns << "; buffers waiting for a frame " << stats.queuedForFrames << ", filled and not queued again "
            << stats.awaitingRequeue << "; delivered " << stats.delivered << ", dropped " << stats.dropped
            << "; the fake camera " << (gvCamera->isRunning() ? "runs" : "has ended");
        return out.str();
    }

    std::unique_ptr<FakeGvCamera> gvCamera;
};

}  // namespace

TEST_P(NetworkCamera, OpensSetsExposureAndGainAndGrabsOverTheNetwork)
{
    CameraInterface *camera = openGrey();
    ASSERT_TRUE(camera);
    camera->setExposure(12);
    camera->setGain(GetParam().gainWord);
    NumericValue exposure;
    NumericValue gain;
    ASSERT_EQ(TestControl::readNumber(serial(), "ExposureTime", &exposure), Status::Ok);
    ASSERT_EQ(TestControl::readNumber(serial(), "Gain", &gain), Status::Ok);
    EXPECT_EQ(exposure.value, 12000.0);
    EXPECT_EQ(gain.value, 5.0);
    ASSERT_TRUE(camera->startGrab());
    EXPECT_TRUE(frameArrives(camera)) << streamReport();
}

// A GigE stream whose buffers are all stranded while the camera answers is
// made anew by the core (a new stream, the camera told its new port), and
// the driver's frames come again without a reconnection. A loaded host may
// keep the first stream silent long enough for the watch to make it anew
// before any buffer is stranded: only the restarts after the stranding count.
TEST_P(NetworkCamera, StrandedStreamIsMadeAnewWhileTheCameraAnswers)
{
    CameraInterface *camera = openGrey();
    ASSERT_TRUE(camera && camera->startGrab());
    ASSERT_TRUE(frameArrives(camera)) << streamReport();
    const uint64_t restartsBefore = TestControl::streamStats(serial()).restarts;
    ASSERT_TRUE(TestControl::finishUntold(serial(), TestControl::streamStats(serial()).buffers));
    ASSERT_TRUE(QTest::qWaitFor([&] { return TestControl::streamStats(serial()).restarts > restartsBefore; },
                                kWaitMs))
        << streamReport();
    const uint64_t deliveredBefore = TestControl::streamStats(serial()).delivered;
    EXPECT_TRUE(QTest::qWaitFor([&] { return TestControl::streamStats(serial()).delivered > deliveredBefore; },
                                kWaitMs))
        << streamReport();
    EXPECT_TRUE(frameArrives(camera)) << streamReport();
    EXPECT_TRUE(camera->isConnected());
    EXPECT_FALSE(camera->linkReportedLost());
}

TEST_P(NetworkCamera, KilledCameraIsReportedLostAndReconnectsWhenItReturns)
{
    CameraInterface *camera = openGrey();
    ASSERT_TRUE(camera && camera->startGrab());
    ASSERT_TRUE(frameArrives(camera));
    ASSERT_TRUE(camera->isConnected());

    gvCamera->kill();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !camera->isConnected(); }, kLinkLossWaitMs));
    // What the camera view does on a lost camera.
    camera->stopAndClose();
    EXPECT_FALSE(camera->reconnect()) << "nothing answers yet";

    ASSERT_TRUE(startCamera());
    ASSERT_TRUE(QTest::qWaitFor([&] { return camera->reconnect(); }, kWaitMs));
    EXPECT_TRUE(camera->isConnected());
    EXPECT_TRUE(frameArrives(camera));
}

// Not grabbing, as between cycles: the camera dies, and the probe of its
// control channel, which heard it before, reports it lost (Aravis's own
// heartbeat would have said "its heartbeat went unanswered").
TEST_P(NetworkCamera, KilledIdleCameraIsReportedLostByTheControlChannelProbe)
{
    CameraInterface *camera = openGrey();
    ASSERT_TRUE(camera);
    ASSERT_TRUE(QTest::qWaitFor([&] { return TestControl::controlProbeAnswers(serial()) > 0; }, kWaitMs))
        << "the probe hears the living camera";
    EXPECT_FALSE(camera->linkReportedLost());

    gvCamera->kill();
    ASSERT_TRUE(QTest::qWaitFor([&] { return camera->linkReportedLost(); }, kLinkLossWaitMs));
    EXPECT_FALSE(camera->isConnected());
    EXPECT_THAT(TestControl::linkLossCause(serial()), ::testing::HasSubstr("control channel answered none"));
}

INSTANTIATE_TEST_SUITE_P(
    EveryDriver, NetworkCamera,
    ::testing::Values(NetworkDriver{"Hikrobot", Vendor::Hikrobot, "Hikrobot", [] { return new HikCamera; }, 32},
                      NetworkDriver{"MindVision", Vendor::MindVision, "MindVision", [] { return new MindCamera; }, 32},
                      NetworkDriver{"Do3think", Vendor::Do3think, "Do3think", [] { return new Do3thinkCamera; }, 5}),
    [](const ::testing::TestParamInfo<NetworkDriver> &info) { return std::string(info.param.name); });
