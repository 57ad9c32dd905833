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

constexpr int kFrameSpeeds = 3;  // low, normal, high
constexpr double kFloatUnits = 100.0;
constexpr int kBytesPerOutputPixel = 4;

struct MindHandle {
    // The camera goes first: its stream may still call back into the rest.
    ~MindHandle() { device.reset(); }

    CameraHandle number = 0;
    std::string serial;
    std::unique_ptr<Device> device;
    HostIsp isp;

    std::mutex state;  // guards everything below
    CAMERA_SNAP_PROC snap = nullptr;
    void *snapContext = nullptr;
    CAMERA_CONNECTION_STATUS_CALLBACK connection = nullptr;
    void *connectionContext = nullptr;
    unsigned int outputFormat = CAMERA_MEDIA_TYPE_MONO8;
    bool monochrome = false;
    bool hostMirrorX = false;
    bool hostMirrorY = false;
    // Settings without a GenICam counterpart, kept as the library keeps them.
    int aeTarget = 0;
    bool antiFlick = false;
    bool wideDynamicRange = false;
    int onlineDetectMs = 0;
};

struct HandleTable {
    std::mutex lock;
    std::map<CameraHandle, std::unique_ptr<MindHandle>> handles;
    CameraHandle next = 1;
};

HandleTable &table()
{
    static auto *handles = new HandleTable;
    return *handles;
}

MindHandle *find(CameraHandle camera)
{
    HandleTable &t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    const auto it = t.handles.find(camera);
    return it == t.handles.end() ? nullptr : it->second.get();
}

std::string serialOf(CameraHandle camera)
{
    const MindHandle *h = find(camera);
    return h ? h->serial : std::string();
}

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

template <size_t N>
void putText(char (&field)[N], const std::string &text)
{
    std::memset(field, 0, N);
    std::strncpy(field, text.c_str(), N - 1);
}

const char *portOf(Transport transport)
{
    switch (transport) {
    case Transport::GigEVision: return "NET";
    case Transport::Usb3Vision: return "USB3";
    case Transport::Emulated: return "EMULATED";
    }
    return "";
}

// The opened camera of a handle, or the reason there is none.
Device *openCamera(CameraHandle camera, MindHandle **handle, CameraSdkStatus *status)
{
    MindHandle *h = find(camera);
    *handle = h;
    if (!h || !h->device) {
        *status = CAMERA_STATUS_NOT_INITIALIZED;
        return nullptr;
    }
    *status = CAMERA_STATUS_SUCCESS;
    return h->device.get();
}

// Sharpness, contrast and gamma in the library's whole-number units.
CameraSdkStatus readUnits(Device *device, const char *feature, int *value, tSdkRange *range)
{
    NumericValue number;
    const Status status = device->getNumber(feature, &number);
    if (status != Status::Ok)
        return codeOf(status);
    const double scale = number.integer ? 1.0 : kFloatUnits;
    if (value)
        *value = int(std::lround(number.value * scale));
    if (range)
        *range = {int(std::ceil(number.min * scale - 1e-9)), int(std::floor(number.max * scale + 1e-9))};
    return CAMERA_STATUS_SUCCESS;
}

CameraSdkStatus writeUnits(Device *device, const char *feature, int value)
{
    NumericValue number;
    const Status status = device->getNumber(feature, &number);
    if (status != Status::Ok)
        return codeOf(status);
    return codeOf(device->setNumber(feature, number.integer ? value : value / kFloatUnits));
}

// The host processor's ranges of the settings a camera lacks.
tSdkRange hostRange(const char *feature)
{
    if (std::strcmp(feature, "Sharpness") == 0)
        return {0, 100};
    if (std::strcmp(feature, "Contrast") == 0)
        return {0, 200};
    return {0, 250};
}

