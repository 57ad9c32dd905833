/*
 * Drives a camera through its vendor library. enumerate fills a process-wide device table, and
 * create picks the record whose serial matches. openCamera initialises the device, reads its
 * capability, sets full resolution and the output format, registers the callbacks, and allocates
 * the frame buffer. Frames then arrive on the library's thread through Callbacks::frame and write,
 * which process each frame into the staging area and hand it over. The connection callback reports
 * link changes. The setters map step values onto the capability ranges, and loadDefaultsAndRead
 * converts the device's defaults back into steps in SystemParam.
 */
#include "cameras/mindcamera.h"

#include "cameras/cameradrivers.h"
#include "cameras/rangescale.h"
#include "params/systemparam.h"

#include "mindvisionsdk.h"

#include <QDebug>

#include <array>

namespace {

constexpr int kLoadDefaultMode = -1;
constexpr int kTeamDefault = -1;
constexpr int kUserDefinedResolution = 0xFF;
constexpr int kMediaTypeColour = 0;
constexpr int kMediaTypeMono = 1;
constexpr int kTriggerContinuous = 0;
constexpr int kTriggerExternal = 2;
constexpr int kMirrorHorizontal = 0;
constexpr int kMirrorVertical = 1;
constexpr int kAutoExposureTarget = 120;
constexpr double kAutoExposureMinUs = 0;
constexpr double kAutoExposureMaxUs = 100000;
constexpr int kMicrosecondsPerMillisecond = 1000;
// The library processes into the output format applyOutputFormat sets:
// MONO8 or RGB8, at most three bytes a pixel.
constexpr int kProcessingBytesPerPixel = 3;
const char kOnlineDetect[] = "set_online_detect_interval(500)";
const char kWdrOn[] = "set_awdr_enable(true)";
const char kWdrOff[] = "set_awdr_enable(false)";

using DeviceTable = std::array<tSdkCameraDevInfo, MindCamera::kDeviceSlots>;

// Up to twelve devices of the last enumeration.
DeviceTable &deviceTable()
{
    // Allocated once and never freed, so the table is still valid during static destruction;
    // enumerate writes it and create reads it.
    static auto *table = new DeviceTable{};
    return *table;
}

QByteArray serialOf(const tSdkCameraDevInfo &record)
{
    // The serial is read only within the field's size.
    return terminatedText(record.serialNumber, int(sizeof record.serialNumber));
}

}  // namespace

struct MindCamera::Library {
    tSdkCameraDevInfo device{};  // zero: no device matched at create
    // Filled at each open; the setters and loadDefaultsAndRead read their ranges from it.
    tSdkCameraCapability capability{};
};

struct MindCamera::Callbacks {
    static void frame(CameraHandle handle, unsigned char *raw, tSdkFrameHead *head, void *context)
    {
        // Ignores calls with a null frame, header or context; the context is the MindCamera
        // registered in openCamera.
        if (raw && head && context)
            write(*static_cast<MindCamera *>(context), handle, raw, *head);
    }

    static void connection(CameraHandle, unsigned int status, void *context)
    {
        auto *camera = static_cast<MindCamera *>(context);
        if (!camera)
            return;
        // Status 0 marks the link down and 1 marks it up; other values change nothing.
        if (status == 0)
            camera->setLinkUp(false);
        else if (status == 1)
            camera->setLinkUp(true);
    }

    static void write(MindCamera &camera, CameraHandle handle, const unsigned char *raw, tSdkFrameHead head);
};

MindCamera::MindCamera(const CameraInfo &info) : CameraDriverBase(info), library(std::make_unique<Library>())
{
}

MindCamera::~MindCamera()
{
    // Closes the handle and unregisters the frame callback before the object is destroyed.
    closeCamera();
}

QString MindCamera::iid() const
{
    return kMindCameraIid;
}

QList<CameraInfo> MindCamera::enumerate()
{
    CameraSetSysOption("IpCheck", "repair");
    DeviceTable &table = deviceTable();
    // Cleared so that records from an earlier enumeration do not remain in unused slots.
    table.fill(tSdkCameraDevInfo{});
    int count = kDeviceSlots;
    // count goes in as the table's capacity and comes back as the number found; qBound keeps a
    // negative or oversized count inside the table.
    CameraEnumerateDevice(table.data(), &count);
    QList<CameraInfo> devices;
    for (int i = 0; i < qBound(0, count, kDeviceSlots); ++i) {
        CameraInfo info;
        info.index = i;
        info.iid = kMindCameraIid;
        info.setSerial(serialOf(table[size_t(i)]));
        devices.append(info);
    }
    return devices;
}

