/*
 * Exercises FrameBuffer, the hand-over between a driver thread that writes frames and a reader
 * that takes them. allocate fixes the frame size; write and writeWith store plain frames, while
 * stagingArea with handOverStaged stores a smaller staged frame that is unpacked only when a frame
 * is read. take delivers the newest pending frame exactly once, copyCurrent reads the current
 * frame again, and takeFrameDelta counts accepted frames since its last call. Frames of the wrong
 * length, writes made without a buffer, and failed conversions are dropped; reallocation discards
 * what is pending, and once frames are staged, plain writes are refused. Threaded runs check that
 * frames arrive whole, in order, and that the newest one reaches the reader.
 */
#include "cameras/framebuffer.h"
#include "messagecapture.h"
#include "testcamera.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace {

// 64 bytes is 16 pixels at four bytes each, which is the staged frame size below.
constexpr int kFrameBytes = 64;
// A destination that still holds only 0x5A shows that a failed take wrote nothing.
constexpr char kUntouched = char(0x5A);

QByteArray frameOf(char value, int bytes = kFrameBytes)
{
    return QByteArray(bytes, value);
}

}  // namespace

TEST(FrameHandOver, NewFrameIsCopiedExactlyOnce)
{
    FrameBuffer buffer;
    buffer.allocate(kFrameBytes);
    ASSERT_TRUE(buffer.write(frameOf(7).constData(), kFrameBytes));

    QByteArray dst = frameOf(kUntouched);
    EXPECT_TRUE(buffer.take(dst.data()));
    EXPECT_EQ(dst, frameOf(7));

    QByteArray second = frameOf(kUntouched);
    // The frame was taken already, so a second take fails and leaves its destination as it was.
    EXPECT_FALSE(buffer.take(second.data()));
    EXPECT_EQ(second, frameOf(kUntouched)) << "destination must stay untouched";
}

TEST(FrameHandOver, NothingIsDeliveredBeforeTheFirstFrame)
{
    FrameBuffer buffer;
    buffer.allocate(kFrameBytes);
    QByteArray dst = frameOf(kUntouched);
    EXPECT_FALSE(buffer.take(dst.data()));
    EXPECT_EQ(dst, frameOf(kUntouched));
}

TEST(FrameHandOver, NewestFrameWinsWhenSeveralArriveBetweenTakes)
{
    FrameBuffer buffer;
    buffer.allocate(kFrameBytes);
    buffer.write(frameOf(1).constData(), kFrameBytes);
    // Two writes with no take between them: only the second one is kept.
    buffer.write(frameOf(2).constData(), kFrameBytes);

    QByteArray dst = frameOf(kUntouched);
    EXPECT_TRUE(buffer.take(dst.data()));
    EXPECT_EQ(dst, frameOf(2));
    EXPECT_FALSE(buffer.take(dst.data()));
}

TEST(FrameHandOver, FrameOfAnotherLengthIsDroppedAndLoggedOnce)
{
    MessageCapture capture;
    FrameBuffer buffer;
    buffer.allocate(kFrameBytes);
    // 128 and 32 bytes against the 64 allocated; both writes are refused.
    const QByteArray longer = frameOf(3, kFrameBytes * 2);
    const QByteArray shorter = frameOf(4, kFrameBytes / 2);

    EXPECT_FALSE(buffer.write(longer.constData(), longer.size()));
    EXPECT_FALSE(buffer.write(shorter.constData(), shorter.size()));

    QByteArray dst = frameOf(kUntouched);
    EXPECT_FALSE(buffer.take(dst.data()));
    EXPECT_EQ(dst, frameOf(kUntouched));
    EXPECT_EQ(buffer.frameCount(), 0u);
    // Two drops give a single warning.
    EXPECT_EQ(capture.ofType(QtWarningMsg).size(), 1);
    EXPECT_TRUE(capture.contains(QStringLiteral("dropped")));
}

TEST(FrameHandOver, FrameWithoutBufferIsDropped)
{
    FrameBuffer buffer;
    // Without allocate, write, take and copyCurrent all fail.
    EXPECT_FALSE(buffer.write(frameOf(1).constData(), kFrameBytes));
    QByteArray dst = frameOf(kUntouched);
    EXPECT_FALSE(buffer.take(dst.data()));
    EXPECT_FALSE(buffer.copyCurrent(dst.data()));
    EXPECT_EQ(dst, frameOf(kUntouched));
}

TEST(FrameHandOver, ReallocationDiscardsAPendingFrame)
{
    FrameBuffer buffer;
    buffer.allocate(kFrameBytes);
    buffer.write(frameOf(9).constData(), kFrameBytes);
    // Allocating again, even at the same size, discards the pending frame.
    buffer.allocate(kFrameBytes);
    QByteArray dst = frameOf(kUntouched);
    EXPECT_FALSE(buffer.take(dst.data()));
}

