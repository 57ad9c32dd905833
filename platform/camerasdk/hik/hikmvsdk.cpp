/*
 * Puts the Hikrobot MV_CC_ functions on the shared device core. MV_CC_EnumDevices rebuilds a
 * process-wide list of records, and MV_CC_CreateHandle turns one record's device number into a
 * heap-allocated HikHandle. MV_CC_OpenDevice opens a core Device and routes its frames and link
 * changes to deliverFrame and reportLink. Those two read the registered callbacks under the
 * handle's mutex and call them outside it. Every other call runs through onDevice or onHandle,
 * which check the handle and turn core Status values into MV_E_ codes with codeOf. The required
 * order is enumerate, create, open, then grab or read features; destroying the handle closes the
 * camera.
 */
#include "hikmvsdk.h"

#include "coredevice.h"
#include "devicecore.h"
#include "pixelconvert.h"
#include "sdkcall.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

using namespace camcore;

namespace {

// What a handle holds. The callbacks are read on the grab and link threads.
struct HikHandle {
    // The camera goes first: its stream may still call back into the rest.
    ~HikHandle() { device.reset(); }

    // The core's id taken from knownDevice at creation; MV_CC_OpenDevice opens by this number
    // alone.
    uint32_t deviceNumber = 0;
    // Given to every SdkCallScope through serialOf, so calls are attributed to the camera even
    // before it is opened.
    std::string serial;
    // Null until MV_CC_OpenDevice and again after MV_CC_CloseDevice; onDevice answers
    // MV_E_CALLORDER while it is null.
    std::unique_ptr<Device> device;

    // Guards the four fields below, so a callback and its user pointer are always read as a pair
    // from one registration.
    std::mutex callbacks;
    MvImageCallback imageCallback = nullptr;
    void *imageUser = nullptr;
    MvExceptionCallback exceptionCallback = nullptr;
    void *exceptionUser = nullptr;
};

// The records of the last enumeration; the list hands out pointers into it.
std::vector<std::unique_ptr<MV_CC_DEVICE_INFO>> &deviceRecords()
{
    // Allocated and never destroyed, so the pointers handed out in a device list stay valid
    // through static destruction at exit.
    static auto *records = new std::vector<std::unique_ptr<MV_CC_DEVICE_INFO>>;
    return *records;
}

std::mutex &recordsLock()
{
    static auto *lock = new std::mutex;
    return *lock;
}

// NotFound maps to MV_E_SUPPORT because, for a feature, it means the camera lacks it.
// MV_CC_OpenDevice turns a missing device into MV_E_NODATA itself.
int codeOf(Status status)
{
    switch (status) {
    case Status::Ok: return MV_OK;
    case Status::NotFound: return MV_E_SUPPORT;
    case Status::NotSupported: return MV_E_SUPPORT;
    case Status::OutOfRange:
    case Status::InvalidArgument: return MV_E_PARAMETER;
    case Status::AccessDenied: return MV_E_ACCESS_DENIED;
    case Status::Disconnected: return MV_E_NETER;
    case Status::BadState: return MV_E_CALLORDER;
    case Status::Failed: return MV_E_UNKNOW;
    }
    // Reached only for a Status value outside the listed cases.
    return MV_E_UNKNOW;
}

// Copies text into a fixed field; the field ends in a NUL only when the text
// is shorter, as a camera's own registers do.
template <size_t N>
void putText(unsigned char (&field)[N], const std::string &text)
{
    // Zeroing first leaves the tail after a short text as NULs. A 20-byte serial put into the
    // 16-byte GigE field keeps its first 16 bytes and no terminator.
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(N, text.size()));
}

unsigned int ipv4Of(const std::string &address)
{
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (std::sscanf(address.c_str(), "%u.%u.%u.%u", &a, &b, &c, &d) != 4)
        return 0;
    return (a << 24) | (b << 16) | (c << 8) | d;
}

// The reverse of putText: strnlen stops at N, so a full field without a NUL reads as all N bytes.
template <size_t N>
std::string fieldText(const unsigned char (&field)[N])
{
    const auto *text = reinterpret_cast<const char *>(field);
    return std::string(text, strnlen(text, N));
}

