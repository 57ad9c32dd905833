#pragma once

// Inner state of the infrared stand-in, shared by its network library,
// play library and control side. One lock over everything; callbacks are
// always called after it is released.

#include "irnetsdk.h"
#include "irplayer.h"
#include "irstandincontrol.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace IrStandin {

// The "encoded" stream of the stand-in: a header block, then one block per
// picture: magic "IRPK", width u16, height u16, length u32, YV12 bytes.
constexpr uint32_t kStreamHeaderBytes = 40;
constexpr char kStreamHeaderMagic[4] = {'I', 'R', 'S', 'H'};
constexpr char kPacketMagic[4] = {'I', 'R', 'P', 'K'};
constexpr int kPacketWidth = 4;   // u16
constexpr int kPacketHeight = 6;  // u16
constexpr int kPacketLength = 8;  // u32
constexpr uint32_t kPacketHeadBytes = 12;

struct EmulatedDevice {
    Device setup;
    bool online = true;
    std::map<std::pair<uint32_t, int32_t>, std::vector<uint8_t>> records;
};

struct Login {
    std::string address;
};

struct RealPlay {
    int32_t userId = -1;
    int32_t channel = 0;
    IrRealDataCallback callback = nullptr;
    void *user = nullptr;
    bool headerSent = false;
};

struct RemoteConfig {
    int32_t userId = -1;
    int32_t channel = 0;
    IrRemoteConfigCallback callback = nullptr;
    void *user = nullptr;
};

struct PlayPort {
    bool streamOpen = false;
    bool playing = false;
    IrDisplayCallback callback = nullptr;
    void *user = nullptr;
    std::vector<uint8_t> pending;
    uint32_t lastError = 0;
};

struct State {
    std::mutex lock;
    bool initialised = false;
    std::vector<std::string> adapters{"127.0.0.1"};
    std::map<std::string, EmulatedDevice> devices;
    std::map<int32_t, Login> logins;
    int32_t nextLogin = 0;
    std::map<int32_t, RealPlay> plays;
    int32_t nextPlay = 0;
    std::map<int32_t, RemoteConfig> remotes;
    int32_t nextRemote = 0;
    IrExceptionCallback exceptionCallback = nullptr;
    void *exceptionUser = nullptr;
    std::map<std::string, uint32_t> failures;
    std::vector<std::string> calls;
    uint32_t lastError = 0;
    std::map<int32_t, PlayPort> ports;
};

State &state();

// All below: the caller holds state().lock.
void logCall(State &s, const std::string &text);
// true (and the last error set) when a failure of `function` was injected.
bool takeFailure(State &s, const std::string &function);
bool fail(State &s, uint32_t error);
EmulatedDevice *deviceOfLogin(State &s, int32_t userId);
// The record of (command, channel), made with its default on first use;
// null for a command the stand-in does not know.
std::vector<uint8_t> *recordOf(EmulatedDevice &device, uint32_t command, int32_t channel);
// The get command whose record a set command writes.
uint32_t recordCommandOf(uint32_t setCommand);

// Copies a device record out to a caller (all of it; the caller's room must
// hold it) or takes all `size` bytes a caller gives, keeping what fits.
// Both log and set the last error on failure.
bool readRecord(State &s, int32_t userId, uint32_t command, int32_t channel, void *output, uint32_t outputSize,
                uint32_t *copied = nullptr);
bool writeRecord(State &s, int32_t userId, uint32_t setCommand, int32_t channel, const void *input, uint32_t size);

}  // namespace IrStandin