CameraInterface *MindCamera::create(const CameraInfo &info)
{
    auto *camera = new MindCamera(info);
    // Depends on enumerate having filled the table; the first record with the matching serial is
    // used.
    for (const tSdkCameraDevInfo &record : deviceTable()) {
        if (serialOf(record) == info.serialText()) {
            camera->library->device = record;
            break;
        }
    }
    return camera;
}

bool MindCamera::openCamera()
{
    // Closing first means reopening does not keep an earlier handle.
    closeCamera();
    if (CameraInit(&library->device, kLoadDefaultMode, kTeamDefault, &handle) != CAMERA_STATUS_SUCCESS) {
        // A handle of 0 is what closeCamera and startGrab treat as closed.
        handle = 0;
        return false;
    }
    library->capability = tSdkCameraCapability{};
    CameraGetCapability(handle, &library->capability);
    colourSensor = library->capability.isMonoSensor == 0;

    // Resolution comes before the frame size and buffer allocation, because applyFullResolution
    // sets the frame dimensions that write later checks each frame against.
    applyFullResolution();
    applyOutputFormat();

    CameraSetConnectionStatusCallback(handle, &Callbacks::connection, this);
    CameraSetCallbackFunction(handle, &Callbacks::frame, this, nullptr);

    CameraCommonCall(handle, kOnlineDetect, nullptr, 0);
    // Each open starts with auto exposure and WDR switched off.
    CameraSetAeState(handle, 0);
    CameraCommonCall(handle, kWdrOff, nullptr, 0);

    int width = 0;
    int height = 0;
    frameSize(&width, &height);
    allocateFrameBuffer();
    // Reset so that the first dropped frame after each open is logged again.
    frameWarned = false;
    return true;
}

void MindCamera::applyFullResolution()
{
    tSdkImageResolution resolution{};
    CameraGetImageResolution(handle, &resolution);
    // A user-defined resolution at zero offset covering the sensor's full maximum width and
    // height.
    resolution.index = kUserDefinedResolution;
    resolution.hOffsetFov = 0;
    resolution.vOffsetFov = 0;
    resolution.widthFov = resolution.width = library->capability.maxWidth;
    resolution.heightFov = resolution.height = library->capability.maxHeight;
    CameraSetImageResolution(handle, &resolution);
    setFrameDimensions(library->capability.maxWidth, library->capability.maxHeight);
}

void MindCamera::applyOutputFormat()
{
    // A mono sensor always outputs MONO8. A colour sensor outputs RGB8 when isColor() and MONO8
    // otherwise. These are the only two media types write accepts.
    if (!colourSensor) {
        CameraSetIspOutFormat(handle, CAMERA_MEDIA_TYPE_MONO8);
        CameraSetMonochrome(handle, 0);
    } else if (isColor()) {
        CameraSetMediaType(handle, kMediaTypeColour);
        CameraSetIspOutFormat(handle, CAMERA_MEDIA_TYPE_RGB8);
    } else {
        CameraSetMediaType(handle, kMediaTypeMono);
        CameraSetIspOutFormat(handle, CAMERA_MEDIA_TYPE_MONO8);
    }
}

void MindCamera::closeCamera()
{
    // The handle is cleared even when it was already 0, so repeated calls are harmless.
    if (handle) {
        CameraUnInit(handle);
        CameraSetCallbackFunction(handle, nullptr, nullptr, nullptr);
    }
    handle = 0;
}

bool MindCamera::startGrab()
{
    if (!handle)
        return false;
    CameraPlay(handle);
    return true;
}

void MindCamera::stopGrab()
{
    CameraStop(handle);
}

bool MindCamera::reconnect()
{
    // The link counts as down until a reopen succeeds.
    setLinkUp(false);
    // A table of its own: another camera may reconnect meanwhile.
    DeviceTable table{};
    int count = kDeviceSlots;
    {
        // Enumeration is done under searchLock.
        const std::lock_guard<std::mutex> searching(searchLock());
        CameraEnumerateDevice(table.data(), &count);
    }
    const QByteArray wanted = serial().toLatin1();
    for (int i = 0; i < qBound(0, count, kDeviceSlots); ++i) {
        if (serialOf(table[size_t(i)]) != wanted)
            continue;
        library->device = table[size_t(i)];
        // The first device with this camera's serial is reopened, and its result is returned; no
        // match returns false without reopening.
        return reopenAndStart();
    }
    return false;
}