// Any layer other than USB is read from the GigE part; used only to record the serial for
// MV_CC_CreateHandle.
std::string recordSerial(const MV_CC_DEVICE_INFO &device)
{
    return device.tLayerType == MV_USB_DEVICE ? fieldText(device.usb.serialNumber)
                                              : fieldText(device.gige.serialNumber);
}

HikHandle *handleOf(void *handle)
{
    return static_cast<HikHandle *>(handle);
}

// An empty serial for a null handle lets the call still be recorded before it is refused.
std::string serialOf(void *handle)
{
    return handle ? handleOf(handle)->serial : std::string();
}

// Null both for a null handle and for a handle that is not open; onDevice tells the two apart.
Device *openDeviceOf(void *handle)
{
    return handle ? handleOf(handle)->device.get() : nullptr;
}

// Runs on the grab thread. The callback is called after the lock is released, so it may
// re-register callbacks on the same handle without deadlocking.
void deliverFrame(HikHandle *h, const FrameView &frame)
{
    MvImageCallback callback = nullptr;
    void *user = nullptr;
    {
        std::lock_guard<std::mutex> guard(h->callbacks);
        callback = h->imageCallback;
        user = h->imageUser;
    }
    if (!callback)
        return;
    // Sizes and the frame id are narrowed to unsigned for the record.
    MV_FRAME_OUT_INFO info{};
    info.width = unsigned(frame.width);
    info.height = unsigned(frame.height);
    info.pixelType = frame.pixelFormat;
    info.frameNum = unsigned(frame.frameId);
    info.frameLen = unsigned(frame.bytes);
    info.timestampNs = frame.timestampNs;
    info.hostCaptureUs = frame.capturedUs;
    callback(const_cast<unsigned char *>(frame.data), &info, user);
}

void reportLink(HikHandle *h, bool up)
{
    if (up)
        return;  // the library reports only the loss
    MvExceptionCallback callback = nullptr;
    void *user = nullptr;
    {
        std::lock_guard<std::mutex> guard(h->callbacks);
        callback = h->exceptionCallback;
        user = h->exceptionUser;
    }
    if (callback)
        callback(MV_EXCEPTION_DEV_DISCONNECT, user);
}

// A library call on an opened camera: recorded when a test records, failed
// when a test chose so, refused without an open camera; body does the rest.
template <typename Body, typename... Args>
int onDevice(const char *function, void *handle, Body &&body, const Args &...args)
{
    // The scope is opened before any check, so a refused call is still recorded and a failure
    // chosen by a test wins over a bad handle.
    SdkCallScope call(function, serialOf(handle), args...);
    if (call.failed())
        return MV_E_UNKNOW;
    Device *device = openDeviceOf(handle);
    // Null handle gives MV_E_HANDLE; a created but unopened handle gives MV_E_CALLORDER.
    if (!device)
        return handle ? MV_E_CALLORDER : MV_E_HANDLE;
    return body(*device);
}

// A call on a handle, open or not.
template <typename Body, typename... Args>
int onHandle(const char *function, void *handle, Body &&body, const Args &...args)
{
    // For calls that are valid before the camera is open: opening, registering callbacks and pixel
    // conversion.
    SdkCallScope call(function, serialOf(handle), args...);
    if (call.failed())
        return MV_E_UNKNOW;
    return handle ? body(*handleOf(handle)) : MV_E_HANDLE;
}

// A null key is refused without asking the device.
int readNumber(Device &device, const char *key, NumericValue *number)
{
    return key ? codeOf(device.getNumber(key, number)) : MV_E_PARAMETER;
}

// The output is written only on MV_OK and in the record's order of current value, maximum,
// minimum; doubles are truncated toward zero, so 12.7 reads as 12.
int readInt(Device &device, const char *key, MVCC_INTVALUE *value)
{
    NumericValue number;
    const int result = value ? readNumber(device, key, &number) : MV_E_PARAMETER;
    if (result == MV_OK)
        *value = {int64_t(number.value), int64_t(number.max), int64_t(number.min)};
    return result;
}

