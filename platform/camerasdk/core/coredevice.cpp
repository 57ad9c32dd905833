/*
 * Wraps one opened Aravis camera for the vendor libraries. attach builds the ArvCamera from an
 * emulated device or from the identity's key. It then adds the GenICam feature set, the
 * control-lost signal for network cameras, the control probe and the stream watch; the destructor
 * ends these in reverse before releasing the camera. Each feature call checks the link, takes the
 * control mutex and sends the name to the emulated device's features when they have it, otherwise
 * to the GenICam features. Writes then call settingWritten so the stream's pace is counted afresh.
 * Link changes pass through changeLinkState under the dispatch mutex and reach the link handler
 * only when the state really changes.
 */
#include "coredevice.h"

#include "controlprobe.h"
#include "devicecore.h"
#include "emulateddevice.h"
#include "genicamfeatures.h"
#include "streamwatch.h"

#include <QDebug>
#include <QString>

#include <arv.h>

#include <cmath>
#include <cstring>

namespace camcore {

namespace {

// Scale for Float features in whole units: Gamma 1.0 reads as 100, and 150 is written as 1.5.
constexpr double kHundredths = 100.0;
// Whole-number ends of a float range survive its rounding errors.
constexpr double kRoundingSlack = 1e-9;
const std::string kPixelFormat = "PixelFormat";
const std::string kExposureTime = "ExposureTime";
// How often the watch looks at the stream: a stall is counted in frame
// periods of a second or more, so a tenth of that is prompt enough.
constexpr int kStreamWatchPeriodMs = 100;

}  // namespace

// Only stores its parts; nothing touches Aravis until attach runs.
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
    // On failure, error may still be null, so the log falls back to "". genicam, probe and watch
    // then stay unset, and the destructor skips the camera teardown.
    if (!camera) {
        qWarning().noquote() << "camera" << QString::fromStdString(ident.serial) << "at"
                             << QString::fromStdString(ident.key)
                             << "does not open:" << (error ? error->message : "");
        g_clear_error(&error);
        return false;
    }
    genicam = std::make_unique<GenicamFeatures>(arv_camera_get_device(camera));
    // Only GigE Vision devices get the control-lost handler. Its id stays 0 otherwise, and the
    // destructor disconnects only a nonzero id.
    if (arv_camera_is_gv_device(camera)) {
        std::lock_guard<std::mutex> guard(dispatch);
        controlLostHandler = g_signal_connect(arv_camera_get_device(camera), "control-lost",
                                              G_CALLBACK(&Device::onControlLost), this);
    }
    // Emulated cameras are in-process Aravis fakes, not network devices:
    // they get no probe.
    probe = ControlProbe::start(arv_camera_get_device(camera), ident.serial,
                                [this](const char *why) { changeLinkState(false, why); });
    // Started last: its thread calls watchStream every 100 ms, which uses the camera and probe set
    // up above.
    watch = std::make_unique<StreamWatch>(kStreamWatchPeriodMs, [this] { watchStream(); });
    return true;
}

Device::~Device()
{
    // The watch's and the probe's threads end first: they may be restarting
    // the stream or reporting a loss right now.
    watch.reset();
    probe.reset();
    if (camera) {
        // Stops the stream while the camera still exists, so its stream thread is joined before
        // the camera is released.
        stopStream();
        if (controlLostHandler)
            g_signal_handler_disconnect(arv_camera_get_device(camera), controlLostHandler);
        // For a network camera this gives up control and joins the heartbeat
        // thread, so no link report can be running once it returns.
        g_object_unref(camera);
    }
    // Told last, once every thread that could report on this device has ended.
    core.deviceClosed(this);
}

const FeatureSet *Device::featuresFor(const std::string &name) const
{
    // Routes per name: any name the emulated device's features have is served there, and every
    // other name goes to the GenICam features.
    if (emulated && emulated->features().has(name))
        return &emulated->features();
    return genicam.get();
}

FeatureSet *Device::featuresFor(const std::string &name)
{
    // Shares the const lookup, so both overloads route a name the same way.
    return const_cast<FeatureSet *>(static_cast<const Device *>(this)->featuresFor(name));
}

void Device::applyRangeOverride(const std::string &name, NumericValue *value) const
{
    double min = 0;
    double max = 0;
    // Replaces only min and max with the emulated range; the value read from the camera stays as
    // it is.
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
    // For PixelFormat on a grey emulated camera, only Mono8 and Mono16 pass. The value is compared
    // after truncation to 32 bits.
    return uint32_t(value) == PixelFormat::Mono8 || uint32_t(value) == PixelFormat::Mono16;
}

