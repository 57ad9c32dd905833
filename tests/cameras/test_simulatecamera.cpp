/*
 * Checks the simulated camera, which replays bitmap templates from per-camera folders instead of
 * grabbing. Tests build a SimulateCamera through openSimulated and write templates with the
 * fixture's saveTemplate under the WorkDirTest root. They then call softTrigger to load the next
 * template and copyFrame to read it out. copyOut surrounds every read with a guard zone, so an
 * overrun shows up as changed guard bytes. Grey frames hold one byte per pixel; colour frames hold
 * four, in blue, green, red, zero order.
 */
#include "cameras/cameradrivers.h"
#include "messagecapture.h"
#include "cameras/simulatecamera.h"
#include "workdir.h"

#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Every template and frame here is full HD, the same size the prototype reports.
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
// 1920 * 1080 = 2,073,600 pixels, which is also the byte count of one grey frame.
constexpr int kPixels = kWidth * kHeight;
// Fill byte for destination buffers; any byte that still differs from it after a copy was written
// by copyFrame.
constexpr uchar kUntouched = 0xA5;

// Palette whose entry v is the grey (v, v, v), so in an indexed image the index and the grey level
// are the same number.
QVector<QRgb> greyPalette()
{
    QVector<QRgb> palette;
    for (int v = 0; v < 256; ++v)
        palette << qRgb(v, v, v);
    return palette;
}

// An 8-bit palette bitmap like the taught templates, every pixel v.
QImage greyImage(int v, int width = kWidth, int height = kHeight)
{
    QImage image(width, height, QImage::Format_Indexed8);
    image.setColorTable(greyPalette());
    // Filling with index v paints every pixel grey v through the palette above.
    image.fill(uint(v));
    return image;
}

// Builds and opens a camera for slot index; colour is set before openCamera, the order every test
// here uses.
std::unique_ptr<SimulateCamera> openSimulated(int index, bool colour = false)
{
    CameraInfo info;
    info.index = index;
    info.iid = kSimulateCameraIid;
    auto camera = std::make_unique<SimulateCamera>(info);
    camera->setColor(colour);
    camera->openCamera();
    return camera;
}

// The frame the camera hands over, with a guard zone behind it that must
// stay untouched.
struct Copied {
    std::vector<uchar> bytes;
    // What copyFrame returned; for this camera it is false even when bytes were written.
    bool returned = false;
    // Turns false if any of the kGuardBytes after the frame changed.
    bool guardIntact = true;
};

constexpr int kGuardBytes = 64;

// Allocates frameBytes plus 64 guard bytes (2,073,664 for a grey frame) and lets copyFrame write.
// It then checks the guard and trims the vector to the frame, so callers compare frame bytes only.
Copied copyOut(SimulateCamera &camera, qsizetype frameBytes)
{
    Copied out;
    out.bytes.assign(size_t(frameBytes + kGuardBytes), kUntouched);
    out.returned = camera.copyFrame(out.bytes.data());
    for (qsizetype i = frameBytes; i < frameBytes + kGuardBytes; ++i)
        out.guardIntact = out.guardIntact && out.bytes[size_t(i)] == kUntouched;
    out.bytes.resize(size_t(frameBytes));
    return out;
}

class SimulatedCamera : public WorkDirTest
{
protected:
    // Writes template<index>.bmp into cammer<folder> under root(), creating the folder; a failed
    // mkpath or save records a fatal failure and returns.
    void saveTemplate(int folder, int index, const QImage &image)
    {
        const QString dirName = QStringLiteral("cammer%1").arg(folder);
        ASSERT_TRUE(QDir(root()).mkpath(dirName));
        ASSERT_TRUE(image.save(path(QStringLiteral("%1/template%2.bmp").arg(dirName).arg(index)),
                               "BMP"));
    }

    // Triggers one template load and returns the first byte of a grey-sized copy; it always copies
    // kPixels bytes, so it suits grey cameras only.
    uchar firstPixelAfterTrigger(SimulateCamera &camera)
    {
        camera.softTrigger();
        return copyOut(camera, kPixels).bytes.front();
    }
};

}  // namespace