int readFloat(Device &device, const char *key, MVCC_FLOATVALUE *value)
{
    NumericValue number;
    const int result = value ? readNumber(device, key, &number) : MV_E_PARAMETER;
    if (result == MV_OK)
        *value = {float(number.value), float(number.max), float(number.min)};
    return result;
}

}  // namespace

int MV_CC_EnumDevices(unsigned int layerTypes, MV_CC_DEVICE_INFO_LIST *list)
{
    SdkCallScope call("MV_CC_EnumDevices", std::string(), layerTypes);
    if (call.failed())
        return MV_E_UNKNOW;
    if (!list)
        return MV_E_PARAMETER;

    // The lock covers the clear and the rebuild. Clearing frees the records that an earlier list
    // points to, which is why a list is valid only until the next enumeration.
    std::lock_guard<std::mutex> guard(recordsLock());
    auto &records = deviceRecords();
    records.clear();
    for (const DeviceIdentity &identity : DeviceCore::instance().listDevices(Vendor::Hikrobot)) {
        const bool usb = identity.transport == Transport::Usb3Vision;
        // Cameras of layers not asked for are skipped; after MV_MAX_DEVICE_NUM records the rest
        // are dropped so deviceInfo is never overrun.
        if (!(layerTypes & (usb ? MV_USB_DEVICE : MV_GIGE_DEVICE)) || records.size() >= MV_MAX_DEVICE_NUM)
            continue;
        auto record = std::make_unique<MV_CC_DEVICE_INFO>();
        std::memset(record.get(), 0, sizeof(MV_CC_DEVICE_INFO));
        record->tLayerType = usb ? MV_USB_DEVICE : MV_GIGE_DEVICE;
        // This number, not the serial, is what MV_CC_CreateHandle looks up.
        record->deviceNumber = identity.id;
        if (usb) {
            putText(record->usb.vendorName, identity.vendorName);
            putText(record->usb.modelName, identity.modelName);
            putText(record->usb.serialNumber, identity.serial);
            putText(record->usb.userDefinedName, identity.userName);
        } else {
            record->gige.currentIp = ipv4Of(identity.address);
            putText(record->gige.manufacturerName, identity.vendorName);
            putText(record->gige.modelName, identity.modelName);
            putText(record->gige.serialNumber, identity.serial);
            putText(record->gige.userDefinedName, identity.userName);
        }
        records.push_back(std::move(record));
    }
    // Zeroing leaves every slot past deviceNum null.
    std::memset(list, 0, sizeof(MV_CC_DEVICE_INFO_LIST));
    list->deviceNum = unsigned(records.size());
    for (size_t i = 0; i < records.size(); ++i)
        list->deviceInfo[i] = records[i].get();
    return MV_OK;
}

int MV_CC_CreateHandle(void **handle, const MV_CC_DEVICE_INFO *device)
{
    SdkCallScope call("MV_CC_CreateHandle", std::string(), device ? recordSerial(*device) : std::string());
    if (call.failed())
        return MV_E_UNKNOW;
    if (!handle || !device)
        return MV_E_PARAMETER;
    // Only the record's device number is used; a number the core no longer knows gives
    // MV_E_NODATA.
    const auto identity = DeviceCore::instance().knownDevice(device->deviceNumber);
    if (!identity)
        return MV_E_NODATA;
    // Owned by the caller through the opaque pointer until MV_CC_DestroyHandle.
    auto *h = new HikHandle;
    h->deviceNumber = identity->id;
    h->serial = identity->serial;
    *handle = h;
    return MV_OK;
}

int MV_CC_DestroyHandle(void *handle)
{
    SdkCallScope call("MV_CC_DestroyHandle", serialOf(handle));
    // Unlike onHandle, a failure chosen by a test is reported only after the delete, so the handle
    // is freed even then.
    if (!handle)
        return MV_E_HANDLE;
    delete handleOf(handle);  // closes the camera with it
    return call.failed() ? MV_E_UNKNOW : MV_OK;
}

