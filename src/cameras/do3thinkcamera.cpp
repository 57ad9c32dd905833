/*
 * Drives Do3think cameras through their library. enumerate fills a process-wide table of device
 * records and hands out indices into it; create copies the indexed record into the new camera, and
 * openCamera opens the device by its friendly name, reads its region as the frame size and
 * registers the stream and disconnect callbacks with the camera as context. The library's grab
 * thread calls write, which skips frames by the frame-rate level, drops frames of a wrong size or
 * format and hands the rest to the frame buffer. reconnect reopens under the shared search lock.
 */
#include "cameras/do3thinkcamera.h"

#include "cameras/cameradrivers.h"
#include "params/systemparam.h"

#include "dvpsdk.h"

#include <QDebug>

#include <cstring>
#include <vector>

namespace {

constexpr dvpInt32 kOpenMode = DVP_OPEN_NORMAL;
constexpr dvpInt32 kColourTarget = DVP_FORMAT_RGB24;
constexpr dvpInt32 kGreyTarget = DVP_FORMAT_MONO8;
constexpr dvpUint32 kLinkTimeoutMs = 500;
constexpr dvpInt32 kTriggerSource = DVP_TRIGGER_SOURCE_LINE1;
constexpr int kMicrosecondsPerMillisecond = 1000;
constexpr int kRgbBytesPerPixel = 3;

// Grows with every device an enumeration reads; a CameraInfo's index is its
// device's place here. Each enumeration starts it afresh, so an index
// always means the device it was given for.
std::vector<dvpCameraInfo> &deviceTable()
{
    // Allocated once and never freed, so it stays valid to the end of the process.
    static auto *table = new std::vector<dvpCameraInfo>;
    return *table;
}

QByteArray serialOf(const dvpCameraInfo &record)
{
    // Bounded by the library field's size, so a record without a NUL is never read past.
    return terminatedText(record.serialNumber, int(sizeof record.serialNumber));
}

QByteArray friendlyNameOf(const dvpCameraInfo &record)
{
    return terminatedText(record.friendlyName, int(sizeof record.friendlyName));
}

}  // namespace

struct Do3thinkCamera::Library {
    // Filled only when create's index falls inside the device table; otherwise it stays zeroed.
    dvpCameraInfo device{};  // zero: none at create
    // Kept so loadDefaultsAndRead can put back the size the frame buffer was allocated for.
    dvpRegion region{};      // read at openCamera, written back by loadDefaultsAndRead
};

struct Do3thinkCamera::Callbacks {
    static dvpInt32 stream(dvpHandle, dvpInt32, void *context, dvpFrame *frame, void *buffer)
    {
        // The context is the camera passed at registration in openCamera; a null frame or buffer
        // is ignored.
        if (context && frame && buffer)
            write(*static_cast<Do3thinkCamera *>(context), *frame, static_cast<const unsigned char *>(buffer));
        return 0;
    }

    static dvpInt32 event(dvpHandle, dvpInt32, void *context, dvpInt32)
    {
        // Only the disconnect event is registered, so any call here marks the link lost.
        if (auto *camera = static_cast<Do3thinkCamera *>(context))
            camera->setLinkUp(false);
        return 0;
    }

    static void write(Do3thinkCamera &camera, const dvpFrame &frame, const unsigned char *data);
};

Do3thinkCamera::Do3thinkCamera(const CameraInfo &info)
    : CameraDriverBase(info), library(std::make_unique<Library>())
{
}

Do3thinkCamera::~Do3thinkCamera()
{
    closeCamera();
}

QString Do3thinkCamera::iid() const
{
    return kDo3thinkCameraIid;
}

QList<CameraInfo> Do3thinkCamera::enumerate()
{
    dvpUint32 count = 0;
    if (dvpRefresh(&count) != DVP_STATUS_OK) {
        qInfo("Do3thinkCamera find camera fail");
        return {};
    }
    // The count is capped at kMaxDevices before any record is read.
    count = qMin(count, dvpUint32(kMaxDevices));
    auto &table = deviceTable();
    // Clearing first keeps indices from an earlier enumeration from pointing at other devices.
    table.clear();
    QList<CameraInfo> devices;
    for (dvpUint32 i = 0; i < count; ++i) {
        dvpCameraInfo record;
        std::memset(&record, 0, sizeof record);
        if (dvpEnum(i, &record) != DVP_STATUS_OK) {
            qInfo("Do3thinkCamera Enumerate fail!");
            // A record that fails to read is skipped and not added to the table.
            continue;
        }
        CameraInfo info;
        // The index is the table position, not the library's position, so it stays correct when a
        // record was skipped; e.g. if device 0 fails and device 1 succeeds, the index is 0.
        info.index = int(table.size());
        info.iid = kDo3thinkCameraIid;
        info.setSerial(serialOf(record));
        table.push_back(record);
        devices.append(info);
    }
    return devices;
}

