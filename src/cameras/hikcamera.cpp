/*
 * Drives Hikrobot cameras through the MVS library. enumerate searches GigE and USB devices, keeps
 * the Hikrobot ones in a process-wide table and reports them as CameraInfo entries. create pairs a
 * new driver with a table record by serial. openCamera opens that record, or else the first table
 * record that opens, then registers the callbacks, reads the frame size and loads the default user
 * set. The setters map the system parameters' step scales onto ranges read from the camera, and
 * loadDefaultsAndRead maps them back. Frames arrive on the library's thread and are staged in the
 * frame buffer; a disconnect event drops the link, and reconnect finds the device again by serial.
 */
#include "cameras/hikcamera.h"

#include "cameras/cameradrivers.h"
#include "cameras/rangescale.h"
#include "params/systemparam.h"

#include "hikmvsdk.h"

#include <QDebug>

#include <algorithm>
#include <cstring>

namespace {

constexpr unsigned int kDeviceTypes = MV_GIGE_DEVICE | MV_USB_DEVICE;
constexpr unsigned int kAccessMode = MV_ACCESS_Exclusive;
constexpr unsigned short kSwitchoverKey = 0;
// Below this length a serial text is not trusted to pick a device.
constexpr int kShortestMatchedSerial = 9;
constexpr int kUserSetDefault = 0;
constexpr unsigned int kTriggerOn = 1;
constexpr unsigned int kTriggerOff = 0;
constexpr unsigned int kTriggerSourceLine0 = 0;
constexpr unsigned int kGainAutoOff = 0;
constexpr int64_t kHeartbeatTimeoutMs = 1000;
constexpr int kMicrosecondsPerMillisecond = 1000;
constexpr int kRgbBytesPerPixel = 3;

template <size_t N>
QByteArray fieldText(const unsigned char (&field)[N])
{
    // The length comes from the array type, so each fixed-size field is read with its own size.
    return terminatedText(reinterpret_cast<const char *>(field), int(N));
}

// The model name and serial of a record, from the part of its transport
// layer (a USB camera's names are not in the GigE part).
QByteArray modelOf(const MV_CC_DEVICE_INFO &record)
{
    return record.tLayerType == MV_USB_DEVICE ? fieldText(record.usb.modelName) : fieldText(record.gige.modelName);
}

QByteArray serialOf(const MV_CC_DEVICE_INFO &record)
{
    return record.tLayerType == MV_USB_DEVICE ? fieldText(record.usb.serialNumber)
                                              : fieldText(record.gige.serialNumber);
}

bool isHikrobotModel(const MV_CC_DEVICE_INFO &record)
{
    const QByteArray model = modelOf(record);
    // A device counts as Hikrobot when its model name contains "Hik" or "GEV"; enumerate and
    // reconnect skip any other device.
    return model.contains("Hik") || model.contains("GEV");
}

QString resultText(int code)
{
    // The code is shown as eight zero-padded hex digits; a negative code shows its unsigned bit
    // pattern.
    return QStringLiteral("%1").arg(uint(code), 8, 16, QLatin1Char('0'));
}

// The devices the last enumerate kept, in the library's order.
std::vector<MV_CC_DEVICE_INFO> &deviceTable()
{
    // Created once and never deleted, so the table stays valid even while other static objects are
    // being destroyed.
    static auto *table = new std::vector<MV_CC_DEVICE_INFO>;
    return *table;
}

}  // namespace

struct HikCamera::DeviceRecord {
    // A copy of the library's record, so it stays valid after the library's next search replaces
    // its own list.
    MV_CC_DEVICE_INFO info;
};

struct HikCamera::Callbacks {
    static void frame(unsigned char *data, MV_FRAME_OUT_INFO *info, void *user)
    {
        // user is the HikCamera that openCamera registered.
        if (!data || !info || !user)
            return;
        write(*static_cast<HikCamera *>(user), data, *info);
    }

