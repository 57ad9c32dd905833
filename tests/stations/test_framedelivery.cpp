// Whether a camera still delivers is told by its driver's frames, not by
// when the cycle last took one: a pass that takes no frame does not age a
// camera that delivers, and taking frames does not hide one that stopped.
// The camera is an emulated one behind its real driver.
#include "stationfixture.h"

#include "base/texttable.h"
#include "cameras/cameradiscovery.h"
#include "cameras/mindcamera.h"
#include "coreconfig.h"
#include "pixelconvert.h"
#include "stations/camerastations.h"
#include "testcontrol.h"

#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace camcore;
using CameraWatch::Uninspected;

constexpr char kSerial[] = "EMU-DELIVERY-01";
constexpr int kWidth = 64;
constexpr int kHeight = 48;
constexpr int kWaitMs = 20000;
// Short, so a case runs past it quickly.
constexpr qint64 kStaleMs = 500;

struct DeliveryCase {
    const char *name;
    bool delivers;  // the camera sends frames all along
    bool taken;     // the cycle takes them all along
    Uninspected expected;
};

class FrameDelivery : public StationTest, public ::testing::WithParamInterface<DeliveryCase>
{
protected:
    void SetUp() override
    {
        StationTest::SetUp();
        TestControl::configure(
            TestControl::emulatedOnly({TestControl::pushedFramesCamera(Vendor::MindVision, kSerial, false, kWidth, kHeight)}));
    }

    void TearDown() override
    {
        stations.reset();
        if (camera) {
            camera->stopGrab();
            camera->closeCamera();
            camera.reset();
        }
        TestControl::configure(CoreConfig::fromEnvironment());
        StationTest::TearDown();
    }

    // The emulated camera opened as discovery opens it, with its taught
    // station. Null when it did not open.
    CameraStations *open()
    {
        teachCavity(0);
        MindCamera prototype;
        for (const CameraInfo &info : prototype.enumerate()) {
            if (info.serialText() != kSerial)
                continue;
            camera.reset(prototype.create(info));
            camera->setColor(false);
            if (!camera->openCamera())
                return nullptr;
        }
        if (!camera)
            return nullptr;
        stations = std::make_unique<CameraStations>(*gpSystemParam, LangSimplifiedChinese);
        stations->open({camera.get()}, runLayout(1));
        return stations.get();
    }

    static bool deliver()
    {
        const std::vector<uint8_t> pixels(size_t(kWidth * kHeight), kEmptyMould);
        return TestControl::pushFrame(kSerial,
                                      FrameView::packed(pixels.data(), pixels.size(), kWidth, kHeight, PixelFormat::Mono8));
    }

    void take()
    {
        stations->takeFrames();
        stations->waitForFrames();
    }

    std::unique_ptr<CameraInterface> camera;
    std::unique_ptr<CameraStations> stations;
};

TEST_P(FrameDelivery, TheCameraIsStaleWhenItStopsDeliveringWhetherOrNotItsFramesAreTaken)
{
    const DeliveryCase &c = GetParam();
    CameraStations *cams = open();
    ASSERT_NE(cams, nullptr);
    ASSERT_TRUE(deliver());
    take();
    ASSERT_EQ(cams->station(0)->newFrames(), 1);
    ASSERT_EQ(cams->whyUninspected(0, kStaleMs), Uninspected::None) << "a frame just came";

    QElapsedTimer sinceFirst;
    sinceFirst.start();
    bool delivered = true;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            if (c.delivers)
                delivered = delivered && deliver();
            if (c.taken)
                take();
            return sinceFirst.elapsed() > kStaleMs;
        },
        kWaitMs));
    ASSERT_TRUE(delivered);
    EXPECT_EQ(cams->whyUninspected(0, kStaleMs), c.expected);
    EXPECT_EQ(cams->station(0)->newFrames() > 1, c.delivers && c.taken) << "frames were taken only in these cases";
}

INSTANTIATE_TEST_SUITE_P(
    Stations, FrameDelivery,
    ::testing::Values(DeliveryCase{"deliversButNotTaken", true, false, Uninspected::None},
                      DeliveryCase{"deliversAndTaken", true, true, Uninspected::None},
                      DeliveryCase{"stoppedButTakenEveryPass", false, true, Uninspected::StaleFrame},
                      DeliveryCase{"stoppedAndNotTaken", false, false, Uninspected::StaleFrame}),
    [](const ::testing::TestParamInfo<DeliveryCase> &info) { return std::string(info.param.name); });

}  // namespace