// Media types of a camera: its colour format first, then Mono8.
std::vector<uint32_t> mediaTypes(Device *device)
{
    static const uint32_t kColourPreference[] = {PixelFormat::BayerRG8, PixelFormat::BayerBG8,
                                                 PixelFormat::BayerGR8, PixelFormat::BayerGB8,
                                                 PixelFormat::RGB8, PixelFormat::BGR8};
    const std::vector<uint32_t> offered = device->pixelFormats();
    auto offers = [&](uint32_t f) { return std::find(offered.begin(), offered.end(), f) != offered.end(); };
    std::vector<uint32_t> types;
    if (device->isColourSensor()) {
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
    tSdkFrameHead head{};
    head.mediaType = frame.pixelFormat;
    head.bytes = unsigned(frame.bytes);
    head.width = frame.width;
    head.height = frame.height;
    head.frameId = unsigned(frame.frameId);
    head.timestampNs = frame.timestampNs;
    snap(h->number, const_cast<unsigned char *>(frame.data), &head, context);
}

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

void putResult(char *result, unsigned int size, const char *text)
{
    if (result && size > 0) {
        std::strncpy(result, text, size - 1);
        result[size - 1] = '\0';
    }
}

}  // namespace

CameraSdkStatus CameraSetSysOption(const char *option, const char *value)
{
    SdkCallScope call("CameraSetSysOption", std::string(), option, value);
    if (call.failed())
        return CAMERA_STATUS_FAILED;
    return option && value ? CAMERA_STATUS_SUCCESS : CAMERA_STATUS_PARAMETER_INVALID;
}

CameraSdkStatus CameraEnumerateDevice(tSdkCameraDevInfo *list, int *count)
{
    SdkCallScope call("CameraEnumerateDevice", std::string(), count ? *count : -1);
    if (call.failed())
        return CAMERA_STATUS_FAILED;
    if (!list || !count || *count < 0)
        return CAMERA_STATUS_PARAMETER_INVALID;
    const auto devices = DeviceCore::instance().listDevices(Vendor::MindVision);
    const int listed = std::min(*count, int(devices.size()));
    for (int i = 0; i < listed; ++i) {
        const DeviceIdentity &identity = devices[size_t(i)];
        tSdkCameraDevInfo &record = list[i];
        std::memset(&record, 0, sizeof record);
        putText(record.productSeries, identity.vendorName);
        putText(record.productName, identity.modelName);
        putText(record.friendlyName, identity.userName.empty() ? identity.modelName : identity.userName);
        putText(record.vendorName, identity.vendorName);
        putText(record.portType, portOf(identity.transport));
        putText(record.serialNumber, identity.serial);
        record.instance = identity.id;
    }
    *count = listed;
    return listed > 0 ? CAMERA_STATUS_SUCCESS : CAMERA_STATUS_NO_DEVICE_FOUND;
}

CameraSdkStatus CameraInit(const tSdkCameraDevInfo *device, int paramLoadMode, int team, CameraHandle *camera)
{
    const std::string serial =
        device ? std::string(device->serialNumber, strnlen(device->serialNumber, sizeof device->serialNumber))
               : std::string();
    SdkCallScope call("CameraInit", std::string(), serial, paramLoadMode, team);
    if (call.failed())
        return CAMERA_STATUS_FAILED;
    if (!device || !camera)
        return CAMERA_STATUS_PARAMETER_INVALID;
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
    opened->setFrameHandler([h](const FrameView &frame) { deliverFrame(h, frame); });
    opened->setLinkHandler([h](bool up) { reportLink(h, up); });
    h->device = std::move(opened);

    HandleTable &t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    h->number = t.next++;
    *camera = h->number;
    t.handles[h->number] = std::move(handle);
    return CAMERA_STATUS_SUCCESS;
}

CameraSdkStatus CameraUnInit(CameraHandle camera)
{
    SdkCallScope call("CameraUnInit", serialOf(camera));
    std::unique_ptr<MindHandle> closing;
    {
        HandleTable &t = table();
        std::lock_guard<std::mutex> guard(t.lock);
        const auto it = t.handles.find(camera);
        if (it == t.handles.end())
            return CAMERA_STATUS_NOT_INITIALIZED;
        closing = std::move(it->second);
        t.handles.erase(it);
    }
    closing.reset();  // stops the stream and closes the camera
    return call.failed() ? CAMERA_STATUS_FAILED : CAMERA_STATUS_SUCCESS;
}

