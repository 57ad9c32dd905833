#include "coredevice.h"

#include "controlprobe.h"
#include "devicecore.h"
#include "emulateddevice.h"
#include "genicamfeatures.h"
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
constexpr double kHundredths = 100.0;
// Whole-number ends of a float range survive its rounding errors.
constexpr double kRoundingSlack = 1e-9;
const std::string kPixelFormat = "PixelFormat";
const std::string kExposureTime = "ExposureTime";
const std::string kExposureAuto = "ExposureAuto";
const std::string kExposureAutoOff = "Off";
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

int64_t steadyUs()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

Device::Device(DeviceCore &core, DeviceIdentity identity, std::shared_ptr<EmulatedDevice> emulatedDevice)
    : core(core), ident(std::move(identity)), emulated(std::move(emulatedDevice))
{
}

bool Device::attach()
{
    // This object exists before Aravis starts a network camera's heartbeat
    // thread here, so that thread sees it whole when it reports a lost link.
    GError *error = nullptr;
    // The camera takes its own reference on an emulated device.
    camera = emulated ? arv_camera_new_with_device(emulated->arvDevice(), &error)
                      : arv_camera_new(ident.key.c_str(), &error);
    if (!camera) {
        qWarning().noquote() << "camera" << QString::fromStdString(ident.serial) << "at"
                             << QString::fromStdString(ident.key)
                             << "does not open:" << (error ? error->message : "");
        g_clear_error(&error);
        return false;
    }
    genicam = std::make_unique<GenicamFeatures>(arv_camera_get_device(camera));
    if (arv_camera_is_gv_device(camera)) {
        std::lock_guard<std::mutex> guard(dispatch);
        controlLostHandler = g_signal_connect(arv_camera_get_device(camera), "control-lost",
                                              G_CALLBACK(&Device::onControlLost), this);
    }
    // Emulated cameras are in-process Aravis fakes, not network devices:
    // they get no probe.
    probe = ControlProbe::start(arv_camera_get_device(camera), ident.serial,
                                [this](const char *why) { changeLinkState(false, why); });
    return true;
}

Device::~Device()
{
    // The probe's thread ends first: it may be reporting a loss right now.
    probe.reset();
    if (camera) {
        stopStream();
        if (controlLostHandler)
            g_signal_handler_disconnect(arv_camera_get_device(camera), controlLostHandler);
        // For a network camera this gives up control and joins the heartbeat
        // thread, so no link report can be running once it returns.
        g_object_unref(camera);
    }
    core.deviceClosed(this);
}

const FeatureSet *Device::featuresFor(const std::string &name) const
{
    if (emulated && emulated->features().has(name))
        return &emulated->features();
    return genicam.get();
}

FeatureSet *Device::featuresFor(const std::string &name)
{
    return const_cast<FeatureSet *>(static_cast<const Device *>(this)->featuresFor(name));
}

void Device::applyRangeOverride(const std::string &name, NumericValue *value) const
{
    double min = 0;
    double max = 0;
    if (emulated && emulated->rangeOverride(name, &min, &max)) {
        value->min = min;
        value->max = max;
    }
}

bool Device::formatAllowed(const std::string &name, int64_t value) const
{
    // A grey emulated sensor offers only grey formats, whatever the fake
    // camera underneath would take.
    if (!emulated || emulated->setup().colour || name != kPixelFormat)
        return true;
    return uint32_t(value) == PixelFormat::Mono8 || uint32_t(value) == PixelFormat::Mono16;
}

bool Device::has(const std::string &name) const
{
    std::lock_guard<std::mutex> guard(control);
    return featuresFor(name)->has(name);
}

Status Device::getNumber(const std::string &name, NumericValue *value) const
{
    if (!isLinkUp())
        return Status::Disconnected;
    std::lock_guard<std::mutex> guard(control);
    const Status status = featuresFor(name)->getNumber(name, value);
    if (status == Status::Ok)
        applyRangeOverride(name, value);
    return status;
}

Status Device::setNumber(const std::string &name, double value)
{
    if (!isLinkUp())
        return Status::Disconnected;
    std::lock_guard<std::mutex> guard(control);
    FeatureSet *features = featuresFor(name);
    double min = 0;
    double max = 0;
    if (emulated && emulated->rangeOverride(name, &min, &max)) {
        NumericValue current;
        const Status read = features->getNumber(name, &current);
        if (read != Status::Ok)
            return read;
        const double wanted = current.integer ? std::round(value) : value;
        if (wanted < min || wanted > max)
            return Status::OutOfRange;
    }
    const Status status = features->setNumber(name, value);
    if (name == kExposureTime) {
        NumericValue now;
        exposureUs.store(features->getNumber(name, &now) == Status::Ok ? int64_t(std::ceil(now.value)) : -1,
                         std::memory_order_relaxed);
    }
    return status;
}