    static void write(HikCamera &camera, const unsigned char *data, const MV_FRAME_OUT_INFO &info);

    static void exception(unsigned int messageType, void *user)
    {
        auto *camera = static_cast<HikCamera *>(user);
        // Only a disconnect event is acted on; the dropped link is what isConnected then reports.
        if (messageType != MV_EXCEPTION_DEV_DISCONNECT || !camera)
            return;
        camera->setLinkUp(false);
        qInfo().noquote() << QStringLiteral("camera %1 disconnect").arg(camera->serial());
    }
};

HikCamera::HikCamera(const CameraInfo &info) : CameraDriverBase(info) {}

HikCamera::~HikCamera()
{
    releaseHandle();
}

QString HikCamera::iid() const
{
    return kHikCameraIid;
}

QList<CameraInfo> HikCamera::enumerate()
{
    MV_CC_DEVICE_INFO_LIST list;
    std::memset(&list, 0, sizeof list);
    auto &table = deviceTable();
    // The table is cleared before the search, so after a failed search it is empty and create
    // matches nothing.
    table.clear();
    const int result = MV_CC_EnumDevices(kDeviceTypes, &list);
    if (result != MV_OK) {
        qWarning().noquote() << "HikCamera enumerate error :" << resultText(result);
        return {};
    }
    QList<CameraInfo> devices;
    // The count is capped at the list's capacity, so a larger deviceNum cannot index past
    // deviceInfo.
    const unsigned count = std::min<unsigned>(list.deviceNum, MV_MAX_DEVICE_NUM);
    for (unsigned i = 0; i < count; ++i) {
        const MV_CC_DEVICE_INFO *record = list.deviceInfo[i];
        if (!record || !isHikrobotModel(*record))
            continue;
        CameraInfo info;
        // The index is the position in the table, not in the library's list. With other makes at
        // library positions 0 and 2, the Hikrobot devices at 1 and 3 get indices 0 and 1.
        info.index = int(table.size());
        info.iid = kHikCameraIid;
        info.setSerial(serialOf(*record));
        table.push_back(*record);
        devices.append(info);
    }
    return devices;
}

CameraInterface *HikCamera::create(const CameraInfo &info)
{
    auto *camera = new HikCamera(info);
    const QByteArray serial = info.serialText();
    // A shorter serial leaves device null, so openCamera falls back to the first table record that
    // opens.
    if (serial.size() >= kShortestMatchedSerial) {
        const auto &table = deviceTable();
        // The table is searched from its end, so with duplicate serials the last matching record
        // wins.
        for (auto it = table.rbegin(); it != table.rend(); ++it) {
            if (serialOf(*it) == serial) {
                camera->device = std::make_unique<DeviceRecord>(DeviceRecord{*it});
                break;
            }
        }
    }
    return camera;
}

bool HikCamera::openHandle(const DeviceRecord &record)
{
    void *created = nullptr;
    // A handle that fails to open is destroyed, so handle is set only for an opened device.
    if (MV_CC_CreateHandle(&created, &record.info) != MV_OK)
        return false;
    const int result = MV_CC_OpenDevice(created, kAccessMode, kSwitchoverKey);
    if (result != MV_OK) {
        qInfo().noquote() << QStringLiteral("camera open error : %1").arg(resultText(result));
        MV_CC_DestroyHandle(created);
        return false;
    }
    handle = created;
    return true;
}

void HikCamera::releaseHandle()
{
    if (!handle)
        return;
    MV_CC_CloseDevice(handle);
    MV_CC_DestroyHandle(handle);
    handle = nullptr;
}