CameraSdkStatus CameraGetCapability(CameraHandle camera, tSdkCameraCapability *capability)
{
    SdkCallScope call("CameraGetCapability", serialOf(camera));
    if (call.failed())
        return CAMERA_STATUS_FAILED;
    MindHandle *h = nullptr;
    CameraSdkStatus status;
    Device *device = openCamera(camera, &h, &status);
    if (!device)
        return status;
    if (!capability)
        return CAMERA_STATUS_PARAMETER_INVALID;
    std::memset(capability, 0, sizeof *capability);
    NumericValue width;
    NumericValue height;
    const Status sized = device->getNumber("Width", &width);
    if (sized != Status::Ok || device->getNumber("Height", &height) != Status::Ok)
        return codeOf(sized == Status::Ok ? Status::Failed : sized);
    capability->maxWidth = int(width.max);
    capability->maxHeight = int(height.max);
    capability->isMonoSensor = device->isColourSensor() ? 0 : 1;
    const std::pair<const char *, tSdkRange *> ranges[] = {{"Sharpness", &capability->sharpnessRange},
                                                           {"Contrast", &capability->contrastRange},
                                                           {"Gamma", &capability->gammaRange}};
    for (const auto &range : ranges) {
        if (readUnits(device, range.first, nullptr, range.second) != CAMERA_STATUS_SUCCESS)
            *range.second = hostRange(range.first);
    }
    capability->frameSpeedCount = kFrameSpeeds;
    return CAMERA_STATUS_SUCCESS;
}

CameraSdkStatus CameraPlay(CameraHandle camera)
{
    SdkCallScope call("CameraPlay", serialOf(camera));
    if (call.failed())
        return CAMERA_STATUS_FAILED;
    MindHandle *h = nullptr;
    CameraSdkStatus status;
    Device *device = openCamera(camera, &h, &status);
    return device ? codeOf(device->startStream()) : status;
}

CameraSdkStatus CameraStop(CameraHandle camera)
{
    SdkCallScope call("CameraStop", serialOf(camera));
    if (call.failed())
        return CAMERA_STATUS_FAILED;
    MindHandle *h = nullptr;
    CameraSdkStatus status;
    Device *device = openCamera(camera, &h, &status);
    if (!device)
        return status;
    device->stopStream();
    return CAMERA_STATUS_SUCCESS;
}

CameraSdkStatus CameraSetCallbackFunction(CameraHandle camera, CAMERA_SNAP_PROC callback, void *context,
                                          CAMERA_SNAP_PROC *previous)
{
    SdkCallScope call("CameraSetCallbackFunction", serialOf(camera), callback != nullptr);
    if (call.failed())
        return CAMERA_STATUS_FAILED;
    MindHandle *h = find(camera);
    if (!h)
        return CAMERA_STATUS_NOT_INITIALIZED;
    std::lock_guard<std::mutex> guard(h->state);
    if (previous)
        *previous = h->snap;
    h->snap = callback;
    h->snapContext = callback ? context : nullptr;
    return CAMERA_STATUS_SUCCESS;
}

CameraSdkStatus CameraSetConnectionStatusCallback(CameraHandle camera,
                                                  CAMERA_CONNECTION_STATUS_CALLBACK callback, void *context)
{
    SdkCallScope call("CameraSetConnectionStatusCallback", serialOf(camera), callback != nullptr);
    if (call.failed())
        return CAMERA_STATUS_FAILED;
    MindHandle *h = find(camera);
    if (!h)
        return CAMERA_STATUS_NOT_INITIALIZED;
    std::lock_guard<std::mutex> guard(h->state);
    h->connection = callback;
    h->connectionContext = callback ? context : nullptr;
    return CAMERA_STATUS_SUCCESS;
}

CameraSdkStatus CameraImageProcess(CameraHandle camera, const unsigned char *raw, unsigned char *out,
                                   tSdkFrameHead *head)
{
    SdkCallScope call("CameraImageProcess", serialOf(camera));
    if (call.failed())
        return CAMERA_STATUS_FAILED;
    MindHandle *h = find(camera);
    if (!h)
        return CAMERA_STATUS_NOT_INITIALIZED;
    if (!raw || !out || !head)
        return CAMERA_STATUS_PARAMETER_INVALID;
    unsigned int format;
    bool mirrorX;
    bool mirrorY;
    {
        std::lock_guard<std::mutex> guard(h->state);
        format = h->monochrome ? CAMERA_MEDIA_TYPE_MONO8 : h->outputFormat;
        mirrorX = h->hostMirrorX;
        mirrorY = h->hostMirrorY;
    }
    const FrameView source = FrameView::packed(raw, head->bytes, head->width, head->height, head->mediaType);
    const size_t room = size_t(std::max(0, head->width)) * size_t(std::max(0, head->height)) * kBytesPerOutputPixel;
    if (!convertFrame(source, format, out, room))
        return CAMERA_STATUS_PARAMETER_INVALID;
    h->isp.setMirror(mirrorX, mirrorY);
    h->isp.apply(out, head->width, head->height, format);
    head->mediaType = format;
    head->bytes = unsigned(packedFrameBytes(head->width, head->height, format));
    return CAMERA_STATUS_SUCCESS;
}

