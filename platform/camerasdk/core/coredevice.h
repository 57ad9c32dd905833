#pragma once

#include "corestatus.h"
#include "deviceidentity.h"
#include "featureset.h"
#include "pixelconvert.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

typedef struct _ArvCamera ArvCamera;
typedef struct _ArvStream ArvStream;
typedef struct _ArvBuffer ArvBuffer;
typedef struct _ArvDevice ArvDevice;

namespace camcore {

class ControlProbe;
class DeviceCore;
class EmulatedDevice;
class GenicamFeatures;
class StreamWatch;
struct StreamPulse;

struct StreamStats {
    uint64_t delivered = 0;  // frames handed to the frame handler
    uint64_t dropped = 0;    // incomplete, failed or arrived while the link was down
    // Aravis's own counts of the running stream (0 when none runs).
    uint64_t completed = 0;
    uint64_t failures = 0;
    uint64_t underruns = 0;
    // Buffers waiting for a frame, and filled ones not yet queued again.
    int queuedForFrames = 0;
    int awaitingRequeue = 0;
    // Buffers the running stream was given (0 when none runs).
    int buffers = 0;
    // Over the device's life: buffers Aravis finished without a callback of
    // their own, queued again at a later one; and streams the device made
    // anew because they fell silent while the camera answered.
    uint64_t finishedUntold = 0;
    uint64_t restarts = 0;
};

// One opened camera, owned by the vendor library handle that opened it;
// closing is destroying it. Features go to the device by their GenICam
// names; frames arrive on the stream's own thread and are handed to the
// frame handler there, one at a time; a lost link is reported once through
// the link handler, on whichever thread noticed it: Aravis's heartbeat, or
// for a network camera the probe of its control channel, which notices a
// dead camera well before the heartbeat does.
//
// Feature calls, startStream and stopStream come from one thread at a time
// (the vendor libraries' callers); after stopStream returns no frame handler
// runs.
//
// Every buffer a stream is given is queued again once finished, also one
// Aravis finished without telling. A free-running stream that falls silent
// for several frame periods (at least a second) while its camera answers is
// made anew on the device's own watch thread, and the frames go on to the
// same handler; when that brings no frame within a few seconds, or cannot be
// done, the link is reported lost with that cause, so the library above
// closes the camera and opens it again as after any loss.
class Device
{
public:
    using FrameHandler = std::function<void(const FrameView &)>;
    using LinkHandler = std::function<void(bool up)>;

    ~Device();
    Device(const Device &) = delete;
    Device &operator=(const Device &) = delete;

    const DeviceIdentity &identity() const { return ident; }
    bool isLinkUp() const { return linkUp.load(std::memory_order_acquire); }

    // Every feature call fails with Disconnected while the link is down.
    bool has(const std::string &name) const;
    Status getNumber(const std::string &name, NumericValue *value) const;
    Status setNumber(const std::string &name, double value);
    Status getBool(const std::string &name, bool *value) const;
    Status setBool(const std::string &name, bool value);
    Status getEnum(const std::string &name, int64_t *value, std::string *entry = nullptr) const;
    Status setEnumValue(const std::string &name, int64_t value);
    Status setEnumEntry(const std::string &name, const std::string &entry);
    Status enumEntries(const std::string &name, EnumEntries *entries) const;
    Status getString(const std::string &name, std::string *value) const;
    Status execute(const std::string &name);
    Status setFromString(const std::string &name, const std::string &value);

    // A numeric feature in the whole-number units the vendor libraries use
    // for sharpness, contrast and gamma: an Integer as it is, a Float in
    // hundredths (Gamma 1.0 reads 100). The range is rounded inwards.
    Status getWholeUnits(const std::string &name, int *value, int *min = nullptr, int *max = nullptr) const;
    Status setWholeUnits(const std::string &name, int value);

    // OffsetX, OffsetY, Width, Height. Setting moves the offsets to 0 first
    // so the new size fits; a camera without offsets reads them as 0.
    Status getRegion(int *x, int *y, int *width, int *height) const;
    Status setRegion(int x, int y, int width, int height);

    // The pixel formats the device offers, and whether one of them is colour.
    std::vector<uint32_t> pixelFormats() const;
    bool isColourSensor() const;

    void setFrameHandler(FrameHandler handler);
    void setLinkHandler(LinkHandler handler);
    Status startStream();
    void stopStream();
    bool isStreaming() const;
    StreamStats stats() const;

    // Tests: hands a frame to the frame handler as if the camera had sent
    // it (only while streaming and linked; false otherwise).
    bool pushFrame(const FrameView &frame);
    // The core: the link went down or came back; the handler hears of a change.
    void setLinkState(bool up);
    // What noticed the last loss of the link, as logged ("" while none).
    std::string linkLossCause() const;
    // Answers the probe of a network camera's control channel has had (0
    // for other cameras).
    uint64_t controlProbeAnswers() const;
    // Tests: a numeric feature set as the camera itself would change it,
    // past what the device notes of its own writes.
    Status changeOnCamera(const std::string &name, double value);
    // Tests: the stream finishes its next `count` buffers (every one from now
    // on, below 0) without a callback, as Aravis does with some: they wait in
    // its output queue.
    void finishUntold(int count);

private:
    friend class DeviceCore;
    Device(DeviceCore &core, DeviceIdentity identity, std::shared_ptr<EmulatedDevice> emulated);
    // Makes the Aravis camera; false with the reason logged.
    bool attach();

