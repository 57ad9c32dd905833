/*
 * Implements a C camera API over the generic Device layer, with one MindHandle per opened camera
 * stored in a process-wide table keyed by handle number. Every entry point first builds an
 * SdkCallScope, which can record the call or force it to fail, and then looks up the handle
 * through onCamera or onHandle. CameraEnumerateDevice fills device records, CameraInit turns one
 * record into a handle, and CameraUnInit removes the handle and closes the camera. Settings the
 * camera has no GenICam feature for are either kept in the handle or handed to the HostIsp, which
 * CameraImageProcess applies to converted frames. Frame and link events from the device reach the
 * user's callbacks through deliverFrame and reportLink, which read the callbacks under the
 * handle's state mutex.
 */
#include "mindvisionsdk.h"

#include "coredevice.h"
#include "devicecore.h"
#include "hostisp.h"
#include "pixelconvert.h"
#include "sdkcall.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

using namespace camcore;

namespace {

// CameraSetFrameSpeed divides the camera's maximum frame rate into this many steps, and
// CameraGetCapability reports the same count as frameSpeedCount.
constexpr int kFrameSpeeds = 3;  // low, normal, high
// CameraImageProcess sizes the caller's output buffer as width × height × this value, so the
// caller must provide at least that much room.
constexpr int kBytesPerOutputPixel = 4;
// Teams 0 to this value map to the feature names UserSet1 to UserSet4 in CameraLoadParameter.
constexpr int kLastUserSetTeam = 3;
// CameraGetImageResolution reports every region under this index, because the region it reads from
// the camera is not matched against any preset.
constexpr int kUserDefinedResolution = 0xFF;
// Whole-number ends of a float range survive its rounding errors.
constexpr double kRoundingSlack = 1e-9;

// Members are destroyed in reverse declaration order, so without the explicit reset the device
// would outlive the state mutex and callbacks that its handlers still read.
struct MindHandle {
    // The camera goes first: its stream may still call back into the rest.
    ~MindHandle() { device.reset(); }

    // Assigned from HandleTable::next in CameraInit. Numbering starts at 1, so 0 never names an
    // open camera.
    CameraHandle number = 0;
    // serialOf uses this value to tag each recorded call on this handle.
    std::string serial;
    std::unique_ptr<Device> device;
    // Takes over sharpness, contrast, gamma and mirroring when the camera lacks the feature, and
    // CameraImageProcess applies it to each converted frame.
    HostIsp isp;

