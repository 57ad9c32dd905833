/*
 * Implements the DVP library's C functions over DeviceCore's devices, so a driver written for that
 * library runs against these cameras. A search stores device identities in one process-wide
 * Library. dvpOpenByName opens one of them by friendly name, wraps the Device in a DvpHandle under
 * a new number, and routes its frames and link changes to the callbacks registered on that handle.
 * Each function first passes through SdkCallScope, which records the call and may mark it failed.
 * onCamera and onHandle then look the handle up and refuse unknown ones.
 */
#include "dvpsdk.h"

#include "coredevice.h"
#include "devicecore.h"
#include "hostisp.h"
#include "pixelconvert.h"
#include "sdkcall.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

using namespace camcore;

// The driver reads these fields at fixed places of the records.
static_assert(offsetof(dvpCameraInfo, friendlyName) == 640, "friendly name at byte 640");
static_assert(offsetof(dvpCameraInfo, serialNumber) == 1088, "serial number at byte 1088");
// A serial of 64 bytes or more fills the field with no terminator (see putText).
static_assert(sizeof(dvpCameraInfo::serialNumber) == 64, "64-byte serial number");
static_assert(offsetof(dvpSensorInfo, pixelType) == 68, "pixel type at byte 68");

namespace {

// Each frame handed on reports 8 bits per channel, raw or converted.
constexpr int kBitsPerChannel = 8;

// One opened camera. serial, device and number are set before the handle is published in Library.
// state guards the callbacks and settings that library calls change while frames arrive.
struct DvpHandle {
    // The camera goes first: its stream may still call back into the rest.
    ~DvpHandle() { device.reset(); }

    dvpHandle number = 0;
    std::string serial;
    std::unique_ptr<Device> device;
    HostIsp isp;

    std::mutex state;  // guards everything below
    dvpStreamCallback stream = nullptr;
    void *streamContext = nullptr;
    // One callback and context per event; registering the same event again replaces them.
    std::map<dvpInt32, std::pair<dvpEventCallback, void *>> events;
    dvpInt32 targetFormat = DVP_FORMAT_RAW;
    dvpUint32 linkTimeoutMs = 0;

    // Frame thread only: the converted frame.
    std::vector<uint8_t> converted;
};

// Owns every DvpHandle. Numbers start at 1 and only grow, so 0 never names a handle and a closed
// number is not handed out again.
struct Library {
    std::mutex lock;
    std::map<dvpHandle, std::unique_ptr<DvpHandle>> handles;
    dvpHandle next = 1;
    std::vector<DeviceIdentity> found;  // the last search
};

Library &library()
{
    // Allocated and never deleted, so it is never destroyed, even while static objects are torn
    // down at exit.
    static auto *lib = new Library;
    return *lib;
}

DvpHandle *find(dvpHandle handle)
{
    Library &lib = library();
    std::lock_guard<std::mutex> guard(lib.lock);
    const auto it = lib.handles.find(handle);
    // Unknown handles, including 0, give nullptr.
    return it == lib.handles.end() ? nullptr : it->second.get();
}

std::string serialOf(dvpHandle handle)
{
    const DvpHandle *h = find(handle);
    // An unknown handle records its call with an empty device serial.
    return h ? h->serial : std::string();
}

dvpStatus codeOf(Status status)
{
    // NotFound and NotSupported share one code; any value outside the cases falls through to
    // DVP_STATUS_UNKNOWN.
    switch (status) {
    case Status::Ok: return DVP_STATUS_OK;
    case Status::NotFound:
    case Status::NotSupported: return DVP_STATUS_NOT_SUPPORTED;
    case Status::OutOfRange: return DVP_STATUS_OUT_OF_RANGE;
    case Status::InvalidArgument: return DVP_STATUS_PARAMETER_INVALID;
    case Status::AccessDenied: return DVP_STATUS_BUSY;
    case Status::Disconnected: return DVP_STATUS_LOST;
    case Status::BadState: return DVP_STATUS_BAD_STATE;
    case Status::Failed: return DVP_STATUS_UNKNOWN;
    }
    return DVP_STATUS_UNKNOWN;
}

std::string friendlyNameOf(const DeviceIdentity &identity)
{
    // Model "ModelA" with serial "EMU-DVP-01" gives "ModelA EMU-DVP-01". dvpOpenByName compares
    // names against exactly this text.
    return identity.modelName + " " + identity.serial;
}

const char *portOf(Transport transport)
{
    switch (transport) {
    case Transport::GigEVision: return "GigE";
    case Transport::Usb3Vision: return "USB3";
    case Transport::Emulated: return "Emulated";
    }
    return "";
}

// A field is filled completely when the text is as long as it.
template <size_t N>
void putText(char (&field)[N], const std::string &text)
{
    // Zeroing first leaves a terminator after any shorter text. A text of N bytes or more fills
    // all N with none, and a longer one is cut at N.
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(N, text.size()));
}

