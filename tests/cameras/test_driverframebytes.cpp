// Whatever way a driver hands its library's frame over (processed into the
// staging area, copied in from the library's own buffer), the frame taken is
// byte for byte the library's conversion of what the camera sent: colour as
// blue, green, red and 0, grey as it came.
#include "cameras/do3thinkcamera.h"
#include "cameras/hikcamera.h"
#include "cameras/mindcamera.h"
#include "emulatedcameras.h"
#include "pixelconvert.h"

#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace camcore;

struct FrameCase {
    const char *name;
    const char *serial;
    Vendor vendor;
    bool colourSensor;
    bool colourSlot;
    uint32_t sent;  // the camera's pixel format
};

void PrintTo(const FrameCase &c, std::ostream *os)
{
    *os << c.name;
}

class DriverFrameBytes : public EmulatedCameraTest, public ::testing::WithParamInterface<FrameCase>
{
protected:
    CameraInterface *openCamera(const QByteArray &serial, bool colour)
    {
        switch (GetParam().vendor) {
        case Vendor::Hikrobot:
            return open<HikCamera>(serial, colour);
        case Vendor::MindVision:
            return open<MindCamera>(serial, colour);
        case Vendor::Do3think:
            return open<Do3thinkCamera>(serial, colour);
        }
        return nullptr;
    }
};

// No two neighbours alike, so a swapped channel, a shifted row or a stale
// part of an earlier frame shows.
std::vector<uint8_t> patterned(uint32_t format, int width, int height, int seed)
{
    std::vector<uint8_t> pixels(packedFrameBytes(width, height, format));
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t(i * 7 + (i / size_t(width)) * 13 + size_t(seed) * 29);
    return pixels;
}

// What copyFrame must give: the library's conversion, in the slot's layout.
QByteArray expected(const FrameView &sent, bool colourSlot)
{
    const uint32_t target = colourSlot ? PixelFormat::RGB8 : PixelFormat::Mono8;
    std::vector<uint8_t> converted(packedFrameBytes(sent.width, sent.height, target));
    if (!convertFrame(sent, target, converted.data(), converted.size()))
        return QByteArray();
    if (!colourSlot)
        return QByteArray(reinterpret_cast<const char *>(converted.data()), int(converted.size()));
    QByteArray frame(sent.width * sent.height * 4, char(0));
    for (int i = 0; i < sent.width * sent.height; ++i) {
        frame[4 * i] = char(converted[size_t(3 * i + 2)]);
        frame[4 * i + 1] = char(converted[size_t(3 * i + 1)]);
        frame[4 * i + 2] = char(converted[size_t(3 * i)]);
    }
    return frame;
}

}  // namespace

TEST_P(DriverFrameBytes, TakenFrameIsTheLibrarysConversionOfTheNewestFrame)
{
    const FrameCase &c = GetParam();
    const std::string serial = c.serial;
    use({cameraSetup(c.vendor, serial, c.colourSensor)});
    CameraInterface *camera = openCamera(QByteArray::fromStdString(serial), c.colourSlot);
    ASSERT_TRUE(camera && camera->startGrab());

    // Two frames before a take: the second is the one handed over, whole.
    for (int seed = 1; seed <= 2; ++seed) {
        const std::vector<uint8_t> pixels = patterned(c.sent, kWidth, kHeight, seed);
        const FrameView sent = FrameView::packed(pixels.data(), pixels.size(), kWidth, kHeight, c.sent);
        ASSERT_TRUE(TestControl::pushFrame(serial, sent));
        if (seed == 1)
            continue;
        const QByteArray want = expected(sent, c.colourSlot);
        ASSERT_FALSE(want.isEmpty());
        EXPECT_EQ(take(camera), want);
    }
    EXPECT_TRUE(take(camera).isEmpty()) << "a frame is taken once";
}

INSTANTIATE_TEST_SUITE_P(
    Drivers, DriverFrameBytes,
    ::testing::Values(
                      FrameCase{"hik_colour", "BYTES-HIK-1", Vendor::Hikrobot, true, true, PixelFormat::BayerRG8},
                      FrameCase{"hik_grey", "BYTES-HIK-2", Vendor::Hikrobot, false, false, PixelFormat::Mono8},
                      FrameCase{"hik_mono_in_colour_slot", "BYTES-HIK-3", Vendor::Hikrobot, false, true, PixelFormat::Mono8},
                      FrameCase{"mind_colour", "BYTES-MIND-1", Vendor::MindVision, true, true, PixelFormat::BayerRG8},
                      FrameCase{"mind_grey", "BYTES-MIND-2", Vendor::MindVision, false, false, PixelFormat::Mono8},
                      FrameCase{"mind_mono_in_colour_slot", "BYTES-MIND-3", Vendor::MindVision, false, true, PixelFormat::Mono8},
                      FrameCase{"do3think_colour", "BYTES-DVP-1", Vendor::Do3think, true, true, PixelFormat::BayerRG8},
                      FrameCase{"do3think_grey", "BYTES-DVP-2", Vendor::Do3think, false, false, PixelFormat::Mono8},
                      FrameCase{"do3think_mono_in_colour_slot", "BYTES-DVP-3", Vendor::Do3think, false, true, PixelFormat::Mono8}),
    [](const ::testing::TestParamInfo<FrameCase> &info) { return std::string(info.param.name); });