    std::mutex state;  // guards everything below
    // The frame callback and its context are read by deliverFrame and replaced by
    // CameraSetCallbackFunction; the context is nulled whenever the callback is.
    CAMERA_SNAP_PROC snap = nullptr;
    void *snapContext = nullptr;
    CAMERA_CONNECTION_STATUS_CALLBACK connection = nullptr;
    void *connectionContext = nullptr;
    // CameraInit sets this to BGR8 for a colour sensor and to Mono8 otherwise.
    // CameraSetIspOutFormat limits it to Mono8, RGB8 or BGR8.
    unsigned int outputFormat = CAMERA_MEDIA_TYPE_MONO8;
    // When true, CameraImageProcess outputs Mono8 whatever outputFormat holds.
    bool monochrome = false;
    // Settings without a GenICam counterpart, kept as the library keeps them.
    int aeTarget = 0;
    bool antiFlick = false;
    bool wideDynamicRange = false;
    // Set by the set_online_detect_interval command of CameraCommonCall, and only to a value above
    // zero.
    int onlineDetectMs = 0;
};

// Numbers taken from next are never handed out again, even after a handle is closed.
struct HandleTable {
    std::mutex lock;
    std::map<CameraHandle, std::unique_ptr<MindHandle>> handles;
    CameraHandle next = 1;
};

HandleTable &table()
{
    // Allocated once and never deleted, so the table is never destroyed at program exit.
    static auto *handles = new HandleTable;
    return *handles;
}

// Returns null for any handle not in the table, including 0 and closed handles.
MindHandle *find(CameraHandle camera)
{
    HandleTable &t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    const auto it = t.handles.find(camera);
    return it == t.handles.end() ? nullptr : it->second.get();
}

// Returns an empty serial for an unknown handle, so calls on bad handles are still recorded, just
// without a serial.
std::string serialOf(CameraHandle camera)
{
    const MindHandle *h = find(camera);
    return h ? h->serial : std::string();
}

// NotFound and NotSupported both map to CAMERA_STATUS_NOT_SUPPORTED. The return after the switch
// covers values outside the enumeration.
CameraSdkStatus codeOf(Status status)
{
    switch (status) {
    case Status::Ok: return CAMERA_STATUS_SUCCESS;
    case Status::NotFound:
    case Status::NotSupported: return CAMERA_STATUS_NOT_SUPPORTED;
    case Status::OutOfRange: return CAMERA_STATUS_PARAMETER_OUT_OF_BOUND;
    case Status::InvalidArgument: return CAMERA_STATUS_PARAMETER_INVALID;
    case Status::AccessDenied: return CAMERA_STATUS_ACCESS_DENY;
    case Status::Disconnected: return CAMERA_STATUS_DEVICE_LOST;
    case Status::BadState: return CAMERA_STATUS_NOT_INITIALIZED;
    case Status::Failed: return CAMERA_STATUS_FAILED;
    }
    return CAMERA_STATUS_FAILED;
}

// Zero-fills the whole field and copies at most N−1 characters, so the field always ends in a NUL
// and longer text is cut short.
template <size_t N>
void putText(char (&field)[N], const std::string &text)
{
    std::memset(field, 0, N);
    std::strncpy(field, text.c_str(), N - 1);
}

// Any transport not listed yields an empty port name.
const char *portOf(Transport transport)
{
    switch (transport) {
    case Transport::GigEVision: return "NET";
    case Transport::Usb3Vision: return "USB3";
    case Transport::Emulated: return "EMULATED";
    }
    return "";
}

// The host processor's ranges of the settings a camera lacks.
tSdkRange hostRange(IspLevel level)
{
    // setImageSetting checks values against these ranges, and CameraGetCapability reports them
    // when the camera has no feature of its own.
    switch (level) {
    case IspLevel::Sharpness: return {0, 100};
    case IspLevel::Contrast: return {0, 200};
    case IspLevel::Gamma: return {0, 250};
    }
    return {0, 0};
}

// Media types of a camera: its colour format first, then Mono8.
std::vector<uint32_t> mediaTypes(Device &device)
{
    // Only the first of these formats that the camera offers is used, so the list holds at most
    // two entries. A colour sensor offering BayerGB8, RGB8 and Mono8 gives {BayerGB8, Mono8}, and
    // a mono sensor without Mono8 gives an empty list. CameraSetMediaType indexes this list.
    static const uint32_t kColourPreference[] = {PixelFormat::BayerRG8, PixelFormat::BayerBG8,
                                                 PixelFormat::BayerGR8, PixelFormat::BayerGB8,
                                                 PixelFormat::RGB8, PixelFormat::BGR8};
    const std::vector<uint32_t> offered = device.pixelFormats();
    auto offers = [&](uint32_t f) { return std::find(offered.begin(), offered.end(), f) != offered.end(); };
    std::vector<uint32_t> types;
    if (device.isColourSensor()) {
        for (uint32_t f : kColourPreference) {
            if (offers(f)) {
                types.push_back(f);
                break;
            }
        }
    }
    if (offers(PixelFormat::Mono8))
        types.push_back(PixelFormat::Mono8);
    return types;
}

// Runs from the device's frame handler. The callback is copied under the lock and called after the
// lock is released, so a callback that itself calls CameraSetCallbackFunction does not deadlock on
// the non-recursive mutex.
void deliverFrame(MindHandle *h, const FrameView &frame)
{
    CAMERA_SNAP_PROC snap = nullptr;
    void *context = nullptr;
    {
        std::lock_guard<std::mutex> guard(h->state);
        snap = h->snap;
        context = h->snapContext;
    }
    if (!snap)
        return;
    // Zero-initialised, so header fields not filled below reach the callback as zero.
    tSdkFrameHead head{};
    head.mediaType = frame.pixelFormat;
    head.bytes = unsigned(frame.bytes);
    head.width = frame.width;
    head.height = frame.height;
    head.frameId = unsigned(frame.frameId);
    head.timestampNs = frame.timestampNs;
    head.hostCaptureUs = frame.capturedUs;
    snap(h->number, const_cast<unsigned char *>(frame.data), &head, context);
}

// Uses the same copy-then-call pattern as deliverFrame, reporting 1 for link up and 0 for link
// down.
void reportLink(MindHandle *h, bool up)
{
    CAMERA_CONNECTION_STATUS_CALLBACK callback = nullptr;
    void *context = nullptr;
    {
        std::lock_guard<std::mutex> guard(h->state);
        callback = h->connection;
        context = h->connectionContext;
    }
    if (callback)
        callback(h->number, up ? 1u : 0u, context);
}

// Writes nothing when result is null or size is zero. Otherwise it truncates to size−1 characters
// and sets the NUL itself, since strncpy leaves none on overflow.
void putResult(char *result, unsigned int size, const char *text)
{
    if (result && size > 0) {
        std::strncpy(result, text, size - 1);
        result[size - 1] = '\0';
    }
}

// A library call on an opened camera: recorded when a test records, failed
// when a test chose so, refused without an open camera; body does the rest.
template <typename Body, typename... Args>
CameraSdkStatus onCamera(const char *function, CameraHandle camera, Body &&body, const Args &...args)
{
    // The scope is built before the handle is checked, so a forced failure wins over
    // CAMERA_STATUS_NOT_INITIALIZED for an unknown handle.
    SdkCallScope call(function, serialOf(camera), args...);
    if (call.failed())
        return CAMERA_STATUS_FAILED;
    // A handle whose device is null counts as not initialized.
    MindHandle *h = find(camera);
    if (!h || !h->device)
        return CAMERA_STATUS_NOT_INITIALIZED;
    return body(*h, *h->device);
}

// A call that needs only the handle, not the camera.
template <typename Body, typename... Args>
CameraSdkStatus onHandle(const char *function, CameraHandle camera, Body &&body, const Args &...args)
{
    // Same order as onCamera, but the body gets only the handle, so it also runs when the handle
    // holds no device.
    SdkCallScope call(function, serialOf(camera), args...);
    if (call.failed())
        return CAMERA_STATUS_FAILED;
    MindHandle *h = find(camera);
    return h ? body(*h) : CAMERA_STATUS_NOT_INITIALIZED;
}

// Settings kept by the library for what GenICam has no feature for.
template <typename Setting>
CameraSdkStatus keep(const char *function, CameraHandle camera, Setting &&apply, int value)
{
    // The value is passed only for recording. apply runs with state already locked, so it must not
    // lock state again. Any known handle gets success.
    return onHandle(function, camera, [&](MindHandle &h) {
        std::lock_guard<std::mutex> guard(h.state);
        apply(h);
        return CAMERA_STATUS_SUCCESS;
    }, value);
}

// Contrast, gamma and sharpness: the camera's feature, or the host processor
// within its own ranges.
CameraSdkStatus setImageSetting(const char *function, IspLevel level, CameraHandle camera, int value)
{
    // A value outside the host range is refused only when the camera lacks the feature; otherwise
    // setImageLevel decides. For example, contrast 250 on a camera without a Contrast feature
    // fails against the host range 0–200.
    return onCamera(function, camera, [&](MindHandle &h, Device &device) {
        const tSdkRange range = hostRange(level);
        if ((value < range.min || value > range.max) && !device.has(featureOf(level)))
            return CAMERA_STATUS_PARAMETER_OUT_OF_BOUND;
        return codeOf(setImageLevel(device, h.isp, level, value));
    }, value);
}

CameraSdkStatus getImageSetting(const char *function, IspLevel level, CameraHandle camera, int *value)
{
    return onCamera(function, camera, [&](MindHandle &h, Device &device) {
        return codeOf(getImageLevel(device, h.isp, level, value));
    });
}

}  // namespace