CameraSdkStatus CameraGetImageResolution(CameraHandle camera, tSdkImageResolution *resolution)
{
    SdkCallScope call("CameraGetImageResolution", serialOf(camera));
    if (call.failed())
        return CAMERA_STATUS_FAILED;
    MindHandle *h = nullptr;
    CameraSdkStatus status;
    Device *device = openCamera(camera, &h, &status);
    if (!device)
        return status;
    if (!resolution)
        return CAMERA_STATUS_PARAMETER_INVALID;
    NumericValue x, y, width, height;
    for (const auto &feature : {std::make_pair("OffsetX", &x), std::make_pair("OffsetY", &y),
                                std::make_pair("Width", &width), std::make_pair("Height", &height)}) {
        const Status read = device->getNumber(feature.first, feature.second);
        if (read != Status::Ok && (read != Status::NotFound || feature.second == &width || feature.second == &height))
            return codeOf(read);
    }
    std::memset(resolution, 0, sizeof *resolution);
    resolution->index = 0xFF;
    resolution->hOffsetFov = int(x.value);
    resolution->vOffsetFov = int(y.value);
    resolution->widthFov = resolution->width = int(width.value);
    resolution->heightFov = resolution->height = int(height.value);
    return CAMERA_STATUS_SUCCESS;
}

CameraSdkStatus CameraSetImageResolution(CameraHandle camera, const tSdkImageResolution *resolution)
{
    SdkCallScope call("CameraSetImageResolution", serialOf(camera),
                      resolution ? resolution->index : -1, resolution ? resolution->hOffsetFov : -1,
                      resolution ? resolution->vOffsetFov : -1, resolution ? resolution->widthFov : -1,
                      resolution ? resolution->heightFov : -1, resolution ? resolution->width : -1,
                      resolution ? resolution->height : -1);
    if (call.failed())
        return CAMERA_STATUS_FAILED;
    MindHandle *h = nullptr;
    CameraSdkStatus status;
    Device *device = openCamera(camera, &h, &status);
    if (!device)
        return status;
    if (!resolution)
        return CAMERA_STATUS_PARAMETER_INVALID;
    if (resolution->width != resolution->widthFov || resolution->height != resolution->heightFov)
        return CAMERA_STATUS_NOT_SUPPORTED;
    // Offsets first to 0 so the new width and height fit, then to their place.
    const bool hasOffsets = device->has("OffsetX") && device->has("OffsetY");
    if (hasOffsets) {
        device->setNumber("OffsetX", 0);
        device->setNumber("OffsetY", 0);
    }
    Status result = device->setNumber("Width", resolution->widthFov);
    if (result == Status::Ok)
        result = device->setNumber("Height", resolution->heightFov);
    if (result == Status::Ok && hasOffsets) {
        result = device->setNumber("OffsetX", resolution->hOffsetFov);
        if (result == Status::Ok)
            result = device->setNumber("OffsetY", resolution->vOffsetFov);
    }
    return codeOf(result);
}

CameraSdkStatus CameraSetIspOutFormat(CameraHandle camera, unsigned int format)
{
    SdkCallScope call("CameraSetIspOutFormat", serialOf(camera), sdkHex(format));
    if (call.failed())
        return CAMERA_STATUS_FAILED;
    MindHandle *h = find(camera);
    if (!h)
        return CAMERA_STATUS_NOT_INITIALIZED;
    if (format != CAMERA_MEDIA_TYPE_MONO8 && format != CAMERA_MEDIA_TYPE_RGB8 && format != CAMERA_MEDIA_TYPE_BGR8)
        return CAMERA_STATUS_PARAMETER_INVALID;
    std::lock_guard<std::mutex> guard(h->state);
    h->outputFormat = format;
    return CAMERA_STATUS_SUCCESS;
}