uint32_t pixelFormatOf(dvpInt32 target)
{
    // Only RGB24 becomes RGB8; MONO8 and any other target become Mono8. RAW is handled before this
    // is called.
    return target == DVP_FORMAT_RGB24 ? PixelFormat::RGB8 : PixelFormat::Mono8;
}

void deliverFrame(DvpHandle *h, const FrameView &frame)
{
    // The callback, context and target are copied under state, and the callback is then made
    // unlocked. This lets it call dvpRegisterStreamCallback or dvpSetTargetFormat without blocking
    // on the same mutex; such a change applies from the next frame.
    dvpStreamCallback callback = nullptr;
    void *context = nullptr;
    dvpInt32 target = DVP_FORMAT_RAW;
    {
        std::lock_guard<std::mutex> guard(h->state);
        callback = h->stream;
        context = h->streamContext;
        target = h->targetFormat;
    }
    if (!callback)
        return;

    dvpFrame info{};
    info.width = frame.width;
    info.height = frame.height;
    // The conversion keeps only the low 32 bits of the frame id.
    info.frameId = dvpUint32(frame.frameId);
    info.timestampNs = frame.timestampNs;
    info.hostCaptureUs = frame.capturedUs;
    const void *pixels = frame.data;
    if (target == DVP_FORMAT_RAW) {
        // RAW hands on the device's own buffer and byte count unchanged.
        info.format = DVP_FORMAT_RAW;
        info.bits = kBitsPerChannel;
        info.bytes = dvpUint32(frame.bytes);
    } else {
        const uint32_t format = pixelFormatOf(target);
        // The buffer is reused across frames and only resized, so frames of one size do not
        // allocate again.
        h->converted.resize(packedFrameBytes(frame.width, frame.height, format));
        if (!convertFrame(frame, format, h->converted.data(), h->converted.size()))
            return;  // a frame the library cannot read never reaches the callback
        // The host processing works on the converted, packed pixels, never on raw frames.
        h->isp.apply(h->converted.data(), frame.width, frame.height, format);
        info.format = target;
        info.bits = kBitsPerChannel;
        info.bytes = dvpUint32(h->converted.size());
        pixels = h->converted.data();
    }
    // The event is always PROCESSED, the only one dvpRegisterStreamCallback accepts.
    callback(h->number, DVP_STREAM_EVENT_PROCESSED, context, &info, const_cast<void *>(pixels));
}

void reportLink(DvpHandle *h, bool up)
{
    // Only the callback registered for this exact event is called; with none, the change is
    // dropped. The last argument is always 0.
    const dvpInt32 event = up ? DVP_EVENT_RECONNECTED : DVP_EVENT_DISCONNECTED;
    std::pair<dvpEventCallback, void *> callback{nullptr, nullptr};
    {
        std::lock_guard<std::mutex> guard(h->state);
        const auto it = h->events.find(event);
        if (it != h->events.end())
            callback = it->second;
    }
    if (callback.first)
        callback.first(h->number, event, callback.second, 0);
}