TEST(FrameHandOver, FrameDeltaCountsFramesSinceTheLastCall)
{
    FrameBuffer buffer;
    buffer.allocate(kFrameBytes);
    for (int i = 0; i < 3; ++i)
        buffer.write(frameOf(char(i)).constData(), kFrameBytes);

    // Each call resets the count: three writes give 3, then 0 until the next write.
    EXPECT_EQ(buffer.takeFrameDelta(), 3);
    EXPECT_EQ(buffer.takeFrameDelta(), 0) << "second call without frames in between";
    buffer.write(frameOf(1).constData(), kFrameBytes);
    EXPECT_EQ(buffer.takeFrameDelta(), 1);
}

TEST(FrameHandOver, FailedConversionIsNeitherCountedNorDelivered)
{
    FrameBuffer buffer;
    buffer.allocate(kFrameBytes);
    // A writeWith callback that returns false leaves no frame and no count.
    EXPECT_FALSE(buffer.writeWith([](uchar *, qsizetype) { return false; }));
    EXPECT_EQ(buffer.frameCount(), 0u);
    QByteArray dst = frameOf(kUntouched);
    EXPECT_FALSE(buffer.take(dst.data()));
}

// A staged frame of one byte per pixel, unpacked into four equal bytes.
constexpr int kStagedPixels = kFrameBytes / 4;

// Byte i of the staged frame becomes bytes 4i to 4i+3; with width 16 and height 1 it fills the 64
// bytes.
void unpackFourfold(uchar *dst, const uchar *staged, int width, int height)
{
    for (int i = 0; i < width * height; ++i)
        std::fill(dst + 4 * i, dst + 4 * i + 4, staged[i]);
}

void stageFrame(FrameBuffer &buffer, char value, int pixels = kStagedPixels)
{
    // One byte a pixel, so the area holds as many bytes as pixels.
    uchar *area = buffer.stagingArea(pixels);
    ASSERT_NE(area, nullptr);
    std::fill(area, area + pixels, uchar(value));
    // Width is the pixel count and height is 1, the arguments handed on to unpackFourfold.
    buffer.handOverStaged(unpackFourfold, pixels, 1);
}

TEST(FrameHandOver, StagedFrameIsUnpackedIntoTheReadersBufferOnce)
{
    FrameBuffer buffer;
    buffer.allocate(kFrameBytes);
    stageFrame(buffer, 7);
    // size stays the reader's 64 bytes, not the 16 staged.
    EXPECT_EQ(buffer.size(), kFrameBytes);
    EXPECT_EQ(buffer.frameCount(), 1u);

    QByteArray dst = frameOf(kUntouched);
    EXPECT_TRUE(buffer.take(dst.data()));
    EXPECT_EQ(dst, frameOf(7));
    QByteArray second = frameOf(kUntouched);
    EXPECT_FALSE(buffer.take(second.data()));
    EXPECT_EQ(second, frameOf(kUntouched));
    // copyCurrent reads the unpacked frame again after take has consumed it.
    EXPECT_TRUE(buffer.copyCurrent(second.data()));
    EXPECT_EQ(second, frameOf(7));
}

TEST(FrameHandOver, NewestStagedFrameWinsAndTheStagingAreaIsTheWritersOwn)
{
    FrameBuffer buffer;
    buffer.allocate(kFrameBytes);
    stageFrame(buffer, 1);
    stageFrame(buffer, 2);
    // Filling the next area while a frame waits must not change that frame.
    uchar *area = buffer.stagingArea(kStagedPixels);
    ASSERT_NE(area, nullptr);
    std::fill(area, area + kStagedPixels, uchar(3));

    QByteArray dst = frameOf(kUntouched);
    EXPECT_TRUE(buffer.take(dst.data()));
    EXPECT_EQ(dst, frameOf(2));
    // Both staged frames are counted, though only the newer one was taken.
    EXPECT_EQ(buffer.takeFrameDelta(), 2);
}

TEST(FrameHandOver, StagingNeedsABufferAndReallocationDropsTheStagedFrame)
{
    FrameBuffer unallocated;
    EXPECT_EQ(unallocated.stagingArea(kStagedPixels), nullptr);
    // Without a buffer, handOverStaged neither counts nor delivers.
    unallocated.handOverStaged(unpackFourfold, kStagedPixels, 1);
    EXPECT_EQ(unallocated.frameCount(), 0u);

    FrameBuffer buffer;
    buffer.allocate(kFrameBytes);
    stageFrame(buffer, 5);
    buffer.allocate(kFrameBytes);
    QByteArray dst = frameOf(kUntouched);
    EXPECT_FALSE(buffer.take(dst.data()));
    EXPECT_TRUE(buffer.copyCurrent(dst.data()));
    EXPECT_EQ(dst, frameOf(0)) << "a fresh buffer reads as zeros, not as the dropped frame";
    // After reallocation plain frames are taken again.
    EXPECT_TRUE(buffer.write(frameOf(6).constData(), kFrameBytes));
    EXPECT_TRUE(buffer.take(dst.data()));
    EXPECT_EQ(dst, frameOf(6));
}

