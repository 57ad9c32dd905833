#pragma once

// The test side of the infrared camera stand-in (network and play
// library): emulated devices with their channels and configuration records,
// pictures and thermometry reports pushed through the library's callbacks,
// link events, injected failures, and the record of every call.
//
// Pushes call the driver's callbacks on the calling thread, as the real
// libraries do on theirs; the stand-in holds none of its own locks while
// a callback runs.

#include "irnetsdk.h"

#include <cstdint>
#include <string>
#include <vector>

namespace IrStandin {

struct Device {
    std::string address;
    std::string serial;
    std::string password = "wxkq5081";
    int channels = 1;            // 2: a visible channel beside the thermal one
    uint32_t resolutionCode = 76;
};

// Forgets devices, logins, plays, callbacks, failures and calls; the
// adapters become {"127.0.0.1"}.
void reset();
void setAdapters(const std::vector<std::string> &addresses);
void addDevice(const Device &device);
// An offline device refuses logins.
void setOnline(const std::string &address, bool online);

// A configuration record as the device holds it now (its default, zero
// but for the size word, until written). Channel 0 for commands without one.
std::vector<uint8_t> record(const std::string &address, uint32_t command, int32_t channel);
void setRecord(const std::string &address, uint32_t command, int32_t channel, const std::vector<uint8_t> &bytes);

// Every library call, in order, e.g. "NET_DVR_SetDVRConfig 3306 ch1 76".
std::vector<std::string> calls();
void clearCalls();

// The next call of this function fails with this last-error code.
void failNext(const std::string &function, uint32_t error);

// A decoded picture of the device's channel, sent through every real play
// of that channel (stream header first, once per play). false when nothing
// plays it.
bool pushPicture(const std::string &address, int32_t channel, const std::vector<uint8_t> &yv12, int width,
                 int height);
// A thermometry report to every real-time thermometry of the channel.
bool reportThermometry(const std::string &address, int32_t channel, const IrThermometryUpload &report);
// A status report (1000 success, 1002 failed with error).
bool reportStatus(const std::string &address, int32_t channel, uint32_t status, uint32_t error);
// A link event for every login of the device; false when no callback is set.
bool raiseException(const std::string &address, uint32_t event);

int openLogins();
int playPortsInUse();

}  // namespace IrStandin