int MV_CC_OpenDevice(void *handle, unsigned int accessMode, unsigned short switchoverKey)
{
    // The access mode and switchover key are only recorded.
    return onHandle("MV_CC_OpenDevice", handle, [](HikHandle &h) -> int {
        // A second open on the same handle is refused.
        if (h.device)
            return MV_E_CALLORDER;
        Status status = Status::Failed;
        h.device = DeviceCore::instance().open(h.deviceNumber, &status);
        if (!h.device)
            return status == Status::NotFound ? MV_E_NODATA : codeOf(status);
        // The handlers keep a raw pointer. This works because they live in the Device, which the
        // HikHandle owns and destroys before its other members.
        HikHandle *self = &h;
        h.device->setFrameHandler([self](const FrameView &frame) { deliverFrame(self, frame); });
        h.device->setLinkHandler([self](bool up) { reportLink(self, up); });
        return MV_OK;
    }, accessMode, unsigned(switchoverKey));
}

int MV_CC_CloseDevice(void *handle)
{
    SdkCallScope call("MV_CC_CloseDevice", serialOf(handle));
    if (!handle)
        return MV_E_HANDLE;
    // Closing an unopened handle is a no-op and still answers MV_OK; a chosen failure is reported
    // only after the close.
    handleOf(handle)->device.reset();
    return call.failed() ? MV_E_UNKNOW : MV_OK;
}

int MV_CC_RegisterImageCallBack(void *handle, MvImageCallback callback, void *user)
{
    // A null callback clears the registration, after which deliverFrame drops frames.
    return onHandle("MV_CC_RegisterImageCallBack", handle, [&](HikHandle &h) -> int {
        std::lock_guard<std::mutex> guard(h.callbacks);
        h.imageCallback = callback;
        h.imageUser = user;
        return MV_OK;
    });
}

int MV_CC_RegisterExceptionCallBack(void *handle, MvExceptionCallback callback, void *user)
{
    return onHandle("MV_CC_RegisterExceptionCallBack", handle, [&](HikHandle &h) -> int {
        std::lock_guard<std::mutex> guard(h.callbacks);
        h.exceptionCallback = callback;
        h.exceptionUser = user;
        return MV_OK;
    });
}

int MV_CC_StartGrabbing(void *handle)
{
    return onDevice("MV_CC_StartGrabbing", handle, [](Device &device) -> int { return codeOf(device.startStream()); });
}

int MV_CC_StopGrabbing(void *handle)
{
    // The core's result is ignored, so stopping always answers MV_OK on an open camera.
    return onDevice("MV_CC_StopGrabbing", handle, [](Device &device) -> int {
        device.stopStream();
        return MV_OK;
    });
}

int MV_CC_GetIntValue(void *handle, const char *key, MVCC_INTVALUE *value)
{
    return onDevice("MV_CC_GetIntValue", handle, [&](Device &device) -> int { return readInt(device, key, value); }, key);
}

int MV_CC_SetIntValue(void *handle, const char *key, int64_t value)
{
    // Integer and float setters both pass through setNumber as a double.
    return onDevice("MV_CC_SetIntValue", handle, [&](Device &device) -> int {
        return key ? codeOf(device.setNumber(key, double(value))) : MV_E_PARAMETER;
    }, key, static_cast<long long>(value));
}

int MV_CC_GetFloatValue(void *handle, const char *key, MVCC_FLOATVALUE *value)
{
    return onDevice("MV_CC_GetFloatValue", handle, [&](Device &device) -> int { return readFloat(device, key, value); },
                    key);
}

int MV_CC_SetFloatValue(void *handle, const char *key, float value)
{
    return onDevice("MV_CC_SetFloatValue", handle, [&](Device &device) -> int {
        return key ? codeOf(device.setNumber(key, double(value))) : MV_E_PARAMETER;
    }, key, value);
}

int MV_CC_GetEnumValue(void *handle, const char *key, unsigned int *value)
{
    return onDevice("MV_CC_GetEnumValue", handle, [&](Device &device) -> int {
        if (!key || !value)
            return MV_E_PARAMETER;
        int64_t entry = 0;
        const Status status = device.getEnum(key, &entry);
        // The entry is narrowed to unsigned and written only on success.
        if (status == Status::Ok)
            *value = unsigned(entry);
        return codeOf(status);
    }, key);
}

