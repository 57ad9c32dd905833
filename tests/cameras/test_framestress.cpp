#include "cameras/cameradriverbase.h"
#include "cameras/do3thinkcamera.h"
#include "emulatedcameras.h"
#include "cameras/hikcamera.h"
#include "cameras/mindcamera.h"

#include <QTest>

#include <algorithm>
#include <cstring>
#include <memory>

using namespace camcore;

namespace {

constexpr int kFullWidth = 1920;
constexpr int kFullHeight = 1080;
constexpr double kFramesPerSecond = 30.0;
// Frames each camera must hand over; the frame number is drawn into every
// pixel, so it stays below 256.
#if defined(__SANITIZE_THREAD__)
constexpr int kFramesEach = 20;
#else
constexpr int kFramesEach = 45;
#endif
constexpr int kStressWaitMs = 180000;
// Frames from this number on all read as it. A camera that runs ahead while
// the test waits for the slowest (in a ThreadSanitizer build the makers
// whose frames are copied rather than converted by the library fall far
// behind) hands over frames beyond it, which are newer however alike.
constexpr int kLastDistinctValue = 255;

struct Rig {
    std::string serial;
    CameraInterface *camera = nullptr;
    QByteArray frame;
    int lastValue = 0;
    int copies = 0;
    int counted = 0;
    int torn = 0;
    int older = 0;
};

// Every pixel of the frame carries the same value in blue, green and red and
// 0 in the fourth byte: the frame was written whole.
int wholeFrameValue(const QByteArray &frame)
{
    const auto *p = reinterpret_cast<const uchar *>(frame.constData());
    const uchar value = p[0];
    const uchar pixel[4] = {value, value, value, 0};
    for (int i = 0; i < frame.size(); i += 4) {
        if (std::memcmp(p + i, pixel, 4) != 0)
            return -1;
    }
    return value;
}

using FrameStress = EmulatedCameraTest;

}  // namespace

// Eight full-size colour cameras of all three makers at 30 frames a second
// while the interface thread takes frames as fast as it can: no frame is torn,
// none goes backwards, and every frame the library delivered was written
// into its camera's buffer (the newest-wins rule may skip some, never lose
// them before they are written).
TEST_F(FrameStress, EightColourCamerasHandOverWholeFramesNewestFirst)
{
    const Vendor makers[] = {Vendor::Hikrobot, Vendor::MindVision, Vendor::Do3think, Vendor::Hikrobot,
                             Vendor::MindVision, Vendor::Do3think, Vendor::Hikrobot, Vendor::MindVision};
    std::vector<EmulatedCameraSetup> setups;
    std::vector<Rig> rigs;
    for (int i = 0; i < 8; ++i) {
        EmulatedCameraSetup camera;
        camera.vendor = makers[i];
        camera.serial = "STRESS-CAM-" + std::to_string(i);
        camera.width = kFullWidth;
        camera.height = kFullHeight;
        camera.maxFrameRate = kFramesPerSecond;
        setups.push_back(camera);
        Rig rig;
        rig.serial = camera.serial;
        rigs.push_back(rig);
    }
    use(setups);
    for (const Rig &rig : rigs) {
        // Frame n is drawn as the value n in every byte, whatever the format.
        ASSERT_TRUE(TestControl::setFrameSource(rig.serial, [](uint8_t *dst, size_t bytes, int, int, uint32_t,
                                                               uint64_t number) {
            std::memset(dst, int(std::min<uint64_t>(number, kLastDistinctValue)), bytes);
        }));
    }
    for (size_t i = 0; i < rigs.size(); ++i) {
        const QByteArray serial = QByteArray::fromStdString(rigs[i].serial);
        switch (makers[i]) {
        case Vendor::Hikrobot: rigs[i].camera = open<HikCamera>(serial, true); break;
        case Vendor::MindVision: rigs[i].camera = open<MindCamera>(serial, true); break;
        case Vendor::Do3think: rigs[i].camera = open<Do3thinkCamera>(serial, true); break;
        }
        ASSERT_TRUE(rigs[i].camera) << rigs[i].serial;
        rigs[i].frame = QByteArray(kFullWidth * kFullHeight * 4, 0);
    }
    for (Rig &rig : rigs)
        ASSERT_TRUE(rig.camera->startGrab());

    auto takeFrames = [&] {
        bool allDone = true;
        for (Rig &rig : rigs) {
            if (rig.camera->copyFrame(rig.frame.data())) {
                ++rig.copies;
                const int value = wholeFrameValue(rig.frame);
                if (value < 0)
                    ++rig.torn;
                else if (value < rig.lastValue || (value == rig.lastValue && value < kLastDistinctValue))
                    ++rig.older;
                else
                    rig.lastValue = value;
            }
            int delta = 0;
            rig.camera->frameDelta(&delta);
            rig.counted += delta;
            allDone = allDone && rig.counted >= kFramesEach;
        }
        return allDone;
    };
    ASSERT_TRUE(QTest::qWaitFor(takeFrames, kStressWaitMs));
    for (const Rig &rig : rigs)
        EXPECT_EQ(TestControl::streamStats(rig.serial).dropped, 0u) << rig.serial << ": no frame lost while running";
    for (Rig &rig : rigs)
        rig.camera->stopGrab();
    takeFrames();  // what arrived before the streams stopped

    for (const Rig &rig : rigs) {
        const StreamStats stats = TestControl::streamStats(rig.serial);
        const uint64_t produced = TestControl::framesProduced(rig.serial);
        EXPECT_EQ(rig.torn, 0) << rig.serial;
        EXPECT_EQ(rig.older, 0) << rig.serial;
        EXPECT_GT(rig.copies, 0) << rig.serial;
        EXPECT_EQ(uint64_t(rig.counted), stats.delivered) << rig.serial << ": every delivered frame was written";
        EXPECT_EQ(rig.lastValue, int(std::min<uint64_t>(stats.delivered, kLastDistinctValue)))
            << rig.serial << ": the last frame written is the last one taken";
        // Frames drawn while the stream stops are dropped (nothing arrives
        // after stopGrab); only one being drawn at that moment may vanish.
        EXPECT_LE(produced, stats.delivered + stats.dropped + 1) << rig.serial;
    }
}