// Checks only that both strings are non-null and stores nothing.
CameraSdkStatus CameraSetSysOption(const char *option, const char *value)
{
    SdkCallScope call("CameraSetSysOption", std::string(), option, value);
    if (call.failed())
        return CAMERA_STATUS_FAILED;
    return option && value ? CAMERA_STATUS_SUCCESS : CAMERA_STATUS_PARAMETER_INVALID;
}

CameraSdkStatus CameraEnumerateDevice(tSdkCameraDevInfo *list, int *count)
{
    // A null count is recorded as −1.
    SdkCallScope call("CameraEnumerateDevice", std::string(), count ? *count : -1);
    if (call.failed())
        return CAMERA_STATUS_FAILED;
    // On entry *count is the number of records list can hold; on success it becomes the number
    // written.
    if (!list || !count || *count < 0)
        return CAMERA_STATUS_PARAMETER_INVALID;
    const auto devices = DeviceCore::instance().listDevices(Vendor::MindVision);
    // With room for 2 records and 3 cameras, two records are filled and *count becomes 2. A
    // capacity of 0 yields NO_DEVICE_FOUND even when cameras exist.
    const int listed = std::min(*count, int(devices.size()));
    for (int i = 0; i < listed; ++i) {
        const DeviceIdentity &identity = devices[size_t(i)];
        tSdkCameraDevInfo &record = list[i];
        std::memset(&record, 0, sizeof record);
        putText(record.productSeries, identity.vendorName);
        putText(record.productName, identity.modelName);
        // The friendly name falls back to the model name when the camera has no user name.
        putText(record.friendlyName, identity.userName.empty() ? identity.modelName : identity.userName);
        putText(record.vendorName, identity.vendorName);
        putText(record.portType, portOf(identity.transport));
        putText(record.serialNumber, identity.serial);
        // CameraInit looks the camera up again by this id.
        record.instance = identity.id;
    }
    *count = listed;
    return listed > 0 ? CAMERA_STATUS_SUCCESS : CAMERA_STATUS_NO_DEVICE_FOUND;
}

