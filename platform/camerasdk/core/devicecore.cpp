/*
 * Keeps the process-wide registry of cameras behind the vendor libraries. Candidates come from
 * configured emulated cameras, from probing configured network addresses and, when enabled, from
 * an Aravis bus scan. They are filtered by maker and unplug state, and each one is given a number.
 * Every listed device is remembered by key in a map that gives it a stable id, which open() later
 * looks up. The mutex guards the configuration, the known map, the open list and the unplugged
 * set. Network and bus I/O runs with the mutex released, and open devices leave the open list
 * through deviceClosed.
 */
#include "devicecore.h"

#include "coredevice.h"
#include "emulateddevice.h"
#include "genicamfeatures.h"

#include <QDebug>
#include <QString>

#include <arv.h>

#include <algorithm>

namespace camcore {

namespace {

QString text(const std::string &s)
{
    return QString::fromStdString(s);
}

// The result of getString is ignored; the value starts empty, so the identity field stays empty
// unless the read fills it.
std::string featureText(GenicamFeatures &features, const std::string &name)
{
    std::string value;
    features.getString(name, &value);
    return value;
}

// Aravis getters can return null for an absent field, and building a std::string from a null
// pointer is undefined, so null becomes an empty string.
std::string orEmpty(const char *s)
{
    return s ? s : "";
}

}  // namespace

DeviceCore &DeviceCore::instance()
{
    // Never destroyed: stream threads may still run while the process ends.
    static DeviceCore *core = new DeviceCore;
    return *core;
}

DeviceCore::DeviceCore() = default;

// The caller must hold lock. The environment is read only on the first call; once configure() has
// set configured, it is never read afterwards.
void DeviceCore::ensureConfigured()
{
    if (configured)
        return;
    configured = true;
    cfg = CoreConfig::fromEnvironment();
    createEmulatedDevices();
}

// Rebuilds the emulated list from cfg; setups whose device reports itself invalid are left out
// without any error. The caller holds lock.
void DeviceCore::createEmulatedDevices()
{
    emulated.clear();
    for (const EmulatedCameraSetup &setup : cfg.emulated) {
        auto device = std::make_shared<EmulatedDevice>(setup);
        if (device->isValid())
            emulated.push_back(std::move(device));
    }
}

void DeviceCore::configure(const CoreConfig &config)
{
    std::lock_guard<std::mutex> guard(lock);
    configured = true;
    cfg = config;
    // Clearing the unplugged set makes every serial listable again under the new configuration.
    unplugged.clear();
    createEmulatedDevices();
}

CoreConfig DeviceCore::config() const
{
    std::lock_guard<std::mutex> guard(lock);
    return cfg;
}

// Gives each key one id for the life of the process. The first new key gets 1 and the next new key
// 2; seeing key "A" again returns 1 and overwrites its stored fields with the newest identity. The
// caller holds lock.
uint32_t DeviceCore::remember(DeviceIdentity identity)
{
    auto it = known.find(identity.key);
    identity.id = it != known.end() ? it->second.id : nextId++;
    known[identity.key] = identity;
    return identity.id;
}

std::vector<DeviceIdentity> DeviceCore::probeAddresses()
{
    std::vector<std::string> addresses;
    // The addresses and the identities of open devices are copied under the lock, so the slow
    // network opens below run without blocking other core calls.
    std::map<std::string, DeviceIdentity> openByKey;
    {
        std::lock_guard<std::mutex> guard(lock);
        addresses = cfg.addresses;
        for (const Device *device : opened)
            openByKey[device->identity().key] = device->identity();
    }

    std::vector<DeviceIdentity> found;
    for (const std::string &address : addresses) {
        // A camera we hold cannot be opened a second time to ask its name.
        if (const auto open = openByKey.find(address); open != openByKey.end()) {
            found.push_back(open->second);
            continue;
        }
        GError *error = nullptr;
        ArvDevice *device = arv_open_device(address.c_str(), &error);
        if (!device) {
            qInfo().noquote() << "no GenICam camera answers at" << text(address);
            g_clear_error(&error);
            continue;
        }
        GenicamFeatures features(device);
        DeviceIdentity identity;
        identity.transport = Transport::GigEVision;
        // The key is the address itself, which is why the open-device check above can match by
        // address.
        identity.key = address;
        identity.address = address;
        identity.vendorName = featureText(features, "DeviceVendorName");
        identity.modelName = featureText(features, "DeviceModelName");
        identity.serial = featureText(features, "DeviceSerialNumber");
        identity.userName = featureText(features, "DeviceUserID");
        // The device is opened only long enough to read its identity features and is released
        // here, so probing leaves no camera held.
        g_object_unref(device);
        found.push_back(identity);
    }
    return found;
}

std::vector<DeviceIdentity> DeviceCore::scanBuses()
{
    // Aravis's own fake interface stays off: emulated cameras come only
    // from the configuration.
    arv_disable_interface("Fake");
    // Refreshes Aravis's device list before the count and the per-index getters read it.
    arv_update_device_list();
    std::vector<DeviceIdentity> found;
    const unsigned count = arv_get_n_devices();
    for (unsigned i = 0; i < count; ++i) {
        const std::string protocol = orEmpty(arv_get_device_protocol(i));
        DeviceIdentity identity;
        // Only the two vision protocols are kept; any other protocol Aravis reports is skipped.
        if (protocol == "GigEVision")
            identity.transport = Transport::GigEVision;
        else if (protocol == "USB3Vision")
            identity.transport = Transport::Usb3Vision;
        else
            continue;
        identity.key = orEmpty(arv_get_device_id(i));
        identity.vendorName = orEmpty(arv_get_device_vendor(i));
        identity.modelName = orEmpty(arv_get_device_model(i));
        identity.serial = orEmpty(arv_get_device_serial_nbr(i));
        // Only GigE devices get a network address; USB devices keep it empty.
        if (identity.transport == Transport::GigEVision)
            identity.address = orEmpty(arv_get_device_address(i));
        found.push_back(identity);
    }
    return found;
}

std::vector<DeviceIdentity> DeviceCore::listDevices(Vendor vendor)
{
    bool scan = false;
    std::vector<DeviceIdentity> candidates;
    {
        std::lock_guard<std::mutex> guard(lock);
        ensureConfigured();
        scan = cfg.scanBuses;
        for (const auto &device : emulated)
            candidates.push_back(device->identity());
    }
    // Probing and scanning run with lock released; the second lock below then filters the combined
    // list.
    const std::vector<DeviceIdentity> atAddresses = probeAddresses();
    candidates.insert(candidates.end(), atAddresses.begin(), atAddresses.end());
    if (scan) {
        const std::vector<DeviceIdentity> onBuses = scanBuses();
        candidates.insert(candidates.end(), onBuses.begin(), onBuses.end());
    }

    std::lock_guard<std::mutex> guard(lock);
    std::vector<DeviceIdentity> result;
    for (DeviceIdentity &identity : candidates) {
        // Emulated identities keep the vendor they were created with. Others are assigned by maker
        // name, and unknown makers go to cfg.otherMakers.
        if (identity.transport != Transport::Emulated)
            identity.vendor = vendorOfMaker(identity.vendorName, cfg.otherMakers);
        // Unplugged state is matched by serial, not by key.
        if (identity.vendor != vendor || unplugged.count(identity.serial))
            continue;
        // Each listed device gets its id here, so open() finds only devices that some earlier
        // listDevices call returned.
        identity.id = remember(identity);
        result.push_back(identity);
    }
    return result;
}

std::optional<DeviceIdentity> DeviceCore::knownDevice(uint32_t id) const
{
    std::lock_guard<std::mutex> guard(lock);
    // A linear search, because known is keyed by key, not by id.
    for (const auto &entry : known) {
        if (entry.second.id == id)
            return entry.second;
    }
    return std::nullopt;
}

std::optional<DeviceIdentity> DeviceCore::knownDeviceBySerial(const std::string &serial) const
{
    std::lock_guard<std::mutex> guard(lock);
    for (const auto &entry : known) {
        if (entry.second.serial == serial)
            return entry.second;
    }
    return std::nullopt;
}

std::unique_ptr<Device> DeviceCore::open(uint32_t id, Status *status)
{
    // The lambda returns nullptr, which converts to an empty unique_ptr; status is written only
    // when the caller passed a pointer.
    auto fail = [status](Status why) {
        if (status)
            *status = why;
        return nullptr;
    };
    DeviceIdentity identity;
    std::shared_ptr<EmulatedDevice> emulatedDevice;
    {
        std::lock_guard<std::mutex> guard(lock);
        auto it = std::find_if(known.begin(), known.end(),
                               [id](const auto &entry) { return entry.second.id == id; });
        if (it == known.end())
            return fail(Status::NotFound);
        identity = it->second;
        if (unplugged.count(identity.serial))
            return fail(Status::Disconnected);
        // A key already in the open list is refused with AccessDenied.
        for (const Device *device : opened) {
            if (device->identity().key == identity.key)
                return fail(Status::AccessDenied);
        }
        // An emulated device must still be in the current emulated list. After configure() drops
        // its setup, open fails with NotFound even though the id is still known.
        if (identity.transport == Transport::Emulated) {
            for (const auto &device : emulated) {
                if (device->identity().key == identity.key)
                    emulatedDevice = device;
            }
            if (!emulatedDevice)
                return fail(Status::NotFound);
        }
    }

    // The device is built and attached with lock released; only a successful attach is added to
    // the open list, and a failed one is destroyed with the unique_ptr.
    std::unique_ptr<Device> device(new Device(*this, identity, emulatedDevice));
    if (!device->attach())
        return fail(Status::Failed);
    {
        std::lock_guard<std::mutex> guard(lock);
        opened.push_back(device.get());
    }
    if (status)
        *status = Status::Ok;
    return device;
}

void DeviceCore::deviceClosed(Device *device)
{
    std::lock_guard<std::mutex> guard(lock);
    // Erase-remove drops the pointer; a pointer not in the list leaves it unchanged.
    opened.erase(std::remove(opened.begin(), opened.end(), device), opened.end());
}

std::shared_ptr<EmulatedDevice> DeviceCore::emulatedDevice(const std::string &serial)
{
    std::lock_guard<std::mutex> guard(lock);
    // Calling ensureConfigured lets a test reach emulated cameras before any listing.
    ensureConfigured();
    for (const auto &device : emulated) {
        if (device->setup().serial == serial)
            return device;
    }
    return nullptr;
}

bool DeviceCore::setPlugged(const std::string &serial, bool plugged)
{
    std::lock_guard<std::mutex> guard(lock);
    ensureConfigured();
    // The unplugged set changes even when the serial matches nothing, so a later listing hides
    // that serial anyway.
    if (plugged)
        unplugged.erase(serial);
    else
        unplugged.insert(serial);
    bool found = false;
    // Every open device with this serial has its link state switched.
    for (Device *device : opened) {
        if (device->identity().serial == serial) {
            device->setLinkState(plugged);
            found = true;
        }
    }
    // The result is true when the serial matches an open device, a known device or an emulated
    // setup; it does not say whether any state changed.
    for (const auto &entry : known)
        found = found || entry.second.serial == serial;
    for (const auto &device : emulated)
        found = found || device->setup().serial == serial;
    return found;
}

bool DeviceCore::pushFrame(const std::string &serial, const FrameView &frame)
{
    std::lock_guard<std::mutex> guard(lock);
    // Forwards to the first open device with this serial while holding lock; returns false when
    // none is open.
    for (Device *device : opened) {
        if (device->identity().serial == serial)
            return device->pushFrame(frame);
    }
    return false;
}

Device *DeviceCore::openDevice(const std::string &serial) const
{
    std::lock_guard<std::mutex> guard(lock);
    // The returned pointer is not owned and is valid only until its owner closes the device.
    for (Device *device : opened) {
        if (device->identity().serial == serial)
            return device;
    }
    return nullptr;
}

}  // namespace camcore
