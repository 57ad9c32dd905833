#pragma once

#include "coreconfig.h"
#include "corestatus.h"
#include "deviceidentity.h"
#include "sdkcalllog.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace camcore {

class Device;
class EmulatedDevice;

// The one device core under the three vendor libraries: it finds GenICam
// cameras through Aravis (GigE Vision and USB3 Vision), adds the emulated
// cameras and the cameras at configured addresses, gives each device to the
// library of its maker and opens devices exclusively. Process-wide and never
// destroyed, like the libraries it stands under.
class DeviceCore
{
public:
    static DeviceCore &instance();

    // Replaces the configuration read from the environment. Devices that are
    // open stay open; emulated cameras of the old configuration are dropped
    // once closed.
    void configure(const CoreConfig &config);
    CoreConfig config() const;

    // Searches now and returns the devices of one maker that can be reached,
    // in a stable order: emulated cameras, then configured addresses, then
    // what the search found. Unplugged devices are left out.
    std::vector<DeviceIdentity> listDevices(Vendor vendor);
    std::optional<DeviceIdentity> knownDevice(uint32_t id) const;
    std::optional<DeviceIdentity> knownDeviceBySerial(const std::string &serial) const;

    // Opens a device listed before; null with the reason when it is open
    // already (AccessDenied), gone (NotFound, Disconnected) or fails.
    std::unique_ptr<Device> open(uint32_t id, Status *status);

    SdkCallLog &calls() { return callLog; }

    // --- test control -----------------------------------------------------
    std::shared_ptr<EmulatedDevice> emulatedDevice(const std::string &serial);
    // An unplugged device is not listed, does not open, and an open one
    // loses its link; plugging it back lets it be found and opened again.
    bool setPlugged(const std::string &serial, bool plugged);
    bool pushFrame(const std::string &serial, const struct FrameView &frame);
    // The open device of a serial, for a test to inspect; null when closed.
    Device *openDevice(const std::string &serial) const;

private:
    friend class Device;
    DeviceCore();
    void deviceClosed(Device *device);
    void ensureConfigured();
    void createEmulatedDevices();
    uint32_t remember(DeviceIdentity identity);
    std::vector<DeviceIdentity> probeAddresses();
    std::vector<DeviceIdentity> scanBuses();

    mutable std::mutex lock;
    bool configured = false;
    CoreConfig cfg;
    std::vector<std::shared_ptr<EmulatedDevice>> emulated;
    std::map<std::string, DeviceIdentity> known;  // by key
    uint32_t nextId = 1;
    std::vector<Device *> opened;
    std::set<std::string> unplugged;  // serials
    SdkCallLog callLog;
};

}  // namespace camcore