CameraSdkStatus CameraSetMonochrome(CameraHandle camera, int enable)
{
    SdkCallScope call("CameraSetMonochrome", serialOf(camera), enable);
    if (call.failed())
        return CAMERA_STATUS_FAILED;
    MindHandle *h = find(camera);
    if (!h)
        return CAMERA_STATUS_NOT_INITIALIZED;
    std::lock_guard<std::mutex> guard(h->state);
    h->monochrome = enable != 0;
    return CAMERA_STATUS_SUCCESS;
}

CameraSdkStatus CameraSetMediaType(CameraHandle camera, int index)
{
    SdkCallScope call("CameraSetMediaType", serialOf(camera), index);
    if (call.failed())
        return CAMERA_STATUS_FAILED;
    MindHandle *h = nullptr;
    CameraSdkStatus status;
    Device *device = openCamera(camera, &h, &status);
    if (!device)
        return status;
    const std::vector<uint32_t> types = mediaTypes(device);
    if (index < 0 || size_t(index) >= types.size())
        return CAMERA_STATUS_PARAMETER_OUT_OF_BOUND;
    return codeOf(device->setEnumValue("PixelFormat", types[size_t(index)]));
}

CameraSdkStatus CameraCommonCall(CameraHandle camera, const char *command, char *result, unsigned int resultSize)
{
    SdkCallScope call("CameraCommonCall", serialOf(camera), command);
    if (call.failed())
        return CAMERA_STATUS_FAILED;
    MindHandle *h = nullptr;
    CameraSdkStatus status;
    Device *device = openCamera(camera, &h, &status);
    if (!device)
        return status;
    if (!command)
        return CAMERA_STATUS_PARAMETER_INVALID;
    const QString text = QString::fromUtf8(command).trimmed();
    const int open = text.indexOf(QLatin1Char('('));
    if (open <= 0 || !text.endsWith(QLatin1Char(')'))) {
        putResult(result, resultSize, "bad command");
        return CAMERA_STATUS_PARAMETER_INVALID;
    }
    const QString name = text.left(open).trimmed();
    const QString argument = text.mid(open + 1, text.size() - open - 2).trimmed();

    if (name == QLatin1String("set_online_detect_interval")) {
        bool ok = false;
        const int ms = argument.toInt(&ok);
        if (!ok || ms <= 0) {
            putResult(result, resultSize, "bad interval");
            return CAMERA_STATUS_PARAMETER_INVALID;
        }
        {
            std::lock_guard<std::mutex> guard(h->state);
            h->onlineDetectMs = ms;
        }
        if (device->has("GevHeartbeatTimeout"))
            device->setNumber("GevHeartbeatTimeout", ms);
    } else if (name == QLatin1String("set_awdr_enable")) {
        if (argument != QLatin1String("true") && argument != QLatin1String("false")) {
            putResult(result, resultSize, "bad switch");
            return CAMERA_STATUS_PARAMETER_INVALID;
        }
        std::lock_guard<std::mutex> guard(h->state);
        h->wideDynamicRange = argument == QLatin1String("true");
    } else {
        putResult(result, resultSize, "unknown command");
        return CAMERA_STATUS_NOT_SUPPORTED;
    }
    putResult(result, resultSize, "OK");
    return CAMERA_STATUS_SUCCESS;
}

CameraSdkStatus CameraSetTriggerMode(CameraHandle camera, int mode)
{
    SdkCallScope call("CameraSetTriggerMode", serialOf(camera), mode);
    if (call.failed())
        return CAMERA_STATUS_FAILED;
    MindHandle *h = nullptr;
    CameraSdkStatus status;
    Device *device = openCamera(camera, &h, &status);
    if (!device)
        return status;
    if (mode == 0)
        return codeOf(device->setEnumEntry("TriggerMode", "Off"));
    if (mode != 1 && mode != 2)
        return CAMERA_STATUS_PARAMETER_OUT_OF_BOUND;
    const Status source = device->setEnumEntry("TriggerSource", mode == 1 ? "Software" : "Line0");
    if (source != Status::Ok)
        return codeOf(source);
    return codeOf(device->setEnumEntry("TriggerMode", "On"));
}