// A library call on an opened camera: recorded when a test records, failed
// when a test chose so, refused without an open camera; body does the rest.
template <typename Body, typename... Args>
dvpStatus onCamera(const char *function, dvpHandle handle, Body &&body, const Args &...args)
{
    // The serial is looked up before the failure check, so a failed call is still recorded with
    // its device. A chosen failure returns UNKNOWN even for an unknown handle, because it is
    // checked before the handle.
    SdkCallScope call(function, serialOf(handle), args...);
    if (call.failed())
        return DVP_STATUS_UNKNOWN;
    DvpHandle *h = find(handle);
    // A handle without a device is refused the same way as an unknown one.
    if (!h || !h->device)
        return DVP_STATUS_INVALID_HANDLE;
    return body(*h, *h->device);
}

// A call that needs only the handle, not the camera.
template <typename Body, typename... Args>
dvpStatus onHandle(const char *function, dvpHandle handle, Body &&body, const Args &...args)
{
    SdkCallScope call(function, serialOf(handle), args...);
    if (call.failed())
        return DVP_STATUS_UNKNOWN;
    DvpHandle *h = find(handle);
    // Used for settings kept on the handle, which need no camera.
    return h ? body(*h) : DVP_STATUS_INVALID_HANDLE;
}

dvpUint32 search()
{
    // Devices are listed before lib.lock is taken, so a slow search does not block lookups. The
    // result replaces the previous search whole, which renumbers dvpEnum's indices.
    auto devices = DeviceCore::instance().listDevices(Vendor::Do3think);
    Library &lib = library();
    std::lock_guard<std::mutex> guard(lib.lock);
    lib.found = std::move(devices);
    return dvpUint32(lib.found.size());
}

// Contrast, gamma and sharpness: the camera's feature, or the host processor.
dvpStatus setImageSetting(const char *function, IspLevel level, dvpHandle handle, dvpInt32 value)
{
    return onCamera(function, handle, [&](DvpHandle &h, Device &device) {
        // setImageLevel chooses between the camera's feature and the host processor.
        return codeOf(setImageLevel(device, h.isp, level, value));
    }, value);
}

dvpStatus getImageSetting(const char *function, IspLevel level, dvpHandle handle, dvpInt32 *value)
{
    return onCamera(function, handle, [&](DvpHandle &h, Device &device) {
        return codeOf(getImageLevel(device, h.isp, level, value));
    });
}

dvpStatus setSettingState(const char *function, IspLevel level, dvpHandle handle, dvpBool on)
{
    return onCamera(function, handle, [&](DvpHandle &h, Device &device) {
        const std::string enable = std::string(featureOf(level)) + "Enable";
        // A camera with the level's Enable boolean switches it itself; otherwise the host
        // processor is switched.
        if (device.has(enable))
            return codeOf(device.setBool(enable, on != 0));
        // Sharpness without the camera feature changes nothing and still returns OK.
        if (level == IspLevel::Contrast)
            h.isp.setContrastEnabled(on != 0);
        else if (level == IspLevel::Gamma)
            h.isp.setGammaEnabled(on != 0);
        return DVP_STATUS_OK;
    }, on != 0);
}

}  // namespace


dvpStatus dvpRefresh(dvpUint32 *count)
{
    // Recorded with no device serial, since no camera is named yet.
    SdkCallScope call("dvpRefresh", std::string());
    if (call.failed())
        return DVP_STATUS_UNKNOWN;
    // A null count returns before any search is made.
    if (!count)
        return DVP_STATUS_PARAMETER_INVALID;
    *count = search();
    return DVP_STATUS_OK;
}

