#pragma once

#include "coreconfig.h"
#include "emulatedfeatures.h"
#include "featureset.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

typedef struct _ArvDevice ArvDevice;
typedef struct _ArvBuffer ArvBuffer;

namespace camcore {

class FolderPlayer;

// Fills one emulated frame: dst holds `bytes` for a sensor of width x height
// in pixelFormat; frameNumber counts the camera's frames from 1.
using FrameSource = std::function<void(uint8_t *dst, size_t bytes, int width, int height,
                                       uint32_t pixelFormat, uint64_t frameNumber)>;

// An in-process camera: Aravis's fake camera, dressed as a camera of one
// maker (vendor and model name, serial, sensor size, colour or grey) with the
// extra standard features of EmulatedFeatures. It lives as long as the core;
// opening it only makes an Aravis camera on it, so its settings survive a
// close like a powered camera's.
//
// Its frames are Aravis's test pattern, the images of a frames folder
// (FolderPlayer), or what a test's FrameSource draws.
class EmulatedDevice
{
public:
    explicit EmulatedDevice(const EmulatedCameraSetup &setup);
    ~EmulatedDevice();
    EmulatedDevice(const EmulatedDevice &) = delete;
    EmulatedDevice &operator=(const EmulatedDevice &) = delete;

    bool isValid() const { return device != nullptr; }
    const EmulatedCameraSetup &setup() const { return cameraSetup; }
    DeviceIdentity identity() const;
    ArvDevice *arvDevice() const { return device; }
    EmulatedFeatures &features() { return extras; }

    // Ranges that replace the fake camera's own (tests; the frame-rate cap).
    void setRangeOverride(const std::string &feature, double min, double max);
    bool rangeOverride(const std::string &feature, double *min, double *max) const;

    // UserSetLoad: the factory settings back.
    void loadFactorySettings();

    // Tests: draw the frames instead of the folder or the test pattern.
    void setFrameSource(FrameSource source);
    // Set by the opened device before streaming: frames larger than the
    // buffers it queued are never drawn.
    void setBufferBytes(size_t bytes);
    // Told by the opened device once its stream thread has ended: the
    // folder's decoding thread is not kept for it.
    void streamStopped();
    uint64_t framesProduced() const { return produced.load(std::memory_order_relaxed); }
    // Tests: the camera takes this long to answer the writes that set a
    // stream up (a busy link's round trips), and sends frames meanwhile into
    // the buffers already queued, as Aravis's fake camera does before its
    // acquisition starts. The opened device waits it out at that point.
    void setStreamSetupLatency(int latencyMs) { setupLatencyMs.store(latencyMs, std::memory_order_relaxed); }
    void awaitStreamSetup() const;

    // Model name and vendor name an emulated camera of this maker reports.
    static std::string modelNameFor(Vendor vendor, bool colour);
    static std::string vendorNameFor(Vendor vendor);

private:
    static void fillFrame(ArvBuffer *buffer, void *self, uint32_t exposureUs, uint32_t gain,
                          uint32_t pixelFormat);
    void fill(ArvBuffer *buffer);
    void applyFactoryRegisters();
    void useCustomFill();

    const EmulatedCameraSetup cameraSetup;
    ArvDevice *device = nullptr;
    EmulatedFeatures extras;

    mutable std::mutex lock;  // guards ranges
    std::map<std::string, std::pair<double, double>> ranges;

    // The frame thread holds this while it draws a frame.
    std::mutex fillLock;  // guards everything below
    FrameSource source;
    std::unique_ptr<FolderPlayer> player;
    size_t bufferBytes = 0;
    bool sizeWarned = false;
    bool customFill = false;

    std::atomic<uint64_t> produced{0};
    std::atomic<int> setupLatencyMs{0};
};

}  // namespace camcore
