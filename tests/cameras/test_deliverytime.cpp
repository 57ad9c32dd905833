// Each driver tells when its library last delivered a frame, whether or not
// anybody took it: the station judges a silent camera by that time.
#include "cameras/do3thinkcamera.h"
#include "cameras/framebuffer.h"
#include "cameras/hikcamera.h"
#include "cameras/mindcamera.h"
#include "emulatedcameras.h"

#include <QTest>

#include <string>

namespace {

using namespace camcore;

constexpr int kFrameBytes = 64;

struct DriverCase {
    const char *name;
    Vendor vendor;
};

class DeliveryTime : public EmulatedCameraTest, public ::testing::WithParamInterface<DriverCase>
{
protected:
    // The vendor's driver on the grey camera of serial, opened.
    CameraInterface *openGrey(const QByteArray &serial)
    {
        switch (GetParam().vendor) {
        case Vendor::Hikrobot:
            return open<HikCamera>(serial, false);
        case Vendor::MindVision:
            return open<MindCamera>(serial, false);
        case Vendor::Do3think:
            return open<Do3thinkCamera>(serial, false);
        }
        return nullptr;
    }
};

TEST_P(DeliveryTime, IsTheTimeOfTheLibrarysNewestFrameAndTakingItChangesNothing)
{
    const std::string serial = std::string("DELIVERY-") + GetParam().name;
    use({cameraSetup(GetParam().vendor, serial, false)});
    CameraInterface *camera = openGrey(QByteArray::fromStdString(serial));
    ASSERT_TRUE(camera && camera->startGrab());
    EXPECT_EQ(camera->lastFrameDeliveredMs(), 0) << "nothing delivered yet";

    const qint64 before = FrameBuffer::clockMs();
    ASSERT_TRUE(push(serial, PixelFormat::Mono8, 40));
    ASSERT_TRUE(QTest::qWaitFor([&] { return camera->lastFrameDeliveredMs() != 0; }, kWaitMs));
    const qint64 delivered = camera->lastFrameDeliveredMs();
    EXPECT_GE(delivered, before);
    EXPECT_LE(delivered, FrameBuffer::clockMs());

    ASSERT_FALSE(take(camera).isEmpty());
    int frames = 0;
    camera->frameDelta(&frames);
    EXPECT_EQ(frames, 1);
    EXPECT_EQ(camera->lastFrameDeliveredMs(), delivered) << "taking and counting are not delivering";
}

INSTANTIATE_TEST_SUITE_P(Drivers, DeliveryTime,
                         ::testing::Values(DriverCase{"hik", Vendor::Hikrobot}, DriverCase{"mind", Vendor::MindVision},
                                           DriverCase{"do3think", Vendor::Do3think}),
                         [](const ::testing::TestParamInfo<DriverCase> &info) { return std::string(info.param.name); });

// The buffer keeps the time of the newest write through takes and a new
// allocation (a reconnection): a camera back without frames is still silent.
TEST(FrameDeliveryTime, OnlyAWriteMovesIt)
{
    FrameBuffer buffer;
    buffer.allocate(kFrameBytes);
    EXPECT_EQ(buffer.lastWriteMs(), 0);
    const QByteArray frame(kFrameBytes, char(7));
    const qint64 before = FrameBuffer::clockMs();
    ASSERT_TRUE(buffer.write(frame.constData(), kFrameBytes));
    const qint64 written = buffer.lastWriteMs();
    EXPECT_GE(written, before);

    QByteArray dst(kFrameBytes, char(0));
    EXPECT_TRUE(buffer.take(dst.data()));
    buffer.takeFrameDelta();
    buffer.allocate(kFrameBytes);
    EXPECT_EQ(buffer.lastWriteMs(), written);
    const QByteArray shorter(kFrameBytes / 2, char(8));
    EXPECT_FALSE(buffer.write(shorter.constData(), shorter.size()));
    EXPECT_EQ(buffer.lastWriteMs(), written) << "a dropped frame is not a delivery";
}

}  // namespace
