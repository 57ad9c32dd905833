/*
 * Builds an in-process emulated camera on Aravis's fake device and feeds it frames. The
 * constructor writes the maker's vendor and model names and the sensor size into the fake camera,
 * applies the factory registers, and hooks the UserSetLoad command so that it restores them
 * together with the extra features. Once a frames folder or a test FrameSource is set,
 * useCustomFill installs fillFrame as the fake camera's fill callback. From then on each frame
 * passes through fill, which counts it, checks it against the byte size given by setBufferBytes,
 * and draws it from the source or else from the folder player. lock guards only the range
 * overrides, and fillLock guards everything the frame thread reads.
 */
#include "emulateddevice.h"

#include "folderplayer.h"
#include "pixelconvert.h"

#include <QDebug>
#include <QString>

#include <arv.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace camcore {

namespace {

// Register map of Aravis's fake camera (its GenICam description).
constexpr guint32 kVendorNameAddress = 0x48;
constexpr guint32 kModelNameAddress = 0x68;
// Each name field is 32 bytes long, and writeName keeps its last byte zero so the stored name is
// always terminated.
constexpr guint32 kNameBytes = 32;
// The fake camera keeps a serial in 16 bytes with its terminator; a longer
// serial is known to the core in full and to the device cut short.
constexpr size_t kFakeSerialChars = 15;
// This is the lower bound of the AcquisitionFrameRate override that the constructor sets.
constexpr double kMinFrameRate = 1.0;
// applyFactoryRegisters writes this exposure, in microseconds.
constexpr double kFactoryExposureUs = 10000.0;

void writeName(ArvFakeCamera *camera, guint32 address, const std::string &name)
{
    char field[kNameBytes] = {};
    // With the zero-initialised array, a name longer than 31 characters is cut to 31 and stays
    // terminated, and a shorter one is padded with zeros.
    std::strncpy(field, name.c_str(), kNameBytes - 1);
    // The whole field is written, so no tail of a longer earlier name is left in the camera's
    // memory.
    arv_fake_camera_write_memory(camera, address, kNameBytes, field);
}

}  // namespace

// identity() uses this only when the setup gives no model name of its own.
std::string EmulatedDevice::modelNameFor(Vendor vendor, bool colour)
{
    // Hikrobot marks monochrome models by a final "M".
    switch (vendor) {
    case Vendor::Hikrobot: return colour ? "Hik-EMU200-GEV-GC" : "Hik-EMU200-GEV-GM";
    case Vendor::MindVision: return colour ? "MV-EMU200GC" : "MV-EMU200GM";
    case Vendor::Do3think: return colour ? "EMU200-GC" : "EMU200-GM";
    }
    // This is reached only for a Vendor value the switch does not list.
    return "Emulated";
}

std::string EmulatedDevice::vendorNameFor(Vendor vendor)
{
    switch (vendor) {
    case Vendor::Hikrobot: return "Hikrobot";
    case Vendor::MindVision: return "MindVision";
    case Vendor::Do3think: return "Do3think";
    }
    return "Aravis";
}

// If the fake device cannot be made, the object stays invalid (isValid is false), and no range,
// command handler or player is set up.
EmulatedDevice::EmulatedDevice(const EmulatedCameraSetup &setup)
    : cameraSetup(setup), extras(setup.imageFeatures)
{
    GError *error = nullptr;
    // Only the first 15 serial characters reach the fake device, while identity() still reports
    // the full serial. A 20-character serial, for example, is passed on as its first 15.
    device = arv_fake_device_new(setup.serial.substr(0, kFakeSerialChars).c_str(), &error);
    if (!device) {
        qWarning().noquote() << "emulated camera" << QString::fromStdString(setup.serial)
                             << "cannot be made:" << (error ? error->message : "");
        g_clear_error(&error);
        return;
    }
    ArvFakeCamera *camera = arv_fake_device_get_fake_camera(ARV_FAKE_DEVICE(device));
    writeName(camera, kVendorNameAddress, vendorNameFor(setup.vendor));
    // identity() reads only cameraSetup, so it can already be used here. The name written is the
    // setup's model name, or the maker's default when that is empty.
    writeName(camera, kModelNameAddress, identity().modelName);
    arv_fake_camera_write_register(camera, ARV_FAKE_CAMERA_REGISTER_SENSOR_WIDTH, guint32(setup.width));
    arv_fake_camera_write_register(camera, ARV_FAKE_CAMERA_REGISTER_SENSOR_HEIGHT, guint32(setup.height));
    // The map is written without lock because no other thread can see the object yet.
    ranges["AcquisitionFrameRate"] = {kMinFrameRate, setup.maxFrameRate};
    applyFactoryRegisters();
    // Any command name other than UserSetLoad is ignored here.
    extras.setCommandHandler([this](const std::string &command) {
        if (command == "UserSetLoad")
            loadFactorySettings();
    });
    // The player exists before useCustomFill installs the callback, so the first filled frame can
    // already reach it. Without a folder, the test pattern stays until setFrameSource is called.
    if (!setup.framesFolder.empty()) {
        player = std::make_unique<FolderPlayer>(setup.framesFolder);
        qInfo().noquote() << "emulated camera" << QString::fromStdString(setup.serial)
                          << "plays the images of" << QString::fromStdString(setup.framesFolder);
        useCustomFill();
    }
}