TEST(SimulateCameraDriver, EnumeratesTwoEmptyRecords)
{
    SimulateCamera prototype;
    const QList<CameraInfo> devices = prototype.enumerate();
    ASSERT_EQ(devices.size(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(devices.at(i).index, i);
        // Number stays -1 on both records; only index tells them apart.
        EXPECT_EQ(devices.at(i).number, -1);
        EXPECT_EQ(devices.at(i).iid, QStringLiteral("simulatecamera_IID"));
        EXPECT_TRUE(devices.at(i).serialText().isEmpty());
        EXPECT_TRUE(devices.at(i).extraText().isEmpty());
        EXPECT_TRUE(devices.at(i).name.isEmpty());
    }
}

// A prototype that was never opened already reports 1920 x 1080, is connected, cannot reconnect
// and starts grabbing.
TEST(SimulateCameraDriver, PrototypeReportsFullHdAndFixedAnswers)
{
    SimulateCamera prototype;
    int width = 0;
    int height = 0;
    prototype.frameSize(&width, &height);
    EXPECT_EQ(width, kWidth);
    EXPECT_EQ(height, kHeight);
    EXPECT_EQ(prototype.iid(), QStringLiteral("simulatecamera_IID"));
    EXPECT_EQ(prototype.cameraType(), CameraTypeSimulated);
    EXPECT_TRUE(prototype.isConnected());
    EXPECT_FALSE(prototype.reconnect());
    EXPECT_TRUE(prototype.startGrab());
    EXPECT_TRUE(prototype.autoAdjust(false).isEmpty());
    EXPECT_TRUE(prototype.serial().isEmpty());
}

TEST(SimulateCameraDriver, FrameDeltaIsTrueAndLeavesTheCountAlone)
{
    SimulateCamera camera;
    int frames = 7;
    EXPECT_TRUE(camera.frameDelta(&frames));
    EXPECT_EQ(frames, 7);
}

TEST(SimulateCameraDriver, ColourFrameIsFourTimesGreyFrame)
{
    auto grey = openSimulated(0, false);
    auto colour = openSimulated(0, true);
    EXPECT_EQ(grey->frameBytes(), qsizetype(kPixels));
    EXPECT_EQ(colour->frameBytes(), 4 * grey->frameBytes());
}

// Before openCamera there is no frame buffer: copyFrame returns false and leaves all 16 bytes as
// they were.
TEST(SimulateCameraDriver, NothingIsCopiedBeforeOpening)
{
    SimulateCamera camera;
    std::vector<uchar> dst(16, kUntouched);
    EXPECT_FALSE(camera.copyFrame(dst.data()));
    EXPECT_EQ(dst, std::vector<uchar>(16, kUntouched));
    camera.softTrigger();  // no buffer yet: nothing to write into, no crash
}

TEST_F(SimulatedCamera, FolderFollowsTheCameraIndex)
{
    // Slot 0 reads cammer15 and slot 1 reads cammer25, each starting at template0.
    EXPECT_EQ(openSimulated(0)->nextTemplatePath(), QStringLiteral("cammer15/template0.bmp"));
    EXPECT_EQ(openSimulated(1)->nextTemplatePath(), QStringLiteral("cammer25/template0.bmp"));
}

// Each trigger loads the next of template0 and template1 and wraps, giving 10, 20, 10. Slot 1
// reads only its own folder, so its first trigger gives 30.
TEST_F(SimulatedCamera, AlternatesItsTwoTemplates)
{
    saveTemplate(15, 0, greyImage(10));
    saveTemplate(15, 1, greyImage(20));
    saveTemplate(25, 0, greyImage(30));
    auto camera = openSimulated(0);
    auto second = openSimulated(1);

    EXPECT_EQ(firstPixelAfterTrigger(*camera), 10);
    EXPECT_EQ(firstPixelAfterTrigger(*camera), 20);
    EXPECT_EQ(firstPixelAfterTrigger(*camera), 10);
    EXPECT_EQ(firstPixelAfterTrigger(*second), 30);
}

TEST_F(SimulatedCamera, CopiesEveryCallButReportsNoNewFrame)
{
    saveTemplate(15, 0, greyImage(42));
    auto camera = openSimulated(0);
    camera->softTrigger();

    // copyFrame reports no new frame but still fills the buffer, and a second copy without a
    // trigger gives the same bytes.
    const Copied first = copyOut(*camera, kPixels);
    EXPECT_FALSE(first.returned);
    EXPECT_EQ(first.bytes, std::vector<uchar>(kPixels, 42));
    EXPECT_TRUE(first.guardIntact);
    const Copied again = copyOut(*camera, kPixels);
    EXPECT_EQ(again.bytes, std::vector<uchar>(kPixels, 42)) << "copied on every call";
}

TEST_F(SimulatedCamera, MissingFileKeepsTheLastFrameAndAdvances)
{
    saveTemplate(15, 0, greyImage(10));  // template1.bmp missing
    auto camera = openSimulated(0);
    // Capture starts before the triggers so the warning naming the missing file is caught.
    MessageCapture capture;

    EXPECT_EQ(firstPixelAfterTrigger(*camera), 10);
    EXPECT_EQ(firstPixelAfterTrigger(*camera), 10) << "missing template1 keeps the frame";
    EXPECT_TRUE(capture.contains(QStringLiteral("cammer15/template1.bmp")));
    // The failed load still advances the sequence, so the next trigger goes back to template0.
    EXPECT_EQ(camera->nextTemplatePath(), QStringLiteral("cammer15/template0.bmp"));
}

TEST_F(SimulatedCamera, WronglySizedFileIsRejected)
{
    saveTemplate(15, 0, greyImage(10));
    saveTemplate(15, 1, greyImage(99, 1280, 960));
    auto camera = openSimulated(0);
    MessageCapture capture;

    EXPECT_EQ(firstPixelAfterTrigger(*camera), 10);
    // Snapshot of the frame from template0, compared again after template1 is rejected.
    const Copied after = copyOut(*camera, kPixels);
    camera->softTrigger();  // template1: 1280 x 960
    EXPECT_EQ(copyOut(*camera, kPixels).bytes, after.bytes);
    // The rejection message names the wrong width.
    EXPECT_TRUE(capture.contains(QStringLiteral("1280")));
}

TEST_F(SimulatedCamera, OneBitFileBecomesBlackAndWhiteGrey)
{
    // 1-bit image with a black-and-white palette; row 0 is white at every even x, and every other
    // pixel is black.
    QImage mono(kWidth, kHeight, QImage::Format_Mono);
    mono.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    mono.fill(0);
    for (int x = 0; x < kWidth; x += 2)
        mono.setPixel(x, 0, 1);
    saveTemplate(15, 0, mono);
    auto camera = openSimulated(0);
    camera->softTrigger();

    const Copied out = copyOut(*camera, kPixels);
    EXPECT_TRUE(out.guardIntact);
    // Palette index 1 comes out as 255 and index 0 as 0; bytes[kWidth] starts row 1, so rows are
    // packed with no padding.
    EXPECT_EQ(out.bytes[0], 255);
    EXPECT_EQ(out.bytes[1], 0);
    EXPECT_EQ(out.bytes[kWidth], 0) << "second row";
}

TEST_F(SimulatedCamera, ColourFileBecomesGreyForAGreyCamera)
{
    // A colour template with equal channels becomes the same grey level, 77, at both the first and
    // the last pixel.
    QImage rgb(kWidth, kHeight, QImage::Format_RGB888);
    rgb.fill(qRgb(77, 77, 77));
    saveTemplate(15, 0, rgb);
    auto camera = openSimulated(0);
    camera->softTrigger();

    const Copied out = copyOut(*camera, kPixels);
    EXPECT_TRUE(out.guardIntact);
    EXPECT_EQ(out.bytes.front(), 77);
    EXPECT_EQ(out.bytes.back(), 77);
}

TEST_F(SimulatedCamera, GreyFileFillsAColourFrameWithoutOverrun)
{
    saveTemplate(15, 0, greyImage(60));
    auto camera = openSimulated(0, true);
    camera->softTrigger();

    // Colour frames are 8,294,400 bytes, four per pixel; the intact guard shows a grey template is
    // widened without writing past them.
    const Copied out = copyOut(*camera, 4 * qsizetype(kPixels));
    EXPECT_TRUE(out.guardIntact);
    // blue, green, red, 0
    EXPECT_EQ(out.bytes[0], 60);
    EXPECT_EQ(out.bytes[1], 60);
    EXPECT_EQ(out.bytes[2], 60);
    EXPECT_EQ(out.bytes[3], 0);
    // The last byte is the fourth byte of the last pixel, zero as at the first pixel.
    EXPECT_EQ(out.bytes[out.bytes.size() - 1], 0);
}

TEST_F(SimulatedCamera, ColourChannelsKeepTheFrameByteOrder)
{
    // Red 200, green 100, blue 50 come out reversed within each pixel: blue first, then green, red
    // and zero.
    QImage rgb(kWidth, kHeight, QImage::Format_RGB32);
    rgb.fill(qRgb(200, 100, 50));  // red, green, blue
    saveTemplate(15, 0, rgb);
    auto camera = openSimulated(0, true);
    camera->softTrigger();

    const Copied out = copyOut(*camera, 4 * qsizetype(kPixels));
    EXPECT_EQ(out.bytes[0], 50);   // blue
    EXPECT_EQ(out.bytes[1], 100);  // green
    EXPECT_EQ(out.bytes[2], 200);  // red
    EXPECT_EQ(out.bytes[3], 0);
}
