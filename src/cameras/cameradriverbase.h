#pragma once

#include "cameras/camerainterface.h"
#include "cameras/framebuffer.h"

#include <QSize>

#include <atomic>
#include <mutex>

// State every driver shares: the device record it was created from, its
// serial text, frame size, colour flag and frame buffer. Feature operations
// default to doing nothing, so a driver overrides only what its device has.
class CameraDriverBase : public CameraInterface
{
public:
    // Size reported until openCamera has read the device's real one.
    static constexpr int kDefaultWidth = 1920;
    static constexpr int kDefaultHeight = 1080;
    static constexpr int kColourBytesPerPixel = 4;

    bool isColor() const override { return colour; }
    void frameSize(int *width, int *height) const override;
    QString serial() const override { return serialText; }
    void setColor(bool colour) override;
    bool copyFrame(void *dst) override;
    bool copyFrameStamped(void *dst, qint64 *capturedUs) override;
    qint64 framePeriodUs() const override { return frames.framePeriodUs(); }
    bool frameDelta(int *frames) override;
    qint64 lastFrameDeliveredMs() const override { return frames.lastWriteMs(); }
    bool linkReportedLost() const override { return !isLinkUp(); }
    void stopAndClose() override
    {
        stopGrab();
        closeCamera();
    }

    QJsonObject autoAdjust(bool start) override { return QJsonObject(); }
    void setExposure(int value) override {}
    void setGain(int value) override {}
    void setSharpness(int value) override {}
    void setContrast(int value) override {}
    void setGamma(int value) override {}
    void setAutoWDR(bool on) override {}
    void whiteBalanceOnce() override {}
    void setAutoExposure(bool on) override {}
    void setDisplayWindow(QWidget *view) override {}
    void setMirror(bool horizontal, bool vertical) override {}
    void setFrameRate(int level) override {}
    void setMeasureConfig(QVariant params, int flag) override {}
    void queryMeasure(QVariant request, QVariant *result, int flag) override {}
    void setTrigger(bool external) override {}
    void softTrigger() override {}
    void loadDefaultsAndRead(SystemParam *params, int camera) override {}

    // Bytes of one frame for the current size and colour flag; what a caller
    // of copyFrame must have room for.
    qsizetype frameBytes() const;

protected:
    explicit CameraDriverBase(const CameraInfo &info = CameraInfo());

    const CameraInfo &deviceInfo() const { return info; }
    void setSerialText(const QString &text) { serialText = text; }
    // openCamera: the size the device reported.
    void setFrameDimensions(int width, int height);
    // openCamera: (re)allocates the frame buffer for size and colour.
    void allocateFrameBuffer();
    FrameBuffer &frameBuffer() { return frames; }
    const FrameBuffer &frameBuffer() const { return frames; }

    // What a library leaves in the staging area: grey, or packed 24-bit
    // colour in R, G, B order.
    enum class StagedFormat { Grey8, Rgb24 };
    // Writer thread: the frame buffer's area the library's next frame (of
    // the opened size) goes into, with room for stagedBytes; null before
    // openCamera.
    uchar *stagingArea(qsizetype stagedBytes) { return frames.stagingArea(stagedBytes); }
    // Writer thread: the staged frame becomes the newest; it is converted
    // into the slot's format (grey or 32-bit colour) only as it is taken, so
    // a frame nobody takes costs no conversion. False (nothing handed over)
    // for colour staged for a grey slot.
    bool handOverStaged(StagedFormat format);
    // Writer thread: when the next frame handed over began its exposure, at
    // the latest (FrameBuffer::stampNextFrame).
    void stampNextFrame(qint64 capturedUs) { frames.stampNextFrame(capturedUs); }
    // For drivers that supervise their link: written by the library's link
    // callback on its own thread, read by isConnected on the link thread.
    void setLinkUp(bool up) { linkUp.store(up, std::memory_order_relaxed); }
    bool isLinkUp() const { return linkUp.load(std::memory_order_relaxed); }
    // reconnect's last step: opens the device again and starts it; the link
    // counts as up only when both succeed.
    bool reopenAndStart();
    // Held by a reconnection while it searches for its device: each camera
    // reconnects in a thread of its own, and the makers' libraries keep the
    // devices a search found in one list of the whole process.
    static std::mutex &searchLock();

private:
    CameraInfo info;
    QString serialText;
    // Set by the camera's link thread when it (re)opens the camera, read by
    // any thread: one value, so no reader sees the width of one size with
    // the height of another.
    std::atomic<QSize> dimensions{QSize(kDefaultWidth, kDefaultHeight)};
    bool colour = false;
    FrameBuffer frames;
    std::atomic<bool> linkUp{true};
};