CameraSdkStatus CameraSetExposureTime(CameraHandle camera, double exposureUs)
{
    SdkCallScope call("CameraSetExposureTime", serialOf(camera), exposureUs);
    if (call.failed())
        return CAMERA_STATUS_FAILED;
    MindHandle *h = nullptr;
    CameraSdkStatus status;
    Device *device = openCamera(camera, &h, &status);
    return device ? codeOf(device->setNumber("ExposureTime", exposureUs)) : status;
}

CameraSdkStatus CameraGetExposureTime(CameraHandle camera, double *exposureUs)
{
    SdkCallScope call("CameraGetExposureTime", serialOf(camera));
    if (call.failed())
        return CAMERA_STATUS_FAILED;
    MindHandle *h = nullptr;
    CameraSdkStatus status;
    Device *device = openCamera(camera, &h, &status);
    if (!device)
        return status;
    if (!exposureUs)
        return CAMERA_STATUS_PARAMETER_INVALID;
    NumericValue value;
    const Status read = device->getNumber("ExposureTime", &value);
    if (read == Status::Ok)
        *exposureUs = value.value;
    return codeOf(read);
}

CameraSdkStatus CameraSetAeState(CameraHandle camera, int automatic)
{
    SdkCallScope call("CameraSetAeState", serialOf(camera), automatic);
    if (call.failed())
        return CAMERA_STATUS_FAILED;
    MindHandle *h = nullptr;
    CameraSdkStatus status;
    Device *device = openCamera(camera, &h, &status);
    return device ? codeOf(device->setEnumEntry("ExposureAuto", automatic ? "Continuous" : "Off")) : status;
}

CameraSdkStatus CameraSetAeTarget(CameraHandle camera, int target)
{
    SdkCallScope call("CameraSetAeTarget", serialOf(camera), target);
    if (call.failed())
        return CAMERA_STATUS_FAILED;
    MindHandle *h = find(camera);
    if (!h)
        return CAMERA_STATUS_NOT_INITIALIZED;
    std::lock_guard<std::mutex> guard(h->state);
    h->aeTarget = target;
    return CAMERA_STATUS_SUCCESS;
}

CameraSdkStatus CameraSetAeExposureRange(CameraHandle camera, double minUs, double maxUs)
{
    SdkCallScope call("CameraSetAeExposureRange", serialOf(camera), minUs, maxUs);
    if (call.failed())
        return CAMERA_STATUS_FAILED;
    MindHandle *h = nullptr;
    CameraSdkStatus status;
    Device *device = openCamera(camera, &h, &status);
    if (!device)
        return status;
    if (minUs > maxUs)
        return CAMERA_STATUS_PARAMETER_INVALID;
    if (!device->has("AutoExposureTimeLowerLimit") || !device->has("AutoExposureTimeUpperLimit"))
        return CAMERA_STATUS_SUCCESS;  // kept by the automatic exposure the camera has
    const Status lower = device->setNumber("AutoExposureTimeLowerLimit", minUs);
    return codeOf(lower == Status::Ok ? device->setNumber("AutoExposureTimeUpperLimit", maxUs) : lower);
}

CameraSdkStatus CameraSetAntiFlick(CameraHandle camera, int enable)
{
    SdkCallScope call("CameraSetAntiFlick", serialOf(camera), enable);
    if (call.failed())
        return CAMERA_STATUS_FAILED;
    MindHandle *h = find(camera);
    if (!h)
        return CAMERA_STATUS_NOT_INITIALIZED;
    std::lock_guard<std::mutex> guard(h->state);
    h->antiFlick = enable != 0;
    return CAMERA_STATUS_SUCCESS;
}

CameraSdkStatus CameraGetAeAnalogGainRange(CameraHandle camera, int *min, int *max)
{
    SdkCallScope call("CameraGetAeAnalogGainRange", serialOf(camera));
    if (call.failed())
        return CAMERA_STATUS_FAILED;
    MindHandle *h = nullptr;
    CameraSdkStatus status;
    Device *device = openCamera(camera, &h, &status);
    if (!device)
        return status;
    if (!min || !max)
        return CAMERA_STATUS_PARAMETER_INVALID;
    NumericValue gain;
    const Status read = device->getNumber("Gain", &gain);
    if (read != Status::Ok)
        return codeOf(read);
    *min = int(std::ceil(gain.min - 1e-9));
    *max = int(std::floor(gain.max + 1e-9));
    return CAMERA_STATUS_SUCCESS;
}