dvpStatus dvpEnum(dvpUint32 index, dvpCameraInfo *info)
{
    SdkCallScope call("dvpEnum", std::string(), index);
    if (call.failed())
        return DVP_STATUS_UNKNOWN;
    if (!info)
        return DVP_STATUS_PARAMETER_INVALID;
    Library &lib = library();
    std::lock_guard<std::mutex> guard(lib.lock);
    // The index counts into the last search, so before any refresh every index gives NOT_FOUND.
    if (index >= lib.found.size())
        return DVP_STATUS_NOT_FOUND;
    const DeviceIdentity &identity = lib.found[index];
    // Fields that are not filled stay zero.
    std::memset(info, 0, sizeof *info);
    putText(info->vendor, identity.vendorName);
    putText(info->manufacturer, identity.vendorName);
    putText(info->model, identity.modelName);
    putText(info->linkName, identity.address);
    putText(info->friendlyName, friendlyNameOf(identity));
    putText(info->portInfo, portOf(identity.transport));
    putText(info->userId, identity.userName);
    // Both serial fields carry the same serial.
    putText(info->originalSerial, identity.serial);
    putText(info->serialNumber, identity.serial);
    return DVP_STATUS_OK;
}

dvpStatus dvpOpenByName(const char *name, dvpInt32 mode, dvpHandle *handle)
{
    SdkCallScope call("dvpOpenByName", std::string(), name, mode);
    if (call.failed())
        return DVP_STATUS_UNKNOWN;
    if (!name || !handle)
        return DVP_STATUS_PARAMETER_INVALID;
    // Each try takes lib.lock by itself, so the search between tries can take it too.
    auto lookUp = [name]() -> std::optional<DeviceIdentity> {
        Library &lib = library();
        std::lock_guard<std::mutex> guard(lib.lock);
        for (const DeviceIdentity &identity : lib.found) {
            if (friendlyNameOf(identity) == name)
                return identity;
        }
        return std::nullopt;
    };
    std::optional<DeviceIdentity> identity = lookUp();
    // A name missing from the stored list causes one fresh search, then a second and last lookup.
    if (!identity) {
        // Not in the last search: the library searches again by itself.
        search();
        identity = lookUp();
    }
    if (!identity)
        return DVP_STATUS_NOT_FOUND;

    Status status = Status::Failed;
    std::unique_ptr<Device> opened = DeviceCore::instance().open(identity->id, &status);
    if (!opened)
        return status == Status::NotFound ? DVP_STATUS_NOT_FOUND : codeOf(status);
    auto created = std::make_unique<DvpHandle>();
    DvpHandle *h = created.get();
    h->serial = identity->serial;
    // The handlers keep the raw DvpHandle pointer. The handle owns the device, and its destructor
    // ends the device first.
    opened->setFrameHandler([h](const FrameView &frame) { deliverFrame(h, frame); });
    opened->setLinkHandler([h](bool up) { reportLink(h, up); });
    h->device = std::move(opened);

    Library &lib = library();
    std::lock_guard<std::mutex> guard(lib.lock);
    // The number is taken and the handle published under one lock, so two opens never share a
    // number.
    h->number = lib.next++;
    *handle = h->number;
    lib.handles[h->number] = std::move(created);
    return DVP_STATUS_OK;
}

dvpStatus dvpIsValid(dvpHandle handle, dvpBool *valid)
{
    SdkCallScope call("dvpIsValid", serialOf(handle));
    if (call.failed())
        return DVP_STATUS_UNKNOWN;
    if (!valid)
        return DVP_STATUS_PARAMETER_INVALID;
    const DvpHandle *h = find(handle);
    *valid = h && h->device ? 1 : 0;
    return DVP_STATUS_OK;
}