CameraSdkStatus CameraInit(const tSdkCameraDevInfo *device, int paramLoadMode, int team, CameraHandle *camera)
{
    // serialNumber may fill its field without a terminating NUL, so strnlen bounds the read to the
    // field size.
    const std::string serial =
        device ? std::string(device->serialNumber, strnlen(device->serialNumber, sizeof device->serialNumber))
               : std::string();
    SdkCallScope call("CameraInit", std::string(), serial, paramLoadMode, team);
    if (call.failed())
        return CAMERA_STATUS_FAILED;
    if (!device || !camera)
        return CAMERA_STATUS_PARAMETER_INVALID;
    // The serial must also match, so a record whose id now names a different camera is refused.
    const auto identity = DeviceCore::instance().knownDevice(device->instance);
    if (!identity || identity->serial != serial)
        return CAMERA_STATUS_NO_DEVICE_FOUND;
    Status status = Status::Failed;
    std::unique_ptr<Device> opened = DeviceCore::instance().open(identity->id, &status);
    if (!opened)
        return status == Status::NotFound ? CAMERA_STATUS_NO_DEVICE_FOUND : codeOf(status);

    auto handle = std::make_unique<MindHandle>();
    MindHandle *h = handle.get();
    h->serial = identity->serial;
    h->outputFormat = opened->isColourSensor() ? CAMERA_MEDIA_TYPE_BGR8 : CAMERA_MEDIA_TYPE_MONO8;
    // The handlers capture the raw handle pointer. This holds because ~MindHandle destroys the
    // device before the rest of the handle.
    opened->setFrameHandler([h](const FrameView &frame) { deliverFrame(h, frame); });
    opened->setLinkHandler([h](bool up) { reportLink(h, up); });
    h->device = std::move(opened);

    HandleTable &t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    // The number is taken and the handle inserted under the table lock, so numbers stay unique.
    // find sees the handle only once it is inserted.
    h->number = t.next++;
    *camera = h->number;
    t.handles[h->number] = std::move(handle);
    return CAMERA_STATUS_SUCCESS;
}

CameraSdkStatus CameraUnInit(CameraHandle camera)
{
    // The serial is read before the handle leaves the table, so the call is recorded with it.
    SdkCallScope call("CameraUnInit", serialOf(camera));
    std::unique_ptr<MindHandle> closing;
    {
        HandleTable &t = table();
        std::lock_guard<std::mutex> guard(t.lock);
        const auto it = t.handles.find(camera);
        if (it == t.handles.end())
            return CAMERA_STATUS_NOT_INITIALIZED;
        // The handle is moved out under the lock and destroyed after the lock is released, so
        // other handles stay reachable while this camera closes.
        closing = std::move(it->second);
        t.handles.erase(it);
    }
    closing.reset();  // stops the stream and closes the camera
    // A forced failure is reported only after the camera has already been closed. An unknown
    // handle returns NOT_INITIALIZED even when failure was forced.
    return call.failed() ? CAMERA_STATUS_FAILED : CAMERA_STATUS_SUCCESS;
}

CameraSdkStatus CameraGetCapability(CameraHandle camera, tSdkCameraCapability *capability)
{
    return onCamera("CameraGetCapability", camera, [&](MindHandle &, Device &device) {
        if (!capability)
            return CAMERA_STATUS_PARAMETER_INVALID;
        std::memset(capability, 0, sizeof *capability);
        NumericValue width;
        NumericValue height;
        // The maxima of Width and Height are reported as the sensor size. A failing Width returns
        // its own status, while a failing Height returns CAMERA_STATUS_FAILED.
        const Status sized = device.getNumber("Width", &width);
        if (sized != Status::Ok || device.getNumber("Height", &height) != Status::Ok)
            return codeOf(sized == Status::Ok ? Status::Failed : sized);
        capability->maxWidth = int(width.max);
        capability->maxHeight = int(height.max);
        capability->isMonoSensor = device.isColourSensor() ? 0 : 1;
        const std::pair<IspLevel, tSdkRange *> ranges[] = {{IspLevel::Sharpness, &capability->sharpnessRange},
                                                           {IspLevel::Contrast, &capability->contrastRange},
                                                           {IspLevel::Gamma, &capability->gammaRange}};
        // Each range comes from the camera's feature in whole units, or else from hostRange, which
        // overwrites anything a failed read left behind.
        for (const auto &range : ranges) {
            if (device.getWholeUnits(featureOf(range.first), nullptr, &range.second->min, &range.second->max)
                != Status::Ok)
                *range.second = hostRange(range.first);
        }
        capability->frameSpeedCount = kFrameSpeeds;
        return CAMERA_STATUS_SUCCESS;
    });
}