CameraSdkStatus CameraSetAnalogGain(CameraHandle camera, int gain)
{
    SdkCallScope call("CameraSetAnalogGain", serialOf(camera), gain);
    if (call.failed())
        return CAMERA_STATUS_FAILED;
    MindHandle *h = nullptr;
    CameraSdkStatus status;
    Device *device = openCamera(camera, &h, &status);
    return device ? codeOf(device->setNumber("Gain", gain)) : status;
}

CameraSdkStatus CameraGetAnalogGain(CameraHandle camera, int *gain)
{
    SdkCallScope call("CameraGetAnalogGain", serialOf(camera));
    if (call.failed())
        return CAMERA_STATUS_FAILED;
    MindHandle *h = nullptr;
    CameraSdkStatus status;
    Device *device = openCamera(camera, &h, &status);
    if (!device)
        return status;
    if (!gain)
        return CAMERA_STATUS_PARAMETER_INVALID;
    NumericValue value;
    const Status read = device->getNumber("Gain", &value);
    if (read == Status::Ok)
        *gain = int(std::lround(value.value));
    return codeOf(read);
}

namespace {

// Contrast, gamma and sharpness: the camera's feature, or the host processor.
CameraSdkStatus setImageSetting(const char *function, const char *feature, CameraHandle camera, int value)
{
    SdkCallScope call(function, serialOf(camera), value);
    if (call.failed())
        return CAMERA_STATUS_FAILED;
    MindHandle *h = nullptr;
    CameraSdkStatus status;
    Device *device = openCamera(camera, &h, &status);
    if (!device)
        return status;
    if (device->has(feature))
        return writeUnits(device, feature, value);
    const tSdkRange range = hostRange(feature);
    if (value < range.min || value > range.max)
        return CAMERA_STATUS_PARAMETER_OUT_OF_BOUND;
    if (std::strcmp(feature, "Contrast") == 0)
        h->isp.setContrast(value);
    else if (std::strcmp(feature, "Gamma") == 0)
        h->isp.setGamma(value);
    else
        h->isp.setSharpness(value);
    return CAMERA_STATUS_SUCCESS;
}

CameraSdkStatus getImageSetting(const char *function, const char *feature, CameraHandle camera, int *value)
{
    SdkCallScope call(function, serialOf(camera));
    if (call.failed())
        return CAMERA_STATUS_FAILED;
    MindHandle *h = nullptr;
    CameraSdkStatus status;
    Device *device = openCamera(camera, &h, &status);
    if (!device)
        return status;
    if (!value)
        return CAMERA_STATUS_PARAMETER_INVALID;
    if (device->has(feature))
        return readUnits(device, feature, value, nullptr);
    if (std::strcmp(feature, "Contrast") == 0)
        *value = h->isp.contrast();
    else if (std::strcmp(feature, "Gamma") == 0)
        *value = h->isp.gamma();
    else
        *value = h->isp.sharpness();
    return CAMERA_STATUS_SUCCESS;
}

}  // namespace

CameraSdkStatus CameraSetContrast(CameraHandle camera, int contrast)
{
    return setImageSetting("CameraSetContrast", "Contrast", camera, contrast);
}

CameraSdkStatus CameraGetContrast(CameraHandle camera, int *contrast)
{
    return getImageSetting("CameraGetContrast", "Contrast", camera, contrast);
}

CameraSdkStatus CameraSetGamma(CameraHandle camera, int gamma)
{
    return setImageSetting("CameraSetGamma", "Gamma", camera, gamma);
}

CameraSdkStatus CameraGetGamma(CameraHandle camera, int *gamma)
{
    return getImageSetting("CameraGetGamma", "Gamma", camera, gamma);
}

CameraSdkStatus CameraSetSharpness(CameraHandle camera, int sharpness)
{
    return setImageSetting("CameraSetSharpness", "Sharpness", camera, sharpness);
}