QJsonObject MindCamera::autoAdjust(bool start)
{
    // Starting turns on auto exposure with target 120, a 0 to 100000 µs range and anti-flicker,
    // and returns an empty object. Stopping switches auto exposure off and reports the exposure
    // time in µs and the gain it settled on.
    if (start) {
        CameraSetAeState(handle, 1);
        CameraSetAeTarget(handle, kAutoExposureTarget);
        CameraSetAeExposureRange(handle, kAutoExposureMinUs, kAutoExposureMaxUs);
        CameraSetAntiFlick(handle, 1);
        return QJsonObject();
    }
    CameraSetAeState(handle, 0);
    double exposureUs = 0;
    int gain = 0;
    CameraGetExposureTime(handle, &exposureUs);
    CameraGetAnalogGain(handle, &gain);
    return QJsonObject{{QStringLiteral("ExposureTime"), exposureUs}, {QStringLiteral("Gain"), gain}};
}

void MindCamera::setTrigger(bool external)
{
    CameraSetTriggerMode(handle, external ? kTriggerExternal : kTriggerContinuous);
}

void MindCamera::setExposure(int milliseconds)
{
    // Milliseconds to microseconds; e.g. 5 ms becomes 5000 µs.
    CameraSetExposureTime(handle, double(milliseconds) * kMicrosecondsPerMillisecond);
}

void MindCamera::setGain(int value)
{
    int minimum = 0;
    int maximum = 0;
    CameraGetAeAnalogGainRange(handle, &minimum, &maximum);
    // Gain is (max − min) × kGainStep × value + min, truncated; e.g. a range of 100 to 500 gives
    // 400 × kGainStep × value + 100.
    CameraSetAnalogGain(handle, int(float(maximum - minimum) * kGainStep * float(value) + float(minimum)));
}

int MindCamera::scaled(int value, int steps, int minimum, int maximum) const
{
    // Integer division: a range of 0 to 100 in 20 steps gives a step of 5, so value 3 maps to 15;
    // steps of 0 would divide by zero.
    const int step = (maximum - minimum) / steps;
    return step * value + minimum;
}

void MindCamera::setContrast(int value)
{
    const tSdkRange &range = library->capability.contrastRange;
    CameraSetContrast(handle, scaled(value, kContrastSteps, range.min, range.max));
}

void MindCamera::setGamma(int value)
{
    const tSdkRange &range = library->capability.gammaRange;
    CameraSetGamma(handle, scaled(value, kGammaSteps, range.min, range.max));
}

void MindCamera::setSharpness(int value)
{
    const tSdkRange &range = library->capability.sharpnessRange;
    CameraSetSharpness(handle, scaled(value, kSharpnessSteps, range.min, range.max));
}

void MindCamera::setAutoWDR(bool on)
{
    CameraCommonCall(handle, on ? kWdrOn : kWdrOff, nullptr, 0);
}

void MindCamera::whiteBalanceOnce()
{
    CameraSetOnceWB(handle);
}

void MindCamera::setMirror(bool horizontal, bool vertical)
{
    CameraSetMirror(handle, kMirrorHorizontal, horizontal ? 1 : 0);
    CameraSetMirror(handle, kMirrorVertical, vertical ? 1 : 0);
}

void MindCamera::setFrameRate(int level)
{
    // A colour camera is given level + 1, a mono camera the level itself.
    CameraSetFrameSpeed(handle, isColor() ? level + 1 : level);
}