CameraSdkStatus CameraPlay(CameraHandle camera)
{
    return onCamera("CameraPlay", camera, [](MindHandle &, Device &device) { return codeOf(device.startStream()); });
}

CameraSdkStatus CameraStop(CameraHandle camera)
{
    // The result of stopStream is ignored, so this reports success for any open camera.
    return onCamera("CameraStop", camera, [](MindHandle &, Device &device) {
        device.stopStream();
        return CAMERA_STATUS_SUCCESS;
    });
}

CameraSdkStatus CameraSetCallbackFunction(CameraHandle camera, CAMERA_SNAP_PROC callback, void *context,
                                          CAMERA_SNAP_PROC *previous)
{
    // The old callback is handed back before it is replaced. Only whether a callback was given is
    // recorded, not its address.
    return onHandle("CameraSetCallbackFunction", camera, [&](MindHandle &h) {
        std::lock_guard<std::mutex> guard(h.state);
        if (previous)
            *previous = h.snap;
        h.snap = callback;
        h.snapContext = callback ? context : nullptr;
        return CAMERA_STATUS_SUCCESS;
    }, callback != nullptr);
}

CameraSdkStatus CameraSetConnectionStatusCallback(CameraHandle camera,
                                                  CAMERA_CONNECTION_STATUS_CALLBACK callback, void *context)
{
    return onHandle("CameraSetConnectionStatusCallback", camera, [&](MindHandle &h) {
        std::lock_guard<std::mutex> guard(h.state);
        h.connection = callback;
        h.connectionContext = callback ? context : nullptr;
        return CAMERA_STATUS_SUCCESS;
    }, callback != nullptr);
}

CameraSdkStatus CameraImageProcess(CameraHandle camera, const unsigned char *raw, unsigned char *out,
                                   tSdkFrameHead *head)
{
    // Converts the frame described by head into the chosen output format, applies the host
    // processor, and rewrites head to describe the result.
    return onHandle("CameraImageProcess", camera, [&](MindHandle &h) {
        if (!raw || !out || !head)
            return CAMERA_STATUS_PARAMETER_INVALID;
        unsigned int format;
        {
            std::lock_guard<std::mutex> guard(h.state);
            format = h.monochrome ? CAMERA_MEDIA_TYPE_MONO8 : h.outputFormat;
        }
        const FrameView source = FrameView::packed(raw, head->bytes, head->width, head->height, head->mediaType);
        // Negative sizes clamp to 0. A 640×480 frame assumes room for 1,228,800 output bytes.
        const size_t room =
            size_t(std::max(0, head->width)) * size_t(std::max(0, head->height)) * kBytesPerOutputPixel;
        // Any frame the converter refuses, including one too large for that room, is reported as
        // an invalid parameter.
        if (!convertFrame(source, format, out, room))
            return CAMERA_STATUS_PARAMETER_INVALID;
        // The host processor runs on the converted pixels, in the output format.
        h.isp.apply(out, head->width, head->height, format);
        head->mediaType = format;
        // The byte count is recomputed for the output format, since it generally differs from the
        // raw frame's count.
        head->bytes = unsigned(packedFrameBytes(head->width, head->height, format));
        return CAMERA_STATUS_SUCCESS;
    });
}

CameraSdkStatus CameraGetImageResolution(CameraHandle camera, tSdkImageResolution *resolution)
{
    return onCamera("CameraGetImageResolution", camera, [&](MindHandle &, Device &device) {
        if (!resolution)
            return CAMERA_STATUS_PARAMETER_INVALID;
        int x = 0, y = 0, width = 0, height = 0;
        const Status read = device.getRegion(&x, &y, &width, &height);
        if (read != Status::Ok)
            return codeOf(read);
        std::memset(resolution, 0, sizeof *resolution);
        resolution->index = kUserDefinedResolution;
        resolution->hOffsetFov = x;
        resolution->vOffsetFov = y;
        // The output size always equals the field of view, since only a region without scaling is
        // read.
        resolution->widthFov = resolution->width = width;
        resolution->heightFov = resolution->height = height;
        return CAMERA_STATUS_SUCCESS;
    });
}

CameraSdkStatus CameraSetImageResolution(CameraHandle camera, const tSdkImageResolution *resolution)
{
    // Exists only so the recorded arguments can be read when resolution is null; the body then
    // rejects the call.
    const tSdkImageResolution none{-1, -1, -1, -1, -1, -1, -1};
    const tSdkImageResolution &r = resolution ? *resolution : none;
    return onCamera("CameraSetImageResolution", camera, [&](MindHandle &, Device &device) {
        if (!resolution)
            return CAMERA_STATUS_PARAMETER_INVALID;
        // Scaling, meaning an output size that differs from the field of view, is refused.
        if (r.width != r.widthFov || r.height != r.heightFov)
            return CAMERA_STATUS_NOT_SUPPORTED;
        return codeOf(device.setRegion(r.hOffsetFov, r.vOffsetFov, r.widthFov, r.heightFov));
    }, r.index, r.hOffsetFov, r.vOffsetFov, r.widthFov, r.heightFov, r.width, r.height);
}

