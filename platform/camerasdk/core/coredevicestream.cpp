// The device's stream: its buffers, the frames handed on with the moment
// their exposure began, and the watch that makes a silent stream anew.
#include "coredevice.h"

#include "controlprobe.h"
#include "emulateddevice.h"
#include "streamwatch.h"
#include "threadpriority.h"

#include <QDebug>
#include <QString>

#include <arv.h>

#include <chrono>
#include <cmath>
#include <cstring>

namespace camcore {

namespace {

// Frames the stream may hold at once: enough that a slow frame handler does
// not make a network camera's frames wait for a free buffer.
constexpr int kStreamBuffers = 6;
const std::string kExposureTime = "ExposureTime";
const std::string kExposureAuto = "ExposureAuto";
const std::string kExposureAutoOff = "Off";
const std::string kTriggerMode = "TriggerMode";
const std::string kTriggerModeOn = "On";
// Under automatic exposure the frame moments follow the exposure read this
// long ago at most: a read is one control round trip, too dear for every
// frame.
constexpr int64_t kAutoExposureReadUs = 200000;
// How a frame's moment is told from when it reached the host (see
// exposureBeganUs). A frame whose first packet is older than the longest
// age, or has no host stamp, is taken as that much older than its arrival;
// an exposure the device does not tell counts as the longest one.
constexpr int64_t kLongestArrivalAgeUs = 1000000;
constexpr int64_t kUnknownArrivalAgeUs = 100000;
constexpr int64_t kUnknownExposureUs = 100000;
// Between the end of the exposure and the frame's first packet on the host
// (read-out start, the network, the stream thread's turn).
constexpr int64_t kReadoutMarginUs = 5000;
// A network camera's probe asks every 125 ms: four of its periods without
// an answer, and the camera may be dying rather than its stream.
constexpr int64_t kProbeAnswerFreshUs = 500000;
constexpr double kUsPerSecond = 1e6;
constexpr int64_t kUsPerMs = 1000;

int64_t steadyUs()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

QString seconds(int64_t us)
{
    return QString::number(double(us) / kUsPerSecond, 'f', 2) + QStringLiteral(" s");
}

}  // namespace

Status Device::startStream()
{
    if (!isLinkUp())
        return Status::Disconnected;
    std::lock_guard<std::mutex> starting(streamControl);
    noteExposure();
    noteTriggerMode();
    restartedByWatch.store(false, std::memory_order_relaxed);
    return openStream();
}

void Device::stopStream()
{
    std::lock_guard<std::mutex> stopping(streamControl);
    closeStream();
}

Status Device::openStream()
{
    std::lock_guard<std::mutex> guard(control);
    if (stream)
        return Status::Ok;

    GError *error = nullptr;
    const guint payload = arv_camera_get_payload(camera, &error);
    if (error || payload == 0) {
        qWarning().noquote() << "camera" << QString::fromStdString(ident.serial)
                             << "reports no frame size:" << (error ? error->message : "");
        g_clear_error(&error);
        return Status::Failed;
    }
    std::vector<ArvBuffer *> buffers;
    for (int i = 0; i < kStreamBuffers; ++i)
        buffers.push_back(arv_buffer_new_allocate(payload));
    bufferBytes.store(payload, std::memory_order_relaxed);
    if (emulated)
        emulated->setBufferBytes(payload);
    ArvStream *created = arv_camera_create_stream(
        camera, reinterpret_cast<ArvStreamCallback>(&Device::onStreamEvent), this, &error);
    if (!created) {
        qWarning().noquote() << "camera" << QString::fromStdString(ident.serial)
                             << "gives no stream:" << (error ? error->message : "");
        g_clear_error(&error);
        for (ArvBuffer *buffer : buffers)
            g_object_unref(buffer);
        return Status::Failed;
    }
    // Live before its first buffer is queued: a camera may send before its
    // acquisition starts (one still streaming from an earlier owner, the
    // fake camera), and a buffer finished before the stream thread could
    // queue it again would be lost to the stream for good.
    liveStream.store(created, std::memory_order_release);
    restartPulse();
    for (ArvBuffer *buffer : buffers)
        arv_stream_push_buffer(created, buffer);
    streamBuffers.store(kStreamBuffers, std::memory_order_relaxed);
    if (emulated)
        emulated->awaitStreamSetup();

    arv_camera_set_acquisition_mode(camera, ARV_ACQUISITION_MODE_CONTINUOUS, nullptr);
    stream = created;
    streaming.store(true, std::memory_order_release);
    arv_camera_start_acquisition(camera, &error);
    if (error) {
        qWarning().noquote() << "camera" << QString::fromStdString(ident.serial)
                             << "does not start:" << error->message;
        g_clear_error(&error);
        streaming.store(false, std::memory_order_release);
        stream = nullptr;
        g_object_unref(created);
        liveStream.store(nullptr, std::memory_order_release);
        streamBuffers.store(0, std::memory_order_relaxed);
        return Status::Failed;
    }
    return Status::Ok;
}

void Device::closeStream()
{
    ArvStream *stopping = nullptr;
    {
        std::lock_guard<std::mutex> guard(control);
        if (!stream)
            return;
        streaming.store(false, std::memory_order_release);
        // A lost camera would only make the stop command time out.
        if (isLinkUp())
            arv_camera_stop_acquisition(camera, nullptr);
        stopping = stream;
        stream = nullptr;
    }
    // Joins the stream thread: once this returns no frame handler runs. The
    // buffers go with the stream, wherever Aravis held them.
    g_object_unref(stopping);
    liveStream.store(nullptr, std::memory_order_release);
    streamBuffers.store(0, std::memory_order_relaxed);
    if (emulated)
        emulated->streamStopped();
}

void Device::watchStream()
{
    const int64_t nowUs = steadyUs();
    if (!answeredLately(nowUs) || !isLinkUp() || !isStreaming())
        return;
    // A driver starting or stopping the stream knows what it does: the next
    // tick looks again.
    std::unique_lock<std::mutex> starting(streamControl, std::try_to_lock);
    if (!starting.owns_lock() || !isStreaming())
        return;
    const StreamPulse now = pulse();
    const StreamAction action = judgeStream(now, nowUs);
    if (action == StreamAction::None)
        return;
    const StreamStats before = stats();
    const QString period = now.framePeriodUs > 0 ? QStringLiteral("frame period %1 ms").arg(now.framePeriodUs / kUsPerMs)
                                                 : QStringLiteral("frame period not known yet");
    const QString silence = QStringLiteral("stream: no frame for %1 (%2) though the camera answers;")
                                .arg(seconds(nowUs - (now.lastFrameUs ? now.lastFrameUs : now.sinceUs)), period);
    const QString counts = QStringLiteral("%1 frames completed, %2 failures, %3 underruns, %4 of %5 buffers waiting "
                                          "for a frame, %6 finished and not queued again")
                               .arg(before.completed)
                               .arg(before.failures)
                               .arg(before.underruns)
                               .arg(before.queuedForFrames)
                               .arg(before.buffers)
                               .arg(before.awaitingRequeue);
    const QString serial = QString::fromStdString(ident.serial);
    std::string cause;
    closeStream();
    if (action == StreamAction::Restart) {
        qWarning().noquote() << "camera" << serial << silence << "made anew (" + counts + ")";
        restarts.fetch_add(1, std::memory_order_relaxed);
        restartedByWatch.store(true, std::memory_order_relaxed);
        if (openStream() == Status::Ok)
            return;
        restartedByWatch.store(false, std::memory_order_relaxed);
        qWarning().noquote() << "camera" << serial << "stream: cannot be made anew";
        cause = "its stream stopped delivering and could not be made anew";
    } else {
        qWarning().noquote() << "camera" << serial << silence << "not even after it was made anew (" + counts + ")";
        cause = "its stream delivers no frames, not even after it was made anew, though the camera answers";
    }
    starting.unlock();
    // The library above closes the camera and opens it again, as after any
    // loss, and the operator is told.
    changeLinkState(false, cause);
}

bool Device::answeredLately(int64_t nowUs)
{
    if (!probe)
        return true;
    const uint64_t answers = probe->answers();
    if (answers != probeAnswersSeen) {
        probeAnswersSeen = answers;
        probeAnswerSeenUs = nowUs;
    }
    return nowUs - probeAnswerSeenUs <= kProbeAnswerFreshUs;
}

StreamPulse Device::pulse() const
{
    StreamPulse p;
    p.sinceUs = paceSinceUs.load(std::memory_order_relaxed);
    p.lastFrameUs = lastFrameUs.load(std::memory_order_relaxed);
    p.framePeriodUs = framePeriodUs.load(std::memory_order_relaxed);
    p.freeRunning = freeRunning.load(std::memory_order_relaxed);
    p.handingOver = handingOver.load(std::memory_order_relaxed);
    p.restarted = restartedByWatch.load(std::memory_order_relaxed);
    return p;
}

void Device::restartPulse()
{
    paceSinceUs.store(steadyUs(), std::memory_order_relaxed);
    lastFrameUs.store(0, std::memory_order_relaxed);
}

void Device::noteTriggerMode()
{
    std::string mode;
    // A camera without a trigger runs free.
    const bool triggered = has(kTriggerMode) && getEnum(kTriggerMode, nullptr, &mode) == Status::Ok
                           && mode == kTriggerModeOn;
    freeRunning.store(!triggered, std::memory_order_relaxed);
}

void Device::noteExposure()
{
    std::string mode;
    // A camera that does not tell keeps its exposure where it was set.
    const bool following = has(kExposureAuto) && getEnum(kExposureAuto, nullptr, &mode) == Status::Ok
                           && !mode.empty() && mode != kExposureAutoOff;
    autoExposure.store(following, std::memory_order_relaxed);
    NumericValue current;
    const bool known = getNumber(kExposureTime, &current) == Status::Ok && current.value >= 0;
    exposureUs.store(known ? int64_t(std::ceil(current.value)) : -1, std::memory_order_relaxed);
}

void Device::settingWritten(const std::string &name)
{
    // Switched off, the exposure stays where the automatic left it.
    if (name == kExposureAuto)
        noteExposure();
    if (name == kTriggerMode)
        noteTriggerMode();
    // A new exposure, frame rate or trigger may change the pace: the watch
    // counts it afresh rather than take slower frames for a stall.
    restartPulse();
}

void Device::refreshAutoExposure()
{
    if (!autoExposure.load(std::memory_order_relaxed))
        return;
    const int64_t nowUs = steadyUs();
    if (nowUs - exposureReadUs < kAutoExposureReadUs)
        return;
    // A parameter write holds the device: the next frame reads it instead,
    // and meanwhile the frames go by the exposure read last.
    std::unique_lock<std::mutex> guard(control, std::try_to_lock);
    if (!guard.owns_lock() || !isLinkUp())
        return;
    exposureReadUs = nowUs;
    NumericValue current;
    if (featuresFor(kExposureTime)->getNumber(kExposureTime, &current) == Status::Ok && current.value >= 0)
        exposureUs.store(int64_t(std::ceil(current.value)), std::memory_order_relaxed);
}

// Aravis stamps a buffer with the host's wall clock when the frame's first
// packet arrives, which a camera sends once the exposure has ended: the
// exposure began no later than that moment less the exposure time and the
// read-out. The age of the stamp moves it onto the monotonic clock, so a
// change of the wall clock meanwhile cannot make an old frame look new
// (an age that makes no sense counts as a long one).
int64_t Device::exposureBeganUs(ArvBuffer *buffer) const
{
    const int64_t nowUs = steadyUs();
    int64_t ageUs = kUnknownArrivalAgeUs;
    const guint64 systemNs = arv_buffer_get_system_timestamp(buffer);
    if (systemNs > 0) {
        const int64_t age = int64_t(g_get_real_time()) - int64_t(systemNs / 1000);
        if (age >= 0 && age <= kLongestArrivalAgeUs)
            ageUs = age;
    }
    const int64_t exposure = exposureUs.load(std::memory_order_relaxed);
    return nowUs - ageUs - (exposure >= 0 ? exposure : kUnknownExposureUs) - kReadoutMarginUs;
}

bool Device::isStreaming() const
{
    return streaming.load(std::memory_order_acquire);
}

StreamStats Device::stats() const
{
    StreamStats stats;
    stats.delivered = delivered.load(std::memory_order_relaxed);
    stats.dropped = dropped.load(std::memory_order_relaxed);
    stats.finishedUntold = untold.load(std::memory_order_relaxed);
    stats.restarts = restarts.load(std::memory_order_relaxed);
    std::lock_guard<std::mutex> guard(control);
    if (stream) {
        guint64 completed = 0, failures = 0, underruns = 0;
        arv_stream_get_statistics(stream, &completed, &failures, &underruns);
        stats.completed = completed;
        stats.failures = failures;
        stats.underruns = underruns;
        gint input = 0, output = 0;
        arv_stream_get_n_buffers(stream, &input, &output);
        stats.queuedForFrames = input;
        stats.awaitingRequeue = output;
        stats.buffers = streamBuffers.load(std::memory_order_relaxed);
    }
    return stats;
}

bool Device::pushFrame(const FrameView &frame)
{
    if (!isStreaming() || !isLinkUp())
        return false;
    // A pushed frame is taken as it is pushed, unless the test says when.
    FrameView pushed = frame;
    if (pushed.capturedUs == 0)
        pushed.capturedUs = steadyUs();
    deliver(pushed);
    return true;
}

void Device::finishUntold(int count)
{
    untoldToCome.store(count, std::memory_order_relaxed);
}

bool Device::leaveUntold()
{
    int left = untoldToCome.load(std::memory_order_relaxed);
    while (left != 0) {
        if (left < 0 || untoldToCome.compare_exchange_weak(left, left - 1, std::memory_order_relaxed))
            return true;
    }
    return false;
}

void Device::onStreamEvent(void *self, int type, ArvBuffer *buffer)
{
    // A check waits for a frame begun after its trigger: the thread that
    // receives and hands on every frame runs at the checks' priority.
    if (type == ARV_STREAM_CALLBACK_TYPE_INIT)
        raiseCameraThread();
    else if (type == ARV_STREAM_CALLBACK_TYPE_BUFFER_DONE && buffer)
        static_cast<Device *>(self)->onBuffer(buffer);
}

void Device::onBuffer(ArvBuffer *buffer)
{
    if (leaveUntold())
        return;
    handingOver.store(true, std::memory_order_relaxed);
    FrameView frame;
    const bool whole = arv_buffer_get_status(buffer) == ARV_BUFFER_STATUS_SUCCESS
                       && arv_buffer_get_payload_type(buffer) == ARV_BUFFER_PAYLOAD_TYPE_IMAGE;
    if (whole) {
        size_t reported = 0;
        frame.data = static_cast<const uint8_t *>(arv_buffer_get_image_data(buffer, &reported));
        frame.width = arv_buffer_get_image_width(buffer);
        frame.height = arv_buffer_get_image_height(buffer);
        frame.pixelFormat = arv_buffer_get_image_pixel_format(buffer);
        gint paddingX = 0;
        gint paddingY = 0;
        arv_buffer_get_image_padding(buffer, &paddingX, &paddingY);
        frame.rowBytes = packedFrameBytes(frame.width, 1, frame.pixelFormat) + size_t(qMax(0, paddingX));
        // Frames an emulated camera drew report a data size of 0 although
        // they are whole; the size then follows from their dimensions.
        frame.bytes = reported ? reported : frame.rowBytes * size_t(qMax(0, frame.height));
        if (frame.bytes > bufferBytes.load(std::memory_order_relaxed))
            frame.bytes = 0;
        frame.frameId = arv_buffer_get_frame_id(buffer);
        frame.timestampNs = arv_buffer_get_timestamp(buffer);
        refreshAutoExposure();
        frame.capturedUs = exposureBeganUs(buffer);
    }
    const bool ownFramesWanted = !emulated || emulated->setup().producesFrames;
    if (ownFramesWanted && isStreaming())
        deliver(frame);
    else
        dropped.fetch_add(1, std::memory_order_relaxed);

    if (ArvStream *s = liveStream.load(std::memory_order_acquire))
        requeue(s, buffer);
    if (whole) {
        const int64_t nowUs = steadyUs();
        const int64_t previousUs = lastFrameUs.exchange(nowUs, std::memory_order_relaxed);
        if (previousUs != 0)
            framePeriodUs.store(nowUs - previousUs, std::memory_order_relaxed);
        if (restartedByWatch.exchange(false, std::memory_order_relaxed))
            qInfo().noquote() << "camera" << QString::fromStdString(ident.serial) << "delivers again,"
                              << seconds(nowUs - paceSinceUs.load(std::memory_order_relaxed))
                              << "after its stream was made anew";
    }
    handingOver.store(false, std::memory_order_relaxed);
}

// Aravis puts a finished buffer into the stream's output queue and then
// calls back for it, from the one thread that finished it: whatever waits
// ahead of it there was finished without a callback of its own (Aravis
// flushes some so) and would be lost to the stream, which then runs out of
// buffers and counts every frame as an underrun.
void Device::requeue(ArvStream *s, ArvBuffer *finished)
{
    uint64_t left = 0;
    while (ArvBuffer *done = arv_stream_try_pop_buffer(s)) {
        arv_stream_push_buffer(s, done);
        if (done == finished)
            break;
        ++left;
    }
    if (left == 0)
        return;
    untold.fetch_add(left, std::memory_order_relaxed);
    if (!untoldLogged.exchange(true, std::memory_order_relaxed))
        qWarning().noquote() << "camera" << QString::fromStdString(ident.serial) << "stream:" << left
                             << "finished buffers came without a callback and were queued again"
                                " (later ones are counted in its statistics)";
}

void Device::deliver(const FrameView &frame)
{
    std::lock_guard<std::mutex> guard(dispatch);
    if (!isLinkUp() || !frame.isComplete() || !frameHandler) {
        dropped.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    FrameView handed = frame;
    const size_t packedRow = packedFrameBytes(frame.width, 1, frame.pixelFormat);
    if (frame.stride() != packedRow) {
        // The vendor libraries hand over rows without padding.
        packed.resize(packedRow * size_t(frame.height));
        for (int y = 0; y < frame.height; ++y)
            std::memcpy(packed.data() + packedRow * size_t(y), frame.data + frame.stride() * size_t(y), packedRow);
        handed.data = packed.data();
        handed.bytes = packed.size();
        handed.rowBytes = packedRow;
    }
    frameHandler(handed);
    delivered.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace camcore