CameraInterface *Do3thinkCamera::create(const CameraInfo &info)
{
    auto *camera = new Do3thinkCamera(info);
    const auto &table = deviceTable();
    if (info.index >= 0 && size_t(info.index) < table.size())
        camera->library->device = table[size_t(info.index)];
    return camera;
}

void Do3thinkCamera::applyImageSettings()
{
    // These states are turned on again after every open and every reload of defaults, and the
    // target format follows the slot's colour flag.
    dvpSetGammaState(handle, 1);
    dvpSetContrastState(handle, 1);
    dvpSetSharpnessState(handle, 1);
    dvpSetTargetFormat(handle, isColor() ? kColourTarget : kGreyTarget);
}

bool Do3thinkCamera::openCamera()
{
    // Releases any earlier handle, so a reconnect reopens cleanly.
    closeCamera();
    const QByteArray name = friendlyNameOf(library->device);
    dvpHandle opened = 0;
    if (dvpOpenByName(name.constData(), kOpenMode, &opened) != DVP_STATUS_OK)
        return false;
    handle = opened;

    dvpSensorInfo sensor;
    std::memset(&sensor, 0, sizeof sensor);
    // The sensor type is updated only when the read succeeds; otherwise the previous value stays.
    if (dvpGetSensorInfo(handle, &sensor) == DVP_STATUS_OK)
        colourSensor = sensor.pixelType != 0;

    applyImageSettings();
    dvpSetConfigString(handle, "HdrEnable", "false");
    dvpSetAeOperation(handle, DVP_AE_OP_OFF);

    // Zeroed before the read, so a failed read gives a size of 0 x 0, which setFrameDimensions
    // rejects, keeping the previous size.
    library->region = dvpRegion{};
    dvpGetRoi(handle, &library->region);
    setFrameDimensions(library->region.W, library->region.H);

    dvpSetLinkTimeout(handle, kLinkTimeoutMs);
    dvpRegisterEventCallback(handle, &Callbacks::event, DVP_EVENT_DISCONNECTED, this);
    dvpRegisterStreamCallback(handle, &Callbacks::stream, DVP_STREAM_EVENT_PROCESSED, this);

    // The link is marked up before the frame buffer is sized; reopenAndStart then sets it from the
    // combined open and start result.
    setLinkUp(true);
    allocateFrameBuffer();
    // Lets the next dropped frame after this open log one warning again.
    frameWarned = false;
    return true;
}

void Do3thinkCamera::closeCamera()
{
    if (handle)
        dvpClose(handle);
    // Zeroing the handle makes a second close, such as the destructor after stopAndClose, do
    // nothing.
    handle = 0;
}

bool Do3thinkCamera::startGrab()
{
    dvpBool valid = 0;
    dvpIsValid(handle, &valid);
    dvpInt32 state = DVP_STREAM_STOPPED;
    // An invalid handle or an unreadable stream state counts as a failure; the stream is started
    // only when it is stopped.
    if (!valid || dvpGetStreamState(handle, &state) != DVP_STATUS_OK)
        return false;
    if (state == DVP_STREAM_STOPPED)
        dvpStart(handle);
    return true;
}

void Do3thinkCamera::stopGrab()
{
    dvpBool valid = 0;
    dvpIsValid(handle, &valid);
    dvpInt32 state = DVP_STREAM_STOPPED;
    // The stream is stopped only when the handle is valid and the stream is reported as started.
    if (valid && dvpGetStreamState(handle, &state) == DVP_STATUS_OK && state == DVP_STREAM_STARTED)
        dvpStop(handle);
}

bool Do3thinkCamera::reconnect()
{
    // Marked lost first, so linkReportedLost reports the loss throughout the attempt.
    setLinkUp(false);
    // Opening by name searches again when the library's last search did not
    // find the device; another camera may search meanwhile.
    const std::lock_guard<std::mutex> searching(searchLock());
    return reopenAndStart();
}

void Do3thinkCamera::setTrigger(bool external)
{
    dvpSetTriggerState(handle, external ? 1 : 0);
    dvpSetTriggerSource(handle, kTriggerSource);
}

void Do3thinkCamera::setExposure(int milliseconds)
{
    // The value is given in milliseconds and passed to the library in microseconds, e.g. 5 becomes
    // 5000.
    dvpSetExposure(handle, double(milliseconds) * kMicrosecondsPerMillisecond);
}

void Do3thinkCamera::setGain(int value)
{
    dvpSetAnalogGain(handle, float(value));
}

void Do3thinkCamera::setContrast(int value)
{
    dvpSetContrast(handle, value);
}

void Do3thinkCamera::setGamma(int value)
{
    dvpSetGamma(handle, value);
}