CameraSdkStatus CameraSetIspOutFormat(CameraHandle camera, unsigned int format)
{
    return onHandle("CameraSetIspOutFormat", camera, [&](MindHandle &h) {
        // Only these three formats are accepted. Monochrome output is a separate flag set by
        // CameraSetMonochrome.
        if (format != CAMERA_MEDIA_TYPE_MONO8 && format != CAMERA_MEDIA_TYPE_RGB8 && format != CAMERA_MEDIA_TYPE_BGR8)
            return CAMERA_STATUS_PARAMETER_INVALID;
        std::lock_guard<std::mutex> guard(h.state);
        h.outputFormat = format;
        return CAMERA_STATUS_SUCCESS;
    }, sdkHex(format));
}

CameraSdkStatus CameraSetMonochrome(CameraHandle camera, int enable)
{
    return keep("CameraSetMonochrome", camera, [&](MindHandle &h) { h.monochrome = enable != 0; }, enable);
}

CameraSdkStatus CameraSetMediaType(CameraHandle camera, int index)
{
    return onCamera("CameraSetMediaType", camera, [&](MindHandle &, Device &device) {
        // For a colour camera with a Bayer format, index 0 selects that Bayer format and index 1
        // selects Mono8.
        const std::vector<uint32_t> types = mediaTypes(device);
        if (index < 0 || size_t(index) >= types.size())
            return CAMERA_STATUS_PARAMETER_OUT_OF_BOUND;
        return codeOf(device.setEnumValue("PixelFormat", types[size_t(index)]));
    }, index);
}

CameraSdkStatus CameraCommonCall(CameraHandle camera, const char *command, char *result, unsigned int resultSize)
{
    return onCamera("CameraCommonCall", camera, [&](MindHandle &h, Device &device) {
        if (!command)
            return CAMERA_STATUS_PARAMETER_INVALID;
        // Commands take the form name(argument). Because open must be above 0, both a missing '('
        // (−1) and an empty name (0) are refused.
        const QString text = QString::fromUtf8(command).trimmed();
        const int open = text.indexOf(QLatin1Char('('));
        if (open <= 0 || !text.endsWith(QLatin1Char(')'))) {
            putResult(result, resultSize, "bad command");
            return CAMERA_STATUS_PARAMETER_INVALID;
        }
        const QString name = text.left(open).trimmed();
        // The length size−open−2 drops both parentheses. For example, " set_awdr_enable( true ) "
        // yields the name set_awdr_enable and the argument true.
        const QString argument = text.mid(open + 1, text.size() - open - 2).trimmed();

        if (name == QLatin1String("set_online_detect_interval")) {
            bool ok = false;
            const int ms = argument.toInt(&ok);
            // Non-numeric text, zero and negative values are all refused.
            if (!ok || ms <= 0) {
                putResult(result, resultSize, "bad interval");
                return CAMERA_STATUS_PARAMETER_INVALID;
            }
            {
                std::lock_guard<std::mutex> guard(h.state);
                h.onlineDetectMs = ms;
            }
            // The interval is written to the heartbeat timeout only when the camera has that
            // feature, and its status is ignored, so the reply is still OK.
            if (device.has("GevHeartbeatTimeout"))
                device.setNumber("GevHeartbeatTimeout", ms);
        } else if (name == QLatin1String("set_awdr_enable")) {
            // Only the exact lowercase words true and false are accepted.
            if (argument != QLatin1String("true") && argument != QLatin1String("false")) {
                putResult(result, resultSize, "bad switch");
                return CAMERA_STATUS_PARAMETER_INVALID;
            }
            std::lock_guard<std::mutex> guard(h.state);
            h.wideDynamicRange = argument == QLatin1String("true");
        } else {
            putResult(result, resultSize, "unknown command");
            return CAMERA_STATUS_NOT_SUPPORTED;
        }
        putResult(result, resultSize, "OK");
        return CAMERA_STATUS_SUCCESS;
    }, command);
}

CameraSdkStatus CameraSetTriggerMode(CameraHandle camera, int mode)
{
    return onCamera("CameraSetTriggerMode", camera, [&](MindHandle &, Device &device) {
        // Mode 0 turns triggering off, mode 1 uses a software trigger and mode 2 uses Line0. The
        // source is set first, and TriggerMode stays untouched if setting the source fails.
        if (mode == 0)
            return codeOf(device.setEnumEntry("TriggerMode", "Off"));
        if (mode != 1 && mode != 2)
            return CAMERA_STATUS_PARAMETER_OUT_OF_BOUND;
        const Status source = device.setEnumEntry("TriggerSource", mode == 1 ? "Software" : "Line0");
        return codeOf(source == Status::Ok ? device.setEnumEntry("TriggerMode", "On") : source);
    }, mode);
}