EmulatedDevice::~EmulatedDevice()
{
    // This releases the reference taken by arv_fake_device_new; an invalid object holds none.
    if (device)
        g_object_unref(device);
}

DeviceIdentity EmulatedDevice::identity() const
{
    DeviceIdentity id;
    id.vendor = cameraSetup.vendor;
    id.transport = Transport::Emulated;
    // The key is the full, uncut serial, for example "emulated:CAM01".
    id.key = "emulated:" + cameraSetup.serial;
    id.vendorName = vendorNameFor(cameraSetup.vendor);
    id.modelName = cameraSetup.modelName.empty() ? modelNameFor(cameraSetup.vendor, cameraSetup.colour)
                                                   : cameraSetup.modelName;
    id.serial = cameraSetup.serial;
    id.userName = cameraSetup.userName;
    return id;
}

// Needs a valid device. The constructor calls it only after its check, and loadFactorySettings
// checks first. The region is reset to the full sensor with zero offsets.
void EmulatedDevice::applyFactoryRegisters()
{
    ArvFakeCamera *camera = arv_fake_device_get_fake_camera(ARV_FAKE_DEVICE(device));
    arv_fake_camera_write_register(camera, ARV_FAKE_CAMERA_REGISTER_WIDTH, guint32(cameraSetup.width));
    arv_fake_camera_write_register(camera, ARV_FAKE_CAMERA_REGISTER_HEIGHT, guint32(cameraSetup.height));
    arv_fake_camera_write_register(camera, ARV_FAKE_CAMERA_REGISTER_X_OFFSET, 0);
    arv_fake_camera_write_register(camera, ARV_FAKE_CAMERA_REGISTER_Y_OFFSET, 0);
    arv_fake_camera_write_register(camera, ARV_FAKE_CAMERA_REGISTER_PIXEL_FORMAT,
                                   cameraSetup.colour ? PixelFormat::BayerRG8 : PixelFormat::Mono8);
    arv_fake_camera_write_register(camera, ARV_FAKE_CAMERA_REGISTER_EXPOSURE_TIME_US,
                                   guint32(kFactoryExposureUs));
    arv_fake_camera_write_register(camera, ARV_FAKE_CAMERA_REGISTER_GAIN_RAW, 0);
    // The period in microseconds follows from the maximum rate. 25 fps gives 40000, and 30 fps
    // gives 33333.33, truncated to 33333.
    arv_fake_camera_write_register(camera, ARV_FAKE_CAMERA_REGISTER_ACQUISITION_FRAME_PERIOD_US,
                                   guint32(1e6 / cameraSetup.maxFrameRate));
    arv_fake_camera_write_register(camera, ARV_FAKE_CAMERA_REGISTER_TRIGGER_MODE, 0);
}

// This runs through the UserSetLoad handler. Range overrides and the extra features' ranges are
// not touched; only values return to factory.
void EmulatedDevice::loadFactorySettings()
{
    if (!device)
        return;
    applyFactoryRegisters();
    extras.resetToDefaults();
}

void EmulatedDevice::setRangeOverride(const std::string &feature, double min, double max)
{
    // extras takes the range when the name is one of its numeric features, and it also pulls the
    // current value inside. Otherwise, including when min is above max, the pair is kept in the
    // override map.
    if (extras.setRange(feature, min, max))
        return;
    std::lock_guard<std::mutex> guard(lock);
    ranges[feature] = {min, max};
}