void Do3thinkCamera::setSharpness(int value)
{
    dvpSetSharpness(handle, value);
}

void Do3thinkCamera::setAutoWDR(bool on)
{
    dvpSetConfigString(handle, "HdrEnable", on ? "true" : "false");
}

void Do3thinkCamera::setFrameRate(int level)
{
    // Read by write on the grab thread, so it is stored atomically.
    skip.store(level, std::memory_order_relaxed);
}

void Do3thinkCamera::loadDefaultsAndRead(SystemParam *params, int camera)
{
    // The stream is stopped while the defaults load and is started again at the end.
    stopGrab();
    dvpLoadDefault(handle);
    applyImageSettings();
    dvpSetAeOperation(handle, DVP_AE_OP_OFF);
    // Restoring the region read at open keeps frames at the allocated size; a different size would
    // be dropped in write.
    dvpSetRoi(handle, &library->region);
    setAutoWDR(params && params->autoWDR != 0);

    // Values are written back only for a slot inside the record, and each field only when its read
    // succeeded.
    if (params && camera >= 0 && camera < kCameraSlots) {
        double exposureUs = 0;
        if (dvpGetExposure(handle, &exposureUs) == DVP_STATUS_OK)
            params->exposeTime[camera] = int(exposureUs / kMicrosecondsPerMillisecond);
        float gain = 0;
        if (dvpGetAnalogGain(handle, &gain) == DVP_STATUS_OK)
            params->adjustPlus[camera] = int(gain);
        dvpInt32 value = 0;
        if (dvpGetSharpness(handle, &value) == DVP_STATUS_OK)
            params->sharp[camera] = value;
        if (dvpGetGamma(handle, &value) == DVP_STATUS_OK)
            params->gamma[camera] = value;
        if (dvpGetContrast(handle, &value) == DVP_STATUS_OK)
            params->contrast[camera] = value;
    } else {
        qWarning() << "Do3thinkCamera: no parameter record for camera slot" << camera;
    }
    startGrab();
}

// Called on the library's grab thread.
void Do3thinkCamera::Callbacks::write(Do3thinkCamera &camera, const dvpFrame &frame, const unsigned char *data)
{
    // One frame of every (skip level + 1) is taken.
    if (++camera.skipCounter <= camera.skip.load(std::memory_order_relaxed))
        return;
    // With level 0 every frame is taken; with level 2 the counter skips 1 and 2 and takes the
    // third, then resets.
    camera.skipCounter = 0;

    int width = 0;
    int height = 0;
    camera.frameSize(&width, &height);
    const bool colour = camera.isColor();
    const qsizetype pixels = qsizetype(width) * height;
    auto dropped = [&camera, &frame](const char *why) {
        // One warning per open; later drops stay silent until openCamera clears the flag.
        if (!camera.frameWarned)
            qWarning().noquote() << "Do3thinkCamera" << camera.serial() << "dropped a frame of format"
                                 << frame.format << "," << frame.width << "x" << frame.height << ":" << why;
        camera.frameWarned = true;
    };
    // Another size than opened, or another format than the slot takes,
    // would otherwise deliver the last frame's conversion again.
    if (frame.width != width || frame.height != height)
        return dropped("not the opened size");
    // The stamp is set before the format checks, so it applies to the next frame that is actually
    // handed over.
    camera.stampNextFrame(frame.hostCaptureUs);
    if (colour) {
        // A colour slot accepts RGB24 with at least 3 bytes per pixel or MONO8 with 1; e.g. 1920 x
        // 1080 RGB24 needs 6,220,800 bytes.
        const bool rgb = frame.format == DVP_FORMAT_RGB24 && qsizetype(frame.bytes) >= pixels * 3;
        const bool grey = frame.format == DVP_FORMAT_MONO8 && qsizetype(frame.bytes) >= pixels;
        if (!rgb && !grey)
            return dropped("not a colour frame");
        // The library's frame is only good during the callback: it is
        // staged as it came, and made a 32-bit frame only as it is taken.
        const qsizetype stagedBytes = rgb ? pixels * kRgbBytesPerPixel : pixels;
        uchar *staged = camera.stagingArea(stagedBytes);
        // The staging area is null before openCamera has sized the buffer, so the frame is dropped
        // without a warning.
        if (!staged)
            return;
        std::memcpy(staged, data, size_t(stagedBytes));
        camera.handOverStaged(rgb ? StagedFormat::Rgb24 : StagedFormat::Grey8);
        return;
    }
    if (frame.format != DVP_FORMAT_MONO8 || qsizetype(frame.bytes) < pixels)
        return dropped("not a grey frame");
    // A grey slot stores the library's bytes directly, with no staging step.
    camera.frameBuffer().write(data, pixels);
}