dvpStatus dvpClose(dvpHandle handle)
{
    // The call is recorded before the lookup, and its failure is read only at the end.
    SdkCallScope call("dvpClose", serialOf(handle));
    std::unique_ptr<DvpHandle> closing;
    {
        Library &lib = library();
        std::lock_guard<std::mutex> guard(lib.lock);
        const auto it = lib.handles.find(handle);
        if (it == lib.handles.end())
            return DVP_STATUS_INVALID_HANDLE;
        // The handle is moved out under lib.lock and destroyed after the lock is released.
        // Stopping the camera therefore does not hold up other handles' lookups.
        closing = std::move(it->second);
        lib.handles.erase(it);
    }
    closing.reset();
    // A chosen failure still closes the handle; only the returned code reads UNKNOWN.
    return call.failed() ? DVP_STATUS_UNKNOWN : DVP_STATUS_OK;
}

dvpStatus dvpGetSensorInfo(dvpHandle handle, dvpSensorInfo *info)
{
    return onCamera("dvpGetSensorInfo", handle, [&](DvpHandle &, Device &device) {
        if (!info)
            return DVP_STATUS_PARAMETER_INVALID;
        std::memset(info, 0, sizeof *info);
        putText(info->name, device.identity().modelName);
        // 1 for a colour sensor, 0 for mono.
        info->pixelType = device.isColourSensor() ? 1 : 0;
        NumericValue width;
        NumericValue height;
        // The maximum sizes come from the Width and Height ranges. If either read fails, both stay
        // 0 and the call still returns OK.
        if (device.getNumber("Width", &width) == Status::Ok && device.getNumber("Height", &height) == Status::Ok) {
            info->maxWidth = dvpInt32(width.max);
            info->maxHeight = dvpInt32(height.max);
        }
        return DVP_STATUS_OK;
    });
}

dvpStatus dvpStart(dvpHandle handle)
{
    return onCamera("dvpStart", handle, [](DvpHandle &, Device &device) { return codeOf(device.startStream()); });
}

dvpStatus dvpStop(dvpHandle handle)
{
    return onCamera("dvpStop", handle, [](DvpHandle &, Device &device) {
        // Returns OK whatever the device did while stopping.
        device.stopStream();
        return DVP_STATUS_OK;
    });
}

dvpStatus dvpGetStreamState(dvpHandle handle, dvpInt32 *state)
{
    return onCamera("dvpGetStreamState", handle, [&](DvpHandle &, Device &device) {
        if (!state)
            return DVP_STATUS_PARAMETER_INVALID;
        *state = device.isStreaming() ? DVP_STREAM_STARTED : DVP_STREAM_STOPPED;
        return DVP_STATUS_OK;
    });
}

dvpStatus dvpRegisterStreamCallback(dvpHandle handle, dvpStreamCallback callback, dvpInt32 event,
                                    void *context)
{
    return onHandle("dvpRegisterStreamCallback", handle, [&](DvpHandle &h) {
        // Only PROCESSED is accepted. A null callback is stored as is, and deliverFrame then drops
        // frames.
        if (event != DVP_STREAM_EVENT_PROCESSED)
            return DVP_STATUS_NOT_SUPPORTED;
        std::lock_guard<std::mutex> guard(h.state);
        h.stream = callback;
        h.streamContext = context;
        return DVP_STATUS_OK;
    }, event);
}

dvpStatus dvpRegisterEventCallback(dvpHandle handle, dvpEventCallback callback, dvpInt32 event, void *context)
{
    return onHandle("dvpRegisterEventCallback", handle, [&](DvpHandle &h) {
        if (event != DVP_EVENT_DISCONNECTED && event != DVP_EVENT_RECONNECTED)
            return DVP_STATUS_NOT_SUPPORTED;
        std::lock_guard<std::mutex> guard(h.state);
        // A null callback removes the event's entry rather than storing it.
        if (callback)
            h.events[event] = {callback, context};
        else
            h.events.erase(event);
        return DVP_STATUS_OK;
    }, event);
}

dvpStatus dvpSetTargetFormat(dvpHandle handle, dvpInt32 format)
{
    return onHandle("dvpSetTargetFormat", handle, [&](DvpHandle &h) {
        // Other formats are refused; a new one applies from the next delivered frame.
        if (format != DVP_FORMAT_RAW && format != DVP_FORMAT_RGB24 && format != DVP_FORMAT_MONO8)
            return DVP_STATUS_PARAMETER_INVALID;
        std::lock_guard<std::mutex> guard(h.state);
        h.targetFormat = format;
        return DVP_STATUS_OK;
    }, format);
}