// On false, *min and *max are left untouched. Both pointers must be valid.
bool EmulatedDevice::rangeOverride(const std::string &feature, double *min, double *max) const
{
    std::lock_guard<std::mutex> guard(lock);
    const auto it = ranges.find(feature);
    if (it == ranges.end())
        return false;
    *min = it->second.first;
    *max = it->second.second;
    return true;
}

void EmulatedDevice::setFrameSource(FrameSource frameSource)
{
    {
        std::lock_guard<std::mutex> guard(fillLock);
        // The swap happens under fillLock, so a frame being drawn finishes with the old source. An
        // empty source keeps the custom fill, and frames then come from the player or are left
        // unwritten.
        source = std::move(frameSource);
    }
    useCustomFill();
}

void EmulatedDevice::setBufferBytes(size_t bytes)
{
    std::lock_guard<std::mutex> guard(fillLock);
    // While this is 0, fill refuses every frame.
    bufferBytes = bytes;
}

void EmulatedDevice::awaitStreamSetup() const
{
    const int latencyMs = setupLatencyMs.load(std::memory_order_relaxed);
    // Zero or a negative latency returns at once.
    if (latencyMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(latencyMs));
}

void EmulatedDevice::streamStopped()
{
    std::lock_guard<std::mutex> guard(fillLock);
    // This drops the player's share of the decoding thread. Because fillLock is held, no frame is
    // being rendered at that moment.
    if (player)
        player->stopDecoding();
}

void EmulatedDevice::useCustomFill()
{
    {
        std::lock_guard<std::mutex> guard(fillLock);
        // customFill makes the callback get installed at most once per device.
        if (customFill || !device)
            return;
        customFill = true;
    }
    // Outside our lock: the fake camera holds its own while it calls fill.
    arv_fake_camera_set_fill_pattern(arv_fake_device_get_fake_camera(ARV_FAKE_DEVICE(device)),
                                     &EmulatedDevice::fillFrame, this);
}

// self is the pointer handed to arv_fake_camera_set_fill_pattern. The exposure, gain and format
// arguments are ignored, because fill reads the format from the buffer.
void EmulatedDevice::fillFrame(ArvBuffer *buffer, void *self, uint32_t, uint32_t, uint32_t)
{
    static_cast<EmulatedDevice *>(self)->fill(buffer);
}

void EmulatedDevice::fill(ArvBuffer *buffer)
{
    // The count goes up before any check, so refused frames advance it too. The first frame is
    // number 1.
    const uint64_t number = produced.fetch_add(1, std::memory_order_relaxed) + 1;
    const int width = arv_buffer_get_image_width(buffer);
    const int height = arv_buffer_get_image_height(buffer);
    const uint32_t format = arv_buffer_get_image_pixel_format(buffer);
    size_t reported = 0;
    auto *data = static_cast<uint8_t *>(const_cast<void *>(arv_buffer_get_data(buffer, &reported)));
    // A custom fill leaves the buffer's data size at 0 although it holds the
    // whole frame: the size follows from the frame's dimensions and format.
    const size_t bytes = packedFrameBytes(width, height, format);

    std::lock_guard<std::mutex> guard(fillLock);
    // A frame is refused when there is no data, when its format gives a size of 0, or when it is
    // larger than the queued buffers. sizeWarned is never reset, so the warning appears once per
    // device.
    if (!data || bytes == 0 || bytes > bufferBytes) {
        if (!sizeWarned)
            qWarning().noquote() << "emulated camera" << QString::fromStdString(cameraSetup.serial)
                                 << "frame of" << width << "x" << height << "does not fit its buffers";
        sizeWarned = true;
        return;
    }
    // A test source wins over the folder. With neither, the buffer keeps what the fake camera gave
    // it.
    if (source) {
        source(data, bytes, width, height, format, number);
        return;
    }
    if (player) {
        bool mirrorX = false;
        bool mirrorY = false;
        // Without the image features getBool fails and both flags stay false.
        extras.getBool("ReverseX", &mirrorX);
        extras.getBool("ReverseY", &mirrorY);
        player->renderNext(data, bytes, width, height, format, mirrorX, mirrorY);
    }
}

}  // namespace camcore