bool HikCamera::openCamera()
{
    // A handle left from an earlier opening would keep the device busy.
    releaseHandle();
    if (device) {
        if (!openHandle(*device))
            return false;
    } else {
        bool opened = false;
        // Table records are tried in order. The first that opens becomes this camera's device and
        // its serial is adopted, which reconnect later searches for.
        for (const MV_CC_DEVICE_INFO &candidate : deviceTable()) {
            const DeviceRecord record{candidate};
            if (openHandle(record)) {
                device = std::make_unique<DeviceRecord>(record);
                setSerialText(QString::fromLatin1(serialOf(candidate)));
                opened = true;
                break;
            }
        }
        if (!opened)
            return false;
    }

    // this is the callbacks' user pointer, so the driver must outlive the open handle; the
    // destructor's releaseHandle closes it.
    MV_CC_RegisterImageCallBack(handle, &Callbacks::frame, this);
    MV_CC_RegisterExceptionCallBack(handle, &Callbacks::exception, this);

    MVCC_STRINGVALUE model;
    std::memset(&model, 0, sizeof model);
    MV_CC_GetStringValue(handle, "DeviceModelName", &model);
    const QByteArray modelName = terminatedText(model.curValue, int(sizeof model.curValue));
    // A model name ending in M is taken as monochrome; any other name, including one left empty by
    // a failed read, counts as colour.
    colourSensor = !modelName.endsWith('M');

    MVCC_INTVALUE width{};
    MVCC_INTVALUE height{};
    MV_CC_GetIntValue(handle, "Width", &width);
    MV_CC_GetIntValue(handle, "Height", &height);
    // The frame size is read once per opening, and the frame callback drops frames of any other
    // size.
    setFrameDimensions(int(width.curValue), int(height.curValue));

    // Loads user set 0, enables the sharpness and gamma features, and sets a 1000 ms GigE
    // heartbeat timeout.
    MV_CC_SetEnumValue(handle, "UserSetSelector", kUserSetDefault);
    MV_CC_SetCommandValue(handle, "UserSetLoad");
    MV_CC_SetBoolValue(handle, "SharpnessEnable", true);
    MV_CC_SetBoolValue(handle, "GammaEnable", true);
    MV_CC_SetIntValue(handle, "GevHeartbeatTimeout", kHeartbeatTimeoutMs);

    // The buffer is allocated once the size is known. Clearing frameWarned lets the first bad
    // frame of this opening be logged again.
    allocateFrameBuffer();
    frameWarned = false;
    return true;
}

void HikCamera::closeCamera()
{
    releaseHandle();
}

bool HikCamera::startGrab()
{
    return MV_CC_StartGrabbing(handle) == MV_OK;
}

void HikCamera::stopGrab()
{
    MV_CC_StopGrabbing(handle);
}

bool HikCamera::reconnect()
{
    // The link is marked down first, so it stays down when no device is found.
    setLinkUp(false);
    {
        // The list points into the library's records of its last search,
        // which another camera's search would replace.
        const std::lock_guard<std::mutex> searching(searchLock());
        MV_CC_DEVICE_INFO_LIST list;
        std::memset(&list, 0, sizeof list);
        if (MV_CC_EnumDevices(kDeviceTypes, &list) != MV_OK)
            return false;
        // Only a Hikrobot device with exactly this camera's serial is accepted.
        const QByteArray wanted = serial().toLatin1();
        const MV_CC_DEVICE_INFO *found = nullptr;
        const unsigned count = std::min<unsigned>(list.deviceNum, MV_MAX_DEVICE_NUM);
        for (unsigned i = 0; i < count && !found; ++i) {
            const MV_CC_DEVICE_INFO *record = list.deviceInfo[i];
            if (record && isHikrobotModel(*record) && serialOf(*record) == wanted)
                found = record;
        }
        if (!found)
            return false;
        // The record is copied while the lock is held, before another search can replace the
        // library's list.
        device = std::make_unique<DeviceRecord>(DeviceRecord{*found});
    }
    return reopenAndStart();
}

void HikCamera::setTrigger(bool external)
{
    if (external) {
        MV_CC_SetEnumValue(handle, "TriggerMode", kTriggerOn);
        MV_CC_SetEnumValue(handle, "TriggerSource", kTriggerSourceLine0);
    } else {
        MV_CC_SetEnumValue(handle, "TriggerMode", kTriggerOff);
    }
}