Status Device::getBool(const std::string &name, bool *value) const
{
    if (!isLinkUp())
        return Status::Disconnected;
    std::lock_guard<std::mutex> guard(control);
    return featuresFor(name)->getBool(name, value);
}

Status Device::setBool(const std::string &name, bool value)
{
    if (!isLinkUp())
        return Status::Disconnected;
    std::lock_guard<std::mutex> guard(control);
    return featuresFor(name)->setBool(name, value);
}

Status Device::getEnum(const std::string &name, int64_t *value, std::string *entry) const
{
    if (!isLinkUp())
        return Status::Disconnected;
    std::lock_guard<std::mutex> guard(control);
    return featuresFor(name)->getEnum(name, value, entry);
}

Status Device::setEnumValue(const std::string &name, int64_t value)
{
    if (!isLinkUp())
        return Status::Disconnected;
    if (!formatAllowed(name, value))
        return Status::NotSupported;
    Status status = Status::Ok;
    {
        std::lock_guard<std::mutex> guard(control);
        status = featuresFor(name)->setEnumValue(name, value);
    }
    noteSetting(name);
    return status;
}

Status Device::setEnumEntry(const std::string &name, const std::string &entry)
{
    if (!isLinkUp())
        return Status::Disconnected;
    return setEnumByEntry(*this, name, entry);
}

Status Device::enumEntries(const std::string &name, EnumEntries *entries) const
{
    if (!isLinkUp())
        return Status::Disconnected;
    std::lock_guard<std::mutex> guard(control);
    const Status status = featuresFor(name)->enumEntries(name, entries);
    if (status == Status::Ok && entries) {
        EnumEntries allowed;
        for (const auto &e : *entries) {
            if (formatAllowed(name, e.second))
                allowed.push_back(e);
        }
        *entries = std::move(allowed);
    }
    return status;
}

Status Device::getString(const std::string &name, std::string *value) const
{
    if (!isLinkUp())
        return Status::Disconnected;
    std::lock_guard<std::mutex> guard(control);
    return featuresFor(name)->getString(name, value);
}

Status Device::execute(const std::string &name)
{
    if (!isLinkUp())
        return Status::Disconnected;
    std::lock_guard<std::mutex> guard(control);
    return featuresFor(name)->execute(name);
}

Status Device::setFromString(const std::string &name, const std::string &value)
{
    if (!isLinkUp())
        return Status::Disconnected;
    Status status = Status::Ok;
    {
        std::lock_guard<std::mutex> guard(control);
        status = featuresFor(name)->setFromString(name, value);
    }
    noteSetting(name);
    return status;
}

Status Device::getWholeUnits(const std::string &name, int *value, int *min, int *max) const
{
    NumericValue number;
    const Status status = getNumber(name, &number);
    if (status != Status::Ok)
        return status;
    const double scale = number.integer ? 1.0 : kHundredths;
    if (value)
        *value = int(std::lround(number.value * scale));
    if (min)
        *min = int(std::ceil(number.min * scale - kRoundingSlack));
    if (max)
        *max = int(std::floor(number.max * scale + kRoundingSlack));
    return Status::Ok;
}

Status Device::setWholeUnits(const std::string &name, int value)
{
    NumericValue number;
    const Status status = getNumber(name, &number);
    if (status != Status::Ok)
        return status;
    return setNumber(name, number.integer ? value : value / kHundredths);
}

Status Device::getRegion(int *x, int *y, int *width, int *height) const
{
    NumericValue w;
    NumericValue h;
    Status status = getNumber("Width", &w);
    if (status == Status::Ok)
        status = getNumber("Height", &h);
    if (status != Status::Ok)
        return status;
    NumericValue offsetX;
    NumericValue offsetY;
    getNumber("OffsetX", &offsetX);
    getNumber("OffsetY", &offsetY);
    if (x)
        *x = int(offsetX.value);
    if (y)
        *y = int(offsetY.value);
    if (width)
        *width = int(w.value);
    if (height)
        *height = int(h.value);
    return Status::Ok;
}