// Stops grabbing and loads the default parameter team. It reapplies resolution and output format
// over the defaults, then resets auto exposure, mirroring and speed. It reads the resulting
// settings back into params as step values, which is the inverse of setGain and scaled, and
// finally restarts grabbing.
void MindCamera::loadDefaultsAndRead(SystemParam *params, int camera)
{
    stopGrab();
    CameraLoadParameter(handle, PARAMETER_TEAM_DEFAULT);
    applyFullResolution();
    // White balance mode is set only on colour sensors.
    if (colourSensor)
        CameraSetWbMode(handle, 0);
    applyOutputFormat();
    const bool autoExposure = params && params->autoExposure != 0;
    CameraSetAeState(handle, autoExposure ? 1 : 0);
    CameraSetMirror(handle, kMirrorHorizontal, 0);
    CameraSetMirror(handle, kMirrorVertical, 0);
    CameraSetFrameSpeed(handle, 0);

    if (params && camera >= 0 && camera < kCameraSlots) {
        const tSdkCameraCapability &cap = library->capability;
        double exposureUs = 0;
        if (CameraGetExposureTime(handle, &exposureUs) == CAMERA_STATUS_SUCCESS)
            params->exposeTime[camera] = int(exposureUs / kMicrosecondsPerMillisecond);
        int gain = 0;
        int minimum = 0;
        int maximum = 0;
        if (CameraGetAnalogGain(handle, &gain) == CAMERA_STATUS_SUCCESS
            && CameraGetAeAnalogGainRange(handle, &minimum, &maximum) == CAMERA_STATUS_SUCCESS)
            params->adjustPlus[camera] =
                stepsAboveMinimum(gain, minimum, double(maximum - minimum) * kGainStep);
        // Each row pairs a reader with its capability range, step count and parameter field, so
        // one loop converts all three with the same step rule as scaled.
        const struct {
            CameraSdkStatus (*read)(CameraHandle, int *);
            const tSdkRange &range;
            int steps;
            int32_t *field;
        } settings[] = {
            {&CameraGetSharpness, cap.sharpnessRange, kSharpnessSteps, &params->sharp[camera]},
            {&CameraGetContrast, cap.contrastRange, kContrastSteps, &params->contrast[camera]},
            {&CameraGetGamma, cap.gammaRange, kGammaSteps, &params->gamma[camera]},
        };
        for (const auto &setting : settings) {
            int value = 0;
            if (setting.read(handle, &value) == CAMERA_STATUS_SUCCESS)
                *setting.field = stepsAboveMinimum(value, setting.range.min,
                                                   (setting.range.max - setting.range.min) / setting.steps);
        }
    } else {
        qWarning() << "MindCamera: no parameter record for camera slot" << camera;
    }

    // The frame rate is applied even when the camera slot was out of range.
    if (params)
        setFrameRate(params->captureSpeed);
    startGrab();
}

// Called on the library's grab thread.
void MindCamera::Callbacks::write(MindCamera &camera, CameraHandle handle, const unsigned char *raw,
                                  tSdkFrameHead head)
{
    int width = 0;
    int height = 0;
    camera.frameSize(&width, &height);
    // Logs only the first dropped frame after an open; later drops only keep frameWarned set.
    auto warnOnce = [&camera](const QString &why) {
        if (!camera.frameWarned)
            qWarning().noquote() << "MindCamera" << camera.serial() << "dropped a frame:" << why;
        camera.frameWarned = true;
    };
    // The library processes into the frame buffer's staging area, sized for
    // the opened resolution; a frame of another size would not fit it. A
    // failed processing hands nothing over.
    if (head.width != width || head.height != height) {
        warnOnce(QStringLiteral("%1 x %2, expected %3 x %4").arg(head.width).arg(head.height).arg(width).arg(height));
        return;
    }
    // Room for width × height × 3 bytes, enough for RGB8; a null area drops the frame without a
    // warning.
    uchar *staged = camera.stagingArea(qsizetype(width) * height * kProcessingBytesPerPixel);
    if (!staged)
        return;
    if (CameraImageProcess(handle, raw, staged, &head) != CAMERA_STATUS_SUCCESS) {
        warnOnce(QStringLiteral("the library could not process it"));
        return;
    }
    // Only the conversion into the reader's frame is left, done as it is taken.
    camera.stampNextFrame(head.hostCaptureUs);
    const bool rgb = head.mediaType == CAMERA_MEDIA_TYPE_RGB8;
    // Only MONO8 and RGB8 are handed over; another media type, or a hand-over that fails, is
    // warned about with the media type in hex.
    if ((head.mediaType != CAMERA_MEDIA_TYPE_MONO8 && !rgb)
        || !camera.handOverStaged(rgb ? StagedFormat::Rgb24 : StagedFormat::Grey8))
        warnOnce(QStringLiteral("output format 0x%1").arg(head.mediaType, 8, 16, QLatin1Char('0')));
}