void HikCamera::setExposure(int milliseconds)
{
    // Milliseconds become microseconds: 20 ms is set as 20000.
    MV_CC_SetFloatValue(handle, "ExposureTime", float(milliseconds) * kMicrosecondsPerMillisecond);
}

void HikCamera::setGain(int value)
{
    MVCC_FLOATVALUE gain{};
    MV_CC_GetGain(handle, &gain);
    MV_CC_SetEnumValue(handle, "GainAuto", kGainAutoOff);
    // value counts 64ths of the gain range above its minimum. With a range of 0..24, value 32
    // gives 32 * 24 * 0.015625 = 12. Auto gain is switched off first.
    MV_CC_SetFloatValue(handle, "Gain", float(value) * (gain.max - gain.min) * kGainStep + gain.min);
}

void HikCamera::setSharpness(int value)
{
    MVCC_INTVALUE sharpness{};
    MV_CC_GetSharpness(handle, &sharpness);
    // The range is split into 100 steps. With 0..200 the step is 2, so value 50 sets 100; the
    // result is truncated toward zero.
    const float step = float((sharpness.max - sharpness.min) / double(kSharpnessSteps));
    MV_CC_SetIntValue(handle, "Sharpness", int64_t(step * float(value) + float(sharpness.min)));
}

void HikCamera::setGamma(int value)
{
    MVCC_FLOATVALUE gamma{};
    MV_CC_GetGamma(handle, &gamma);
    // The range is split into 250 steps. With 0..4, value 125 sets 125 * 0.016 = 2.0.
    MV_CC_SetFloatValue(handle, "Gamma", (gamma.max - gamma.min) / kGammaSteps * float(value) + gamma.min);
}

void HikCamera::setFrameRate(int level)
{
    constexpr int kLevels = int(sizeof FrameRateFactors / sizeof FrameRateFactors[0]);
    MVCC_FLOATVALUE rate{};
    MV_CC_GetFloatValue(handle, "AcquisitionFrameRate", &rate);
    // The level is clamped to the table's six entries and scales the camera's highest rate: level
    // 2 with a maximum of 60 asks for 30 frames per second.
    MV_CC_SetFloatValue(handle, "AcquisitionFrameRate", FrameRateFactors[qBound(0, level, kLevels - 1)] * rate.max);
}

void HikCamera::loadDefaultsAndRead(SystemParam *params, int camera)
{
    // The user set and pixel format are changed while grabbing is stopped, and grabbing restarts
    // before the values are read back.
    stopGrab();
    MV_CC_SetEnumValue(handle, "UserSetSelector", kUserSetDefault);
    MV_CC_SetCommandValue(handle, "UserSetLoad");
    // Bayer RG8 is chosen only when both the sensor and the slot are colour; otherwise Mono8.
    MV_CC_SetEnumValue(handle, "PixelFormat",
                       colourSensor && isColor() ? PixelType_Gvsp_BayerRG8 : PixelType_Gvsp_Mono8);
    startGrab();

    // The camera is reset even for a bad slot; only the read-back is skipped.
    if (!params || camera < 0 || camera >= kCameraSlots) {
        qWarning() << "HikCamera: no parameter record for camera slot" << camera;
        return;
    }
    MVCC_FLOATVALUE exposure{};
    if (MV_CC_GetFloatValue(handle, "ExposureTime", &exposure) == MV_OK)
        params->exposeTime[camera] = int(exposure.curValue / kMicrosecondsPerMillisecond);
    MVCC_FLOATVALUE gain{};
    if (MV_CC_GetGain(handle, &gain) == MV_OK)
        params->adjustPlus[camera] = stepsAboveMinimum(gain.curValue, gain.min, (gain.max - gain.min) * kGainStep);
    MVCC_INTVALUE sharpness{};
    if (MV_CC_GetSharpness(handle, &sharpness) == MV_OK) {
        const float step = float((sharpness.max - sharpness.min) / double(kSharpnessSteps));
        params->sharp[camera] = stepsAboveMinimum(double(sharpness.curValue), double(sharpness.min), step);
    }
    MVCC_FLOATVALUE gamma{};
    if (MV_CC_GetGamma(handle, &gamma) == MV_OK)
        params->gamma[camera] = stepsAboveMinimum(gamma.curValue, gamma.min, (gamma.max - gamma.min) / kGammaSteps);
}