    const FeatureSet *featuresFor(const std::string &name) const;
    FeatureSet *featuresFor(const std::string &name);
    void applyRangeOverride(const std::string &name, NumericValue *value) const;
    bool formatAllowed(const std::string &name, int64_t value) const;
    Status writeNumber(const std::string &name, double value);

    static void onStreamEvent(void *self, int type, ArvBuffer *buffer);
    static void onControlLost(ArvDevice *device, void *self);
    // `why` is logged with the change.
    void changeLinkState(bool up, const std::string &why);
    void onBuffer(ArvBuffer *buffer);
    // Stream thread: queues `finished` again, and every buffer finished
    // before it that Aravis left in the output queue untold.
    void requeue(ArvStream *s, ArvBuffer *finished);
    // Tests: this finished buffer is to be left as if untold.
    bool leaveUntold();
    void deliver(const FrameView &frame);
    // Under streamControl: makes and starts the stream, or stops and drops it.
    Status openStream();
    void closeStream();
    // The watch's tick: a silent free-running stream is made anew.
    void watchStream();
    // Watch thread: a network camera's probe had an answer lately (a dead
    // camera is the probe's to report); a camera without a probe answers
    // the restart's own commands or fails them.
    bool answeredLately(int64_t nowUs);
    StreamPulse pulse() const;
    // The stream's pace is counted afresh: it was started, or a setting that
    // may change it was written.
    void restartPulse();
    // Whether the camera sends frames on its own or waits for triggers.
    void noteTriggerMode();
    // When the buffer's frame began its exposure, at the latest, on the
    // host's monotonic clock (see FrameView::capturedUs).
    int64_t exposureBeganUs(ArvBuffer *buffer) const;
    // The exposure the device runs with, and whether it follows the light,
    // read back after either was set.
    void noteExposure();
    // Stream thread: under automatic exposure, reads the exposure again now
    // and then, unless a feature call holds the device.
    void refreshAutoExposure();
    // After a feature was written: the automatic exposure or the trigger
    // switched on or off, the stream's pace may change.
    void settingWritten(const std::string &name);

    DeviceCore &core;
    const DeviceIdentity ident;
    ArvCamera *camera = nullptr;
    std::shared_ptr<EmulatedDevice> emulated;
    std::unique_ptr<GenicamFeatures> genicam;
    unsigned long controlLostHandler = 0;
    std::unique_ptr<ControlProbe> probe;

    // Starting, stopping and the watch's restart of the stream, one at a
    // time; taken before `control`.
    std::mutex streamControl;
    mutable std::mutex control;  // feature calls, stream start and stop
    ArvStream *stream = nullptr;
    // Read by the stream thread; a restart from the watch thread sets it
    // for the next stream.
    std::atomic<size_t> bufferBytes{0};

    mutable std::mutex dispatch;  // one frame handler call at a time; guards the handlers
    FrameHandler frameHandler;
    LinkHandler linkHandler;
    std::vector<uint8_t> packed;  // rows of padded frames, made contiguous

    // The stream the stream thread re-queues buffers on; cleared only after
    // that thread has ended.
    std::atomic<ArvStream *> liveStream{nullptr};
    std::atomic<bool> linkUp{true};
    std::atomic<bool> streaming{false};
    std::atomic<uint64_t> delivered{0};
    std::atomic<uint64_t> dropped{0};
    // Microseconds; -1 while not known.
    std::atomic<int64_t> exposureUs{-1};
    std::atomic<bool> autoExposure{false};
    int64_t exposureReadUs = 0;  // stream thread: when it last read the exposure
    std::string lossCause;       // under dispatch

    // The stream's pulse (StreamPulse), in microseconds of steadyUs().
    std::atomic<int64_t> paceSinceUs{0};
    std::atomic<int64_t> lastFrameUs{0};
    std::atomic<int64_t> framePeriodUs{0};
    std::atomic<bool> freeRunning{true};
    std::atomic<bool> handingOver{false};
    std::atomic<bool> restartedByWatch{false};
    std::atomic<int> streamBuffers{0};
    std::atomic<uint64_t> untold{0};
    std::atomic<uint64_t> restarts{0};
    std::atomic<bool> untoldLogged{false};
    std::atomic<int> untoldToCome{0};  // tests
    uint64_t probeAnswersSeen = 0;     // watch thread
    int64_t probeAnswerSeenUs = 0;     // watch thread
    std::unique_ptr<StreamWatch> watch;
};

}  // namespace camcore