dvpStatus dvpSetConfigString(dvpHandle handle, const char *name, const char *value)
{
    return onCamera("dvpSetConfigString", handle, [&](DvpHandle &, Device &device) {
        // name and value are recorded before this check, a null one as null.
        return name && value ? codeOf(device.setFromString(name, value)) : DVP_STATUS_PARAMETER_INVALID;
    }, name, value);
}

dvpStatus dvpSetAeOperation(dvpHandle handle, dvpInt32 operation)
{
    return onCamera("dvpSetAeOperation", handle, [&](DvpHandle &, Device &device) {
        static const char *const kModes[] = {"Off", "Once", "Continuous"};
        if (operation < DVP_AE_OP_OFF || operation > DVP_AE_OP_CONTINUOUS)
            return DVP_STATUS_PARAMETER_INVALID;
        return codeOf(device.setEnumEntry("ExposureAuto", kModes[operation]));
    }, operation);
}

dvpStatus dvpGetRoi(dvpHandle handle, dvpRegion *region)
{
    return onCamera("dvpGetRoi", handle, [&](DvpHandle &, Device &device) {
        if (!region)
            return DVP_STATUS_PARAMETER_INVALID;
        return codeOf(device.getRegion(&region->X, &region->Y, &region->W, &region->H));
    });
}

dvpStatus dvpSetRoi(dvpHandle handle, const dvpRegion *region)
{
    // With a null region, the call is recorded with -1 for all four values and refused inside the
    // body.
    const dvpRegion none{-1, -1, -1, -1};
    const dvpRegion &r = region ? *region : none;
    return onCamera("dvpSetRoi", handle, [&](DvpHandle &, Device &device) {
        return region ? codeOf(device.setRegion(r.X, r.Y, r.W, r.H)) : DVP_STATUS_PARAMETER_INVALID;
    }, r.X, r.Y, r.W, r.H);
}

dvpStatus dvpSetLinkTimeout(dvpHandle handle, dvpUint32 ms)
{
    return onCamera("dvpSetLinkTimeout", handle, [&](DvpHandle &h, Device &device) {
        {
            // Stored on the handle even when the camera has no heartbeat feature.
            std::lock_guard<std::mutex> guard(h.state);
            h.linkTimeoutMs = ms;
        }
        // Only a camera with GevHeartbeatTimeout receives the timeout; any other returns OK with
        // it merely stored.
        if (device.has("GevHeartbeatTimeout"))
            return codeOf(device.setNumber("GevHeartbeatTimeout", ms));
        return DVP_STATUS_OK;
    }, ms);
}

dvpStatus dvpSetTriggerState(dvpHandle handle, dvpBool on)
{
    return onCamera("dvpSetTriggerState", handle, [&](DvpHandle &, Device &device) {
        return codeOf(device.setEnumEntry("TriggerMode", on ? "On" : "Off"));
    }, on != 0);
}

dvpStatus dvpSetTriggerSource(dvpHandle handle, dvpInt32 source)
{
    return onCamera("dvpSetTriggerSource", handle, [&](DvpHandle &, Device &device) {
        // Sources below the software one are refused. Each other source n names Line followed by n
        // - 1.
        if (source < DVP_TRIGGER_SOURCE_SOFTWARE)
            return DVP_STATUS_PARAMETER_INVALID;
        const std::string entry =
            source == DVP_TRIGGER_SOURCE_SOFTWARE ? "Software" : "Line" + std::to_string(source - 1);
        return codeOf(device.setEnumEntry("TriggerSource", entry));
    }, source);
}