CameraSdkStatus CameraSetExposureTime(CameraHandle camera, double exposureUs)
{
    return onCamera("CameraSetExposureTime", camera, [&](MindHandle &, Device &device) {
        return codeOf(device.setNumber("ExposureTime", exposureUs));
    }, exposureUs);
}

CameraSdkStatus CameraGetExposureTime(CameraHandle camera, double *exposureUs)
{
    return onCamera("CameraGetExposureTime", camera, [&](MindHandle &, Device &device) {
        if (!exposureUs)
            return CAMERA_STATUS_PARAMETER_INVALID;
        NumericValue value;
        const Status read = device.getNumber("ExposureTime", &value);
        // *exposureUs is left unchanged when the read fails.
        if (read == Status::Ok)
            *exposureUs = value.value;
        return codeOf(read);
    });
}

CameraSdkStatus CameraSetAeState(CameraHandle camera, int automatic)
{
    return onCamera("CameraSetAeState", camera, [&](MindHandle &, Device &device) {
        return codeOf(device.setEnumEntry("ExposureAuto", automatic ? "Continuous" : "Off"));
    }, automatic);
}

CameraSdkStatus CameraSetAeTarget(CameraHandle camera, int target)
{
    // The target is only stored and is never sent to the camera.
    return keep("CameraSetAeTarget", camera, [&](MindHandle &h) { h.aeTarget = target; }, target);
}

CameraSdkStatus CameraSetAeExposureRange(CameraHandle camera, double minUs, double maxUs)
{
    return onCamera("CameraSetAeExposureRange", camera, [&](MindHandle &, Device &device) {
        // Equal limits are allowed; only a minimum above the maximum is refused.
        if (minUs > maxUs)
            return CAMERA_STATUS_PARAMETER_INVALID;
        // Succeeds without writing anything when the camera lacks either limit feature.
        if (!device.has("AutoExposureTimeLowerLimit") || !device.has("AutoExposureTimeUpperLimit"))
            return CAMERA_STATUS_SUCCESS;  // kept by the automatic exposure the camera has
        const Status lower = device.setNumber("AutoExposureTimeLowerLimit", minUs);
        // The lower limit is written first; if it fails, the upper limit is not written.
        return codeOf(lower == Status::Ok ? device.setNumber("AutoExposureTimeUpperLimit", maxUs) : lower);
    }, minUs, maxUs);
}

CameraSdkStatus CameraSetAntiFlick(CameraHandle camera, int enable)
{
    return keep("CameraSetAntiFlick", camera, [&](MindHandle &h) { h.antiFlick = enable != 0; }, enable);
}

CameraSdkStatus CameraGetAeAnalogGainRange(CameraHandle camera, int *min, int *max)
{
    return onCamera("CameraGetAeAnalogGainRange", camera, [&](MindHandle &, Device &device) {
        if (!min || !max)
            return CAMERA_STATUS_PARAMETER_INVALID;
        // The minimum is rounded up and the maximum down, with slack for float error. A min of
        // 1.0000000001 gives 1 rather than 2, and a max of 15.9999999999 gives 16 rather than 15.
        NumericValue gain;
        const Status read = device.getNumber("Gain", &gain);
        if (read != Status::Ok)
            return codeOf(read);
        *min = int(std::ceil(gain.min - kRoundingSlack));
        *max = int(std::floor(gain.max + kRoundingSlack));
        return CAMERA_STATUS_SUCCESS;
    });
}

CameraSdkStatus CameraSetAnalogGain(CameraHandle camera, int gain)
{
    return onCamera("CameraSetAnalogGain", camera, [&](MindHandle &, Device &device) {
        return codeOf(device.setNumber("Gain", gain));
    }, gain);
}

CameraSdkStatus CameraGetAnalogGain(CameraHandle camera, int *gain)
{
    return onCamera("CameraGetAnalogGain", camera, [&](MindHandle &, Device &device) {
        if (!gain)
            return CAMERA_STATUS_PARAMETER_INVALID;
        NumericValue value;
        const Status read = device.getNumber("Gain", &value);
        // Rounded to the nearest whole number, so 3.6 becomes 4. *gain is left unchanged when the
        // read fails.
        if (read == Status::Ok)
            *gain = int(std::lround(value.value));
        return codeOf(read);
    });
}

CameraSdkStatus CameraSetContrast(CameraHandle camera, int contrast)
{
    return setImageSetting("CameraSetContrast", IspLevel::Contrast, camera, contrast);
}