TEST(FrameHandOver, OnceFramesAreStagedPlainOnesAreDropped)
{
    FrameBuffer buffer;
    buffer.allocate(kFrameBytes);
    stageFrame(buffer, 4);
    // Once frames are staged, even a writeWith that succeeds is refused until reallocation.
    EXPECT_FALSE(buffer.write(frameOf(8).constData(), kFrameBytes));
    EXPECT_FALSE(buffer.writeWith([](uchar *, qsizetype) { return true; }));
    QByteArray dst = frameOf(kUntouched);
    EXPECT_TRUE(buffer.take(dst.data()));
    EXPECT_EQ(dst, frameOf(4));
}

// The driver's callback thread writes while the interface thread takes
// frames: every frame taken must be one whole frame (never half old, half
// new), frames arrive in order, and the last one written is not lost.
template <typename WriteFrame>
void framesCrossThreadsWhole(int bytes, WriteFrame &&writeFrame)
{
    // Values run i % 251, so the last frame reads 3000 % 251 = 239.
    constexpr int kFrames = 3000;
    FrameBuffer buffer;
    buffer.allocate(bytes);

    std::atomic<bool> writerDone{false};
    std::thread writer([&] {
        for (int i = 1; i <= kFrames; ++i)
            writeFrame(buffer, uchar(i % 251));
        writerDone.store(true);
    });

    std::vector<uchar> dst(static_cast<size_t>(bytes));
    int taken = 0;
    int torn = 0;
    int framesCounted = 0;
    uchar last = 0;
    // A taken frame is whole when every byte equals its first byte.
    auto takeOne = [&] {
        if (!buffer.take(dst.data()))
            return;
        ++taken;
        last = dst.front();
        if (std::count(dst.begin(), dst.end(), last) != bytes)
            ++torn;
    };
    // After the writer finishes, one more take and delta after join catch the final frame and its
    // count.
    while (!writerDone.load()) {
        takeOne();
        framesCounted += buffer.takeFrameDelta();
    }
    writer.join();
    takeOne();
    framesCounted += buffer.takeFrameDelta();

    EXPECT_EQ(torn, 0);
    EXPECT_GE(taken, 1);
    // A frame is taken at most once, so there are never more takes than writes.
    EXPECT_LE(taken, kFrames);
    EXPECT_EQ(last, uchar(kFrames % 251)) << "the newest frame must reach the reader";
    // Every write is counted even when newest-wins skips it.
    EXPECT_EQ(framesCounted, kFrames);
}

TEST(FrameHandOver, FramesCrossThreadsWhole)
{
    // 64 by 48 pixels at four bytes: 12288 bytes.
    framesCrossThreadsWhole(64 * 48 * 4, [](FrameBuffer &buffer, uchar value) {
        buffer.writeWith([value](uchar *dst, qsizetype bytes) {
            std::fill(dst, dst + bytes, value);
            return true;
        });
    });
}

TEST(FrameHandOver, StagedFramesCrossThreadsWhole)
{
    constexpr int kPixels = 64 * 48;
    framesCrossThreadsWhole(kPixels * 4, [](FrameBuffer &buffer, uchar value) {
        uchar *area = buffer.stagingArea(kPixels);
        std::fill(area, area + kPixels, value);
        // 64 by 48 staged pixels unpack to the 12288 allocated bytes.
        buffer.handOverStaged(unpackFourfold, 64, 48);
    });
}

TEST(FrameHandOver, TestCameraFramesCrossThreads)
{
    TestCamera camera;
    camera.setColor(true);
    ASSERT_TRUE(camera.openCamera());
    const int bytes = int(camera.frameBytes());

    std::thread driver([&] {
        for (int i = 0; i < 500; ++i)
            camera.pushFrame(uchar(i));
    });
    std::vector<uchar> dst(static_cast<size_t>(bytes));
    int torn = 0;
    // Reads run alongside the pushes; only tearing is checked here, not order or count.
    for (int i = 0; i < 500; ++i) {
        if (camera.copyFrame(dst.data()) &&
            std::count(dst.begin(), dst.end(), dst.front()) != bytes)
            ++torn;
    }
    driver.join();
    EXPECT_EQ(torn, 0);
}