dvpStatus dvpSetExposure(dvpHandle handle, double exposureUs)
{
    return onCamera("dvpSetExposure", handle, [&](DvpHandle &, Device &device) {
        // The microseconds go unchanged into ExposureTime.
        return codeOf(device.setNumber("ExposureTime", exposureUs));
    }, exposureUs);
}

dvpStatus dvpGetExposure(dvpHandle handle, double *exposureUs)
{
    return onCamera("dvpGetExposure", handle, [&](DvpHandle &, Device &device) {
        if (!exposureUs)
            return DVP_STATUS_PARAMETER_INVALID;
        NumericValue value;
        const Status read = device.getNumber("ExposureTime", &value);
        // The output is written only when the read succeeds; its status is returned either way.
        if (read == Status::Ok)
            *exposureUs = value.value;
        return codeOf(read);
    });
}

dvpStatus dvpSetAnalogGain(dvpHandle handle, float gain)
{
    return onCamera("dvpSetAnalogGain", handle, [&](DvpHandle &, Device &device) {
        // The gain is recorded as a float, and the value is widened to double for the device.
        return codeOf(device.setNumber("Gain", double(gain)));
    }, gain);
}

dvpStatus dvpGetAnalogGain(dvpHandle handle, float *gain)
{
    return onCamera("dvpGetAnalogGain", handle, [&](DvpHandle &, Device &device) {
        if (!gain)
            return DVP_STATUS_PARAMETER_INVALID;
        NumericValue value;
        const Status read = device.getNumber("Gain", &value);
        if (read == Status::Ok)
            *gain = float(value.value);
        return codeOf(read);
    });
}

dvpStatus dvpSetContrast(dvpHandle handle, dvpInt32 contrast)
{
    return setImageSetting("dvpSetContrast", IspLevel::Contrast, handle, contrast);
}

dvpStatus dvpGetContrast(dvpHandle handle, dvpInt32 *contrast)
{
    return getImageSetting("dvpGetContrast", IspLevel::Contrast, handle, contrast);
}

dvpStatus dvpSetGamma(dvpHandle handle, dvpInt32 gamma)
{
    return setImageSetting("dvpSetGamma", IspLevel::Gamma, handle, gamma);
}

dvpStatus dvpGetGamma(dvpHandle handle, dvpInt32 *gamma)
{
    return getImageSetting("dvpGetGamma", IspLevel::Gamma, handle, gamma);
}

dvpStatus dvpSetSharpness(dvpHandle handle, dvpInt32 sharpness)
{
    return setImageSetting("dvpSetSharpness", IspLevel::Sharpness, handle, sharpness);
}

dvpStatus dvpGetSharpness(dvpHandle handle, dvpInt32 *sharpness)
{
    return getImageSetting("dvpGetSharpness", IspLevel::Sharpness, handle, sharpness);
}

dvpStatus dvpSetContrastState(dvpHandle handle, dvpBool on)
{
    return setSettingState("dvpSetContrastState", IspLevel::Contrast, handle, on);
}

dvpStatus dvpSetGammaState(dvpHandle handle, dvpBool on)
{
    return setSettingState("dvpSetGammaState", IspLevel::Gamma, handle, on);
}

dvpStatus dvpSetSharpnessState(dvpHandle handle, dvpBool on)
{
    return setSettingState("dvpSetSharpnessState", IspLevel::Sharpness, handle, on);
}

dvpStatus dvpLoadDefault(dvpHandle handle)
{
    return onCamera("dvpLoadDefault", handle, [](DvpHandle &h, Device &device) {
        // Loading the default set first selects Default, then runs UserSetLoad. The host
        // processor's defaults are restored only when the load succeeds, so a failed select or
        // load leaves them as they were.
        const Status selected = device.setEnumEntry("UserSetSelector", "Default");
        if (selected != Status::Ok)
            return codeOf(selected);
        const Status loaded = device.execute("UserSetLoad");
        if (loaded == Status::Ok)
            h.isp.restoreDefaults();
        return codeOf(loaded);
    });
}
