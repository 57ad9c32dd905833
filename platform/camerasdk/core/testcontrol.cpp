/*
 * Static test entry points that forward to the single DeviceCore. They use its call log for
 * recording and failures, its emulated cameras for changes no real camera allows, and its open
 * devices for readings past the vendor library. Each call looks the device up by serial anew. When
 * nothing is found, the call returns false, zero, an empty value or BadState instead of acting.
 */
#include "testcontrol.h"

#include "devicecore.h"

#include <algorithm>

namespace camcore {

namespace {

DeviceCore &core()
{
    return DeviceCore::instance();
}

}  // namespace

void TestControl::configure(const CoreConfig &config)
{
    core().configure(config);
}

CoreConfig TestControl::emulatedOnly(const std::vector<EmulatedCameraSetup> &cameras)
{
    // With bus scanning off, only the listed emulated cameras can be found.
    CoreConfig config;
    config.emulated = cameras;
    config.scanBuses = false;
    return config;
}

EmulatedCameraSetup TestControl::pushedFramesCamera(Vendor vendor, const std::string &serial, bool colour,
                                                  int width, int height)
{
    EmulatedCameraSetup setup;
    setup.vendor = vendor;
    setup.serial = serial;
    setup.colour = colour;
    setup.width = width;
    setup.height = height;
    // A camera that produces no frames by itself; its frames arrive only through pushFrame.
    setup.producesFrames = false;
    return setup;
}

void TestControl::setRecording(bool on)
{
    core().calls().setRecording(on);
}

std::vector<SdkCall> TestControl::calls()
{
    return core().calls().calls();
}

std::vector<std::string> TestControl::callTexts(const std::vector<std::string> &only)
{
    std::vector<std::string> texts;
    for (const SdkCall &call : calls()) {
        // Filtering keeps the log's order: with only {"A"}, a log of A, B, A gives two texts. The
        // log is copied once per call.
        if (only.empty() || std::find(only.begin(), only.end(), call.function) != only.end())
            texts.push_back(call.text());
    }
    return texts;
}

void TestControl::clearCalls()
{
    core().calls().clear();
}

void TestControl::failCall(const std::string &function, int times, const std::string &firstArg)
{
    core().calls().failCall(function, times, firstArg);
}

void TestControl::clearFailures()
{
    core().calls().clearFailures();
}

bool TestControl::unplug(const std::string &serial)
{
    return core().setPlugged(serial, false);
}

bool TestControl::replug(const std::string &serial)
{
    return core().setPlugged(serial, true);
}

bool TestControl::pushFrame(const std::string &serial, const FrameView &frame)
{
    return core().pushFrame(serial, frame);
}

bool TestControl::setFrameSource(const std::string &serial, FrameSource source)
{
    // Settings that change the emulated camera itself go through emulatedDevice; the readers
    // further down go through openDevice instead.
    const auto device = core().emulatedDevice(serial);
    if (!device)
        return false;
    device->setFrameSource(std::move(source));
    return true;
}

bool TestControl::setFeatureRange(const std::string &serial, const std::string &feature, double min,
                                  double max)
{
    const auto device = core().emulatedDevice(serial);
    // A range with min above max is refused before the device is touched; min equal to max is
    // accepted.
    if (!device || min > max)
        return false;
    device->setRangeOverride(feature, min, max);
    return true;
}

Status TestControl::readNumber(const std::string &serial, const std::string &feature, NumericValue *value)
{
    Device *device = core().openDevice(serial);
    // BadState here stands for no open device of this serial; otherwise the device's own status is
    // returned.
    return device ? device->getNumber(feature, value) : Status::BadState;
}

Status TestControl::readEnum(const std::string &serial, const std::string &feature, int64_t *value)
{
    Device *device = core().openDevice(serial);
    return device ? device->getEnum(feature, value) : Status::BadState;
}

Status TestControl::readBool(const std::string &serial, const std::string &feature, bool *value)
{
    Device *device = core().openDevice(serial);
    return device ? device->getBool(feature, value) : Status::BadState;
}

Status TestControl::changeOnCamera(const std::string &serial, const std::string &feature, double value)
{
    Device *device = core().openDevice(serial);
    // The value is changed on the device below the library, so the driver learns of it only by
    // reading it back.
    return device ? device->changeOnCamera(feature, value) : Status::BadState;
}

std::string TestControl::linkLossCause(const std::string &serial)
{
    Device *device = core().openDevice(serial);
    // An empty text serves both for no open device and for no lost link seen yet.
    return device ? device->linkLossCause() : std::string();
}

uint64_t TestControl::controlProbeAnswers(const std::string &serial)
{
    Device *device = core().openDevice(serial);
    // Zero likewise serves both for no open device and for no answer yet.
    return device ? device->controlProbeAnswers() : 0;
}

bool TestControl::isOpen(const std::string &serial)
{
    return core().openDevice(serial) != nullptr;
}

StreamStats TestControl::streamStats(const std::string &serial)
{
    Device *device = core().openDevice(serial);
    // A default StreamStats when no device of this serial is open.
    return device ? device->stats() : StreamStats();
}

bool TestControl::setStreamSetupLatency(const std::string &serial, int latencyMs)
{
    const auto device = core().emulatedDevice(serial);
    // Only an emulated camera is needed, open or not as emulatedDevice finds it; the latency
    // applies to the writes that set a stream up afterwards.
    if (!device)
        return false;
    device->setStreamSetupLatency(latencyMs);
    return true;
}

bool TestControl::finishUntold(const std::string &serial, int count)
{
    Device *device = core().openDevice(serial);
    // Unlike setStreamSetupLatency, this needs an open device.
    if (!device)
        return false;
    device->finishUntold(count);
    return true;
}

uint64_t TestControl::framesProduced(const std::string &serial)
{
    const auto device = core().emulatedDevice(serial);
    // Counts from the emulated camera, not the open device, so it answers for an emulated camera
    // found by emulatedDevice.
    return device ? device->framesProduced() : 0;
}

}  // namespace camcore