Status Device::setRegion(int x, int y, int width, int height)
{
    const bool hasOffsets = has("OffsetX") && has("OffsetY");
    if (hasOffsets) {
        setNumber("OffsetX", 0);
        setNumber("OffsetY", 0);
    }
    Status status = setNumber("Width", width);
    if (status == Status::Ok)
        status = setNumber("Height", height);
    if (status == Status::Ok && hasOffsets) {
        status = setNumber("OffsetX", x);
        if (status == Status::Ok)
            status = setNumber("OffsetY", y);
    }
    return status;
}

std::vector<uint32_t> Device::pixelFormats() const
{
    EnumEntries entries;
    std::vector<uint32_t> formats;
    if (enumEntries(kPixelFormat, &entries) == Status::Ok) {
        for (const auto &e : entries)
            formats.push_back(uint32_t(e.second));
    }
    return formats;
}

bool Device::isColourSensor() const
{
    if (emulated)
        return emulated->setup().colour;
    for (uint32_t format : pixelFormats()) {
        if (isColourFormat(format))
            return true;
    }
    return false;
}

void Device::setFrameHandler(FrameHandler handler)
{
    std::lock_guard<std::mutex> guard(dispatch);
    frameHandler = std::move(handler);
}

void Device::setLinkHandler(LinkHandler handler)
{
    std::lock_guard<std::mutex> guard(dispatch);
    linkHandler = std::move(handler);
}

Status Device::startStream()
{
    if (!isLinkUp())
        return Status::Disconnected;
    noteExposure();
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
    // The buffers are made before the stream thread exists, so that thread
    // starts after them; from then on only it touches them.
    std::vector<ArvBuffer *> buffers;
    for (int i = 0; i < kStreamBuffers; ++i)
        buffers.push_back(arv_buffer_new_allocate(payload));
    bufferBytes = payload;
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
    for (ArvBuffer *buffer : buffers)
        arv_stream_push_buffer(created, buffer);

    arv_camera_set_acquisition_mode(camera, ARV_ACQUISITION_MODE_CONTINUOUS, nullptr);
    stream = created;
    liveStream.store(created, std::memory_order_release);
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
        return Status::Failed;
    }
    return Status::Ok;
}

void Device::stopStream()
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
    // Joins the stream thread: once this returns no frame handler runs.
    g_object_unref(stopping);
    liveStream.store(nullptr, std::memory_order_release);
    if (emulated)
        emulated->streamStopped();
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

void Device::noteSetting(const std::string &name)
{
    // Switched off, the exposure stays where the automatic left it.
    if (name == kExposureAuto)
        noteExposure();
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

void Device::setLinkState(bool up)
{
    changeLinkState(up, up ? std::string() : "unplugged");
}

void Device::changeLinkState(bool up, const std::string &why)
{
    LinkHandler handler;
    {
        std::lock_guard<std::mutex> guard(dispatch);
        if (linkUp.exchange(up, std::memory_order_acq_rel) == up)
            return;
        if (up) {
            qInfo().noquote() << "camera" << QString::fromStdString(ident.serial) << "link restored";
        } else {
            lossCause = why;
            qInfo().noquote() << "camera" << QString::fromStdString(ident.serial) << "link lost:" << QString::fromStdString(why);
        }
        handler = linkHandler;
    }
    if (handler)
        handler(up);
}

std::string Device::linkLossCause() const
{
    std::lock_guard<std::mutex> guard(dispatch);
    return lossCause;
}

uint64_t Device::controlProbeAnswers() const
{
    return probe ? probe->answers() : 0;
}

Status Device::changeOnCamera(const std::string &name, double value)
{
    std::lock_guard<std::mutex> guard(control);
    return featuresFor(name)->setNumber(name, value);
}

void Device::onControlLost(ArvDevice *, void *self)
{
    static_cast<Device *>(self)->changeLinkState(false, "its heartbeat went unanswered");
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
    FrameView frame;
    if (arv_buffer_get_status(buffer) == ARV_BUFFER_STATUS_SUCCESS
        && arv_buffer_get_payload_type(buffer) == ARV_BUFFER_PAYLOAD_TYPE_IMAGE) {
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
        if (frame.bytes > bufferBytes)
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

    // The finished buffer waits in the stream's output queue; queue it for
    // the next frame again.
    if (ArvStream *s = liveStream.load(std::memory_order_acquire)) {
        if (ArvBuffer *done = arv_stream_try_pop_buffer(s))
            arv_stream_push_buffer(s, done);
    }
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