CameraSdkStatus CameraGetSharpness(CameraHandle camera, int *sharpness)
{
    return getImageSetting("CameraGetSharpness", "Sharpness", camera, sharpness);
}

CameraSdkStatus CameraSetOnceWB(CameraHandle camera)
{
    SdkCallScope call("CameraSetOnceWB", serialOf(camera));
    if (call.failed())
        return CAMERA_STATUS_FAILED;
    MindHandle *h = nullptr;
    CameraSdkStatus status;
    Device *device = openCamera(camera, &h, &status);
    return device ? codeOf(device->setEnumEntry("BalanceWhiteAuto", "Once")) : status;
}

CameraSdkStatus CameraSetWbMode(CameraHandle camera, int automatic)
{
    SdkCallScope call("CameraSetWbMode", serialOf(camera), automatic);
    if (call.failed())
        return CAMERA_STATUS_FAILED;
    MindHandle *h = nullptr;
    CameraSdkStatus status;
    Device *device = openCamera(camera, &h, &status);
    return device ? codeOf(device->setEnumEntry("BalanceWhiteAuto", automatic ? "Continuous" : "Off")) : status;
}

CameraSdkStatus CameraSetMirror(CameraHandle camera, int direction, int enable)
{
    SdkCallScope call("CameraSetMirror", serialOf(camera), direction, enable);
    if (call.failed())
        return CAMERA_STATUS_FAILED;
    MindHandle *h = nullptr;
    CameraSdkStatus status;
    Device *device = openCamera(camera, &h, &status);
    if (!device)
        return status;
    if (direction != 0 && direction != 1)
        return CAMERA_STATUS_PARAMETER_INVALID;
    const char *feature = direction == 0 ? "ReverseX" : "ReverseY";
    if (device->has(feature))
        return codeOf(device->setBool(feature, enable != 0));
    std::lock_guard<std::mutex> guard(h->state);
    (direction == 0 ? h->hostMirrorX : h->hostMirrorY) = enable != 0;
    return CAMERA_STATUS_SUCCESS;
}

CameraSdkStatus CameraSetFrameSpeed(CameraHandle camera, int speed)
{
    SdkCallScope call("CameraSetFrameSpeed", serialOf(camera), speed);
    if (call.failed())
        return CAMERA_STATUS_FAILED;
    MindHandle *h = nullptr;
    CameraSdkStatus status;
    Device *device = openCamera(camera, &h, &status);
    if (!device)
        return status;
    if (speed < 0 || speed >= kFrameSpeeds)
        return CAMERA_STATUS_PARAMETER_OUT_OF_BOUND;
    NumericValue rate;
    const Status read = device->getNumber("AcquisitionFrameRate", &rate);
    if (read != Status::Ok)
        return codeOf(read);
    if (device->has("AcquisitionFrameRateEnable"))
        device->setBool("AcquisitionFrameRateEnable", true);
    const double wanted = std::max(rate.min, rate.max * (speed + 1) / kFrameSpeeds);
    return codeOf(device->setNumber("AcquisitionFrameRate", wanted));
}

CameraSdkStatus CameraLoadParameter(CameraHandle camera, int team)
{
    SdkCallScope call("CameraLoadParameter", serialOf(camera), team);
    if (call.failed())
        return CAMERA_STATUS_FAILED;
    MindHandle *h = nullptr;
    CameraSdkStatus status;
    Device *device = openCamera(camera, &h, &status);
    if (!device)
        return status;
    std::string userSet;
    if (team == PARAMETER_TEAM_DEFAULT)
        userSet = "Default";
    else if (team >= 0 && team <= 3)
        userSet = "UserSet" + std::to_string(team + 1);
    else
        return CAMERA_STATUS_PARAMETER_INVALID;
    const Status selected = device->setEnumEntry("UserSetSelector", userSet);
    if (selected != Status::Ok)
        return codeOf(selected);
    const Status loaded = device->execute("UserSetLoad");
    if (loaded == Status::Ok && team == PARAMETER_TEAM_DEFAULT) {
        h->isp.setContrast(HostIsp::kNeutral);
        h->isp.setGamma(HostIsp::kNeutral);
        h->isp.setSharpness(0);
        std::lock_guard<std::mutex> guard(h->state);
        h->hostMirrorX = h->hostMirrorY = false;
    }
    return codeOf(loaded);
}