int MV_CC_SetEnumValue(void *handle, const char *key, unsigned int value)
{
    return onDevice("MV_CC_SetEnumValue", handle, [&](Device &device) -> int {
        return key ? codeOf(device.setEnumValue(key, int64_t(value))) : MV_E_PARAMETER;
    }, key, value);
}

int MV_CC_GetBoolValue(void *handle, const char *key, bool *value)
{
    return onDevice("MV_CC_GetBoolValue", handle, [&](Device &device) -> int {
        return key && value ? codeOf(device.getBool(key, value)) : MV_E_PARAMETER;
    }, key);
}

int MV_CC_SetBoolValue(void *handle, const char *key, bool value)
{
    return onDevice("MV_CC_SetBoolValue", handle, [&](Device &device) -> int {
        return key ? codeOf(device.setBool(key, value)) : MV_E_PARAMETER;
    }, key, value);
}

int MV_CC_SetCommandValue(void *handle, const char *key)
{
    return onDevice("MV_CC_SetCommandValue", handle, [&](Device &device) -> int {
        return key ? codeOf(device.execute(key)) : MV_E_PARAMETER;
    }, key);
}

int MV_CC_GetStringValue(void *handle, const char *key, MVCC_STRINGVALUE *value)
{
    return onDevice("MV_CC_GetStringValue", handle, [&](Device &device) -> int {
        if (!key || !value)
            return MV_E_PARAMETER;
        std::string text;
        const Status status = device.getString(key, &text);
        // The text is cut to 255 bytes, always followed by a NUL; on failure the caller's buffer
        // is left as it was.
        if (status == Status::Ok) {
            std::memset(value->curValue, 0, sizeof value->curValue);
            std::strncpy(value->curValue, text.c_str(), sizeof value->curValue - 1);
        }
        return codeOf(status);
    }, key);
}

int MV_CC_GetGain(void *handle, MVCC_FLOATVALUE *value)
{
    // Fixed feature names; an older-named camera is served by the core's lookup, not here.
    return onDevice("MV_CC_GetGain", handle, [&](Device &device) -> int { return readFloat(device, "Gain", value); });
}

int MV_CC_GetSharpness(void *handle, MVCC_INTVALUE *value)
{
    return onDevice("MV_CC_GetSharpness", handle, [&](Device &device) -> int { return readInt(device, "Sharpness", value); });
}

int MV_CC_GetGamma(void *handle, MVCC_FLOATVALUE *value)
{
    return onDevice("MV_CC_GetGamma", handle, [&](Device &device) -> int { return readFloat(device, "Gamma", value); });
}

int MV_CC_ConvertPixelType(void *handle, MV_CC_PIXEL_CONVERT_PARAM *param)
{
    // Needs a handle but not an open camera, since the conversion runs on the host.
    return onHandle("MV_CC_ConvertPixelType", handle, [&](HikHandle &) -> int {
        if (!param || !param->srcData || !param->dstBuffer)
            return MV_E_PARAMETER;
        const FrameView source = FrameView::packed(param->srcData, param->srcDataLen, int(param->width),
                                                   int(param->height), param->srcPixelType);
        // A needed size of 0 means the destination type has no packed size; it is reported as a
        // short buffer, before convertFrame can say it is unsupported.
        const size_t needed = packedFrameBytes(source.width, source.height, param->dstPixelType);
        // An incomplete source view, one whose srcDataLen is too short for its size and type, is
        // refused before any destination check.
        if (!source.isComplete())
            return MV_E_PARAMETER;
        if (needed == 0 || needed > param->dstBufferSize)
            return MV_E_NOENOUGH_BUF;
        if (!convertFrame(source, param->dstPixelType, param->dstBuffer, param->dstBufferSize))
            return MV_E_SUPPORT;
        // dstLen is written only when the conversion succeeded.
        param->dstLen = unsigned(needed);
        return MV_OK;
    }, sdkHex(param ? param->srcPixelType : 0), sdkHex(param ? param->dstPixelType : 0));
}
