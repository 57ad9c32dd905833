/*
 * Gives each device-core test its own set of emulated cameras and opens them through the
 * DeviceCore singleton, as a vendor library would. A test calls use with the setups that camera
 * builds, then open by maker and serial. open keeps every device it opens in opened, so the
 * pointers it returns stay valid until opened is cleared. TearDown releases those devices before
 * it resets TestControl's cameras, recording, recorded calls and forced failures.
 */
#pragma once

// The device core's tests: each chooses its emulated cameras and opens them
// through the core, as a vendor library does.
#include "coredevice.h"
#include "devicecore.h"
#include "testcontrol.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace camcore {

constexpr int kWaitMs = 20000;
constexpr int kWidth = 64;
constexpr int kHeight = 48;

// Without producesFrames a camera draws nothing on its own, so frames reach it only when a test
// pushes them.
inline EmulatedCameraSetup camera(Vendor vendor, const std::string &serial, bool colour = true, bool producesFrames = false)
{
    EmulatedCameraSetup setup = TestControl::pushedFramesCamera(vendor, serial, colour, kWidth, kHeight);
    setup.producesFrames = producesFrames;
    return setup;
}

inline std::vector<std::string> serialsOf(const std::vector<DeviceIdentity> &devices)
{
    std::vector<std::string> serials;
    for (const DeviceIdentity &d : devices)
        serials.push_back(d.serial);
    return serials;
}

// Every test chooses its emulated cameras; none are left for the next.
class DeviceCoreTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // Devices are released before the camera list is emptied, then recording, calls and
        // failures are reset so no test sees another's.
        opened.clear();
        TestControl::configure(TestControl::emulatedOnly({}));
        TestControl::setRecording(false);
        TestControl::clearCalls();
        TestControl::clearFailures();
    }

    void use(const std::vector<EmulatedCameraSetup> &cameras)
    {
        TestControl::configure(TestControl::emulatedOnly(cameras));
    }

    // The first listed device with this serial is opened. why gets the open's status, or NotFound
    // when no listed device has the serial. A failed open adds nothing to opened.
    Device *open(Vendor vendor, const std::string &serial, Status *why = nullptr)
    {
        for (const DeviceIdentity &d : core().listDevices(vendor)) {
            if (d.serial != serial)
                continue;
            Status status = Status::Failed;
            std::unique_ptr<Device> device = core().open(d.id, &status);
            if (why)
                *why = status;
            if (!device)
                return nullptr;
            opened.push_back(std::move(device));
            return opened.back().get();
        }
        if (why)
            *why = Status::NotFound;
        return nullptr;
    }

    static DeviceCore &core() { return DeviceCore::instance(); }

    std::vector<std::unique_ptr<Device>> opened;
};

}  // namespace camcore
