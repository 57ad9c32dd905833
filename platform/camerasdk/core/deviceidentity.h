#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace camcore {

// The maker whose library a device is reached through. Every device belongs
// to exactly one of them, so the three libraries never list one camera twice.
enum class Vendor {
    Hikrobot,
    MindVision,
    Do3think,
};

enum class Transport {
    GigEVision,
    Usb3Vision,
    Emulated,  // an in-process emulated camera
};

// One device the core knows of. The id is the core's own number for it,
// stable for the life of the process, so the vendor libraries' device records
// can refer to it.
struct DeviceIdentity {
    uint32_t id = 0;
    Vendor vendor = Vendor::MindVision;
    Transport transport = Transport::GigEVision;
    std::string key;         // what opens it: device id, network address or emulated serial
    std::string vendorName;  // DeviceVendorName
    std::string modelName;   // DeviceModelName
    std::string serial;      // DeviceSerialNumber (DeviceID on older GigE cameras)
    std::string userName;    // DeviceUserID
    std::string address;     // network address, empty for USB and emulated devices
};

// "hik", "mind", "do3think": the words the environment uses.
const char *vendorWord(Vendor vendor);
std::optional<Vendor> vendorFromWord(const std::string &word);

// The library that serves a camera of this maker (DeviceVendorName); makers
// without a library of their own go to `others`.
Vendor vendorOfMaker(const std::string &makerName, Vendor others);

}  // namespace camcore