CameraSdkStatus CameraGetContrast(CameraHandle camera, int *contrast)
{
    return getImageSetting("CameraGetContrast", IspLevel::Contrast, camera, contrast);
}

CameraSdkStatus CameraSetGamma(CameraHandle camera, int gamma)
{
    return setImageSetting("CameraSetGamma", IspLevel::Gamma, camera, gamma);
}

CameraSdkStatus CameraGetGamma(CameraHandle camera, int *gamma)
{
    return getImageSetting("CameraGetGamma", IspLevel::Gamma, camera, gamma);
}

CameraSdkStatus CameraSetSharpness(CameraHandle camera, int sharpness)
{
    return setImageSetting("CameraSetSharpness", IspLevel::Sharpness, camera, sharpness);
}

CameraSdkStatus CameraGetSharpness(CameraHandle camera, int *sharpness)
{
    return getImageSetting("CameraGetSharpness", IspLevel::Sharpness, camera, sharpness);
}

CameraSdkStatus CameraSetOnceWB(CameraHandle camera)
{
    return onCamera("CameraSetOnceWB", camera, [](MindHandle &, Device &device) {
        // Asks the camera for a single white-balance pass.
        return codeOf(device.setEnumEntry("BalanceWhiteAuto", "Once"));
    });
}

CameraSdkStatus CameraSetWbMode(CameraHandle camera, int automatic)
{
    return onCamera("CameraSetWbMode", camera, [&](MindHandle &, Device &device) {
        return codeOf(device.setEnumEntry("BalanceWhiteAuto", automatic ? "Continuous" : "Off"));
    }, automatic);
}

CameraSdkStatus CameraSetMirror(CameraHandle camera, int direction, int enable)
{
    return onCamera("CameraSetMirror", camera, [&](MindHandle &h, Device &device) {
        // Direction 0 flips horizontally and 1 flips vertically. The camera's Reverse feature is
        // preferred; without it, the host processor takes the flip instead.
        if (direction != 0 && direction != 1)
            return CAMERA_STATUS_PARAMETER_INVALID;
        const char *feature = direction == 0 ? "ReverseX" : "ReverseY";
        if (device.has(feature))
            return codeOf(device.setBool(feature, enable != 0));
        if (direction == 0)
            h.isp.setMirrorX(enable != 0);
        else
            h.isp.setMirrorY(enable != 0);
        return CAMERA_STATUS_SUCCESS;
    }, direction, enable);
}

CameraSdkStatus CameraSetFrameSpeed(CameraHandle camera, int speed)
{
    return onCamera("CameraSetFrameSpeed", camera, [&](MindHandle &, Device &device) {
        // Only speeds 0, 1 and 2 are accepted.
        if (speed < 0 || speed >= kFrameSpeeds)
            return CAMERA_STATUS_PARAMETER_OUT_OF_BOUND;
        NumericValue rate;
        const Status read = device.getNumber("AcquisitionFrameRate", &rate);
        if (read != Status::Ok)
            return codeOf(read);
        // Enabling the frame-rate limit is attempted when the feature exists, and its status is
        // ignored.
        if (device.has("AcquisitionFrameRateEnable"))
            device.setBool("AcquisitionFrameRateEnable", true);
        // The target is maximum × (speed+1)/3, floored at the minimum. With a maximum of 90 the
        // speeds give 30, 60 and 90; with a minimum of 2 and a maximum of 3, speed 0 gives 2
        // rather than 1.
        const double wanted = std::max(rate.min, rate.max * (speed + 1) / kFrameSpeeds);
        return codeOf(device.setNumber("AcquisitionFrameRate", wanted));
    }, speed);
}

CameraSdkStatus CameraLoadParameter(CameraHandle camera, int team)
{
    return onCamera("CameraLoadParameter", camera, [&](MindHandle &h, Device &device) {
        std::string userSet;
        // The default team maps to the Default user set. Teams 0–3 map to UserSet1–UserSet4, and
        // any other value is refused.
        if (team == PARAMETER_TEAM_DEFAULT)
            userSet = "Default";
        else if (team >= 0 && team <= kLastUserSetTeam)
            userSet = "UserSet" + std::to_string(team + 1);
        else
            return CAMERA_STATUS_PARAMETER_INVALID;
        // The user set must be selected before UserSetLoad is executed, because the load acts on
        // the selected set.
        const Status selected = device.setEnumEntry("UserSetSelector", userSet);
        if (selected != Status::Ok)
            return codeOf(selected);
        const Status loaded = device.execute("UserSetLoad");
        // The host processor's settings are reset only when the Default set loads successfully;
        // loading a user set leaves them as they are.
        if (loaded == Status::Ok && team == PARAMETER_TEAM_DEFAULT)
            h.isp.restoreDefaults();
        return codeOf(loaded);
    }, team);
}