// Called on the library's grab thread.
void HikCamera::Callbacks::write(HikCamera &camera, const unsigned char *data, const MV_FRAME_OUT_INFO &info)
{
    int width = 0;
    int height = 0;
    camera.frameSize(&width, &height);
    const qsizetype pixels = qsizetype(width) * height;
    // The expected size comes from the opening, and length is capped at width x height.
    const qsizetype length = std::min<qsizetype>(qsizetype(info.frameLen), pixels);
    // A zero-sized camera or an empty frame is ignored without a warning.
    if (length <= 0)
        return;
    // A frame of another size than the camera opened with (its settings were
    // changed elsewhere) or a short one would leave part of the last frame
    // behind: it is dropped rather than delivered half stale.
    if (int(info.width) != width || int(info.height) != height || length < pixels) {
        // frameWarned limits this warning to one per opening; it is shared with the conversion
        // warning below.
        if (!camera.frameWarned)
            qWarning().noquote() << "HikCamera" << camera.serial() << "dropped a frame of" << info.width << "x"
                                 << info.height << "," << info.frameLen << "bytes; expected" << width
                                 << "x" << height;
        camera.frameWarned = true;
        return;
    }

    // Colour frames, and grey frames of a colour pixel format, go through
    // the library's conversion; a monochrome sensor in a colour slot thus
    // shows grey rather than a quarter of a frame. The library converts
    // straight into the frame buffer's staging area, and the 32-bit colour
    // frame is made only as it is taken.
    const bool colour = camera.isColor();
    const bool convert = colour || info.pixelType != PixelType_Gvsp_Mono8;
    const StagedFormat format = colour ? StagedFormat::Rgb24 : StagedFormat::Grey8;
    // A 1920 x 1080 frame stages 6220800 bytes in colour and 2073600 in grey.
    const qsizetype stagedBytes = pixels * (colour ? kRgbBytesPerPixel : 1);
    uchar *staged = camera.stagingArea(stagedBytes);
    // Null while the frame buffer is not allocated.
    if (!staged)
        return;
    if (convert) {
        MV_CC_PIXEL_CONVERT_PARAM param;
        std::memset(&param, 0, sizeof param);
        param.width = info.width;
        param.height = info.height;
        param.srcPixelType = info.pixelType;
        param.srcData = data;
        param.srcDataLen = info.frameLen;
        param.dstPixelType = colour ? PixelType_Gvsp_RGB8_Packed : PixelType_Gvsp_Mono8;
        param.dstBuffer = staged;
        param.dstBufferSize = unsigned(stagedBytes);
        if (MV_CC_ConvertPixelType(camera.handle, &param) != MV_OK) {
            if (!camera.frameWarned)
                qWarning().noquote() << "HikCamera" << camera.serial() << "cannot convert pixel type"
                                     << QStringLiteral("0x%1").arg(info.pixelType, 8, 16, QLatin1Char('0'));
            camera.frameWarned = true;
            return;
        }
    } else {
        // Mono8 has one byte per pixel, and the size check above ensures frameLen is at least
        // pixels.
        std::memcpy(staged, data, size_t(pixels));
    }
    // The library's host capture time is stamped before the hand-over, so it is applied to this
    // frame.
    camera.stampNextFrame(info.hostCaptureUs);
    camera.handOverStaged(format);
}