bool Device::has(const std::string &name) const
{
    std::lock_guard<std::mutex> guard(control);
    // Unlike the other feature calls, this does not check the link, so it answers while the link
    // is down.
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
    // settingWritten runs whatever the write returned, so even a failed write restarts the pulse.
    // It runs after writeNumber has released control, because it calls has and getEnum, which lock
    // control themselves.
    const Status status = writeNumber(name, value);
    settingWritten(name);
    return status;
}

Status Device::writeNumber(const std::string &name, double value)
{
    std::lock_guard<std::mutex> guard(control);
    FeatureSet *features = featuresFor(name);
    double min = 0;
    double max = 0;
    // Under an emulated range, the current value is read to learn whether the feature is an
    // Integer. The wanted value is rounded for an Integer and checked before anything is written:
    // 3.6 is checked as 4 against the range.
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
    // After any ExposureTime write, even a failed one, the value is read back and rounded up:
    // 999.2 µs is stored as 1000. A failed read stores -1, meaning unknown.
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
    Status status = Status::Ok;
    {
        std::lock_guard<std::mutex> guard(control);
        status = featuresFor(name)->setBool(name, value);
    }
    settingWritten(name);
    return status;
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
    // Refused before any lock or write, so a grey emulated camera never gets a colour format.
    if (!formatAllowed(name, value))
        return Status::NotSupported;
    Status status = Status::Ok;
    {
        std::lock_guard<std::mutex> guard(control);
        status = featuresFor(name)->setEnumValue(name, value);
    }
    settingWritten(name);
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
    // Filters only when the caller asked for the entries, so PixelFormat lists on grey emulated
    // cameras show only the grey formats.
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
    Status status = Status::Ok;
    {
        std::lock_guard<std::mutex> guard(control);
        status = featuresFor(name)->execute(name);
    }
    settingWritten(name);
    return status;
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
    settingWritten(name);
    return status;
}

Status Device::getWholeUnits(const std::string &name, int *value, int *min, int *max) const
{
    NumericValue number;
    const Status status = getNumber(name, &number);
    if (status != Status::Ok)
        return status;
    // For example, a Float range of 0.005 to 3.999 with value 1.0 reads as min 1, max 399 and
    // value 100. The slack keeps a whole end such as 2.0, stored as 1.99999999999, at 200 rather
    // than 199.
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
    // An Integer passes through unchanged; a Float is divided, so 150 becomes 1.5.
    return setNumber(name, number.integer ? value : value / kHundredths);
}

Status Device::getRegion(int *x, int *y, int *width, int *height) const
{
    NumericValue w;
    NumericValue h;
    // Width and Height must both read. The offsets' statuses are ignored, so a camera without
    // offsets leaves them as default-constructed values.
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
    // The offsets go to 0 first, so a larger width or height fits the sensor. The statuses of
    // these zeroing writes are ignored, and if the size then fails, the offsets stay at 0.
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
    // An empty list results when the enumeration fails, including while the link is down.
    if (enumEntries(kPixelFormat, &entries) == Status::Ok) {
        for (const auto &e : entries)
            formats.push_back(uint32_t(e.second));
    }
    return formats;
}

bool Device::isColourSensor() const
{
    // An emulated camera answers from its setup, whatever formats the underlying fake offers.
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
    // Taken so the handler cannot be swapped while deliver is running it under the same mutex.
    std::lock_guard<std::mutex> guard(dispatch);
    frameHandler = std::move(handler);
}

void Device::setLinkHandler(LinkHandler handler)
{
    std::lock_guard<std::mutex> guard(dispatch);
    linkHandler = std::move(handler);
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
        // The exchange under dispatch makes a repeated report of the same state return at once.
        // The handler therefore hears once per change, and lossCause keeps the cause of the first
        // report.
        if (linkUp.exchange(up, std::memory_order_acq_rel) == up)
            return;
        if (up) {
            qInfo().noquote() << "camera" << QString::fromStdString(ident.serial) << "link restored";
        } else {
            lossCause = why;
            qInfo().noquote() << "camera" << QString::fromStdString(ident.serial) << "link lost:" << QString::fromStdString(why);
        }
        // The handler is copied and called outside the lock, so it may call back into this device,
        // for example setLinkHandler, without blocking on dispatch.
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
    // The count is 0 when there is no probe.
    return probe ? probe->answers() : 0;
}

Status Device::changeOnCamera(const std::string &name, double value)
{
    // Bypasses the link check, the emulated range and settingWritten, so nothing the device notes
    // of its own writes changes.
    std::lock_guard<std::mutex> guard(control);
    return featuresFor(name)->setNumber(name, value);
}

void Device::onControlLost(ArvDevice *, void *self)
{
    // self is the Device registered at g_signal_connect in attach. This runs on the heartbeat
    // thread.
    static_cast<Device *>(self)->changeLinkState(false, "its heartbeat went unanswered");
}

}  // namespace camcore
