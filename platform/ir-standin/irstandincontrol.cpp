#include "irstandincontrol.h"

#include "irstandinstate.h"

#include <cstring>

namespace IrStandin {

namespace {

using Guard = std::lock_guard<std::mutex>;

// Snapshot of one real play, copied out under the lock so the callback can run without it;
// sendHeader is true only on the first push that reaches this play.
struct PlayTarget {
    IrRealDataCallback callback = nullptr;
    void *user = nullptr;
    int32_t handle = -1;
    bool sendHeader = false;
};

struct RemoteTarget {
    IrRemoteConfigCallback callback = nullptr;
    void *user = nullptr;
};

// False when the user id has no login, so a play or remote whose login is gone receives nothing.
bool loginOfDevice(const State &s, int32_t userId, const std::string &address)
{
    const auto login = s.logins.find(userId);
    return login != s.logins.end() && login->second.address == address;
}

// Takes the lock itself, so callers must not already hold it.
std::vector<RemoteTarget> remotesOf(const std::string &address, int32_t channel)
{
    State &s = state();
    Guard guard(s.lock);
    std::vector<RemoteTarget> targets;
    for (const auto &entry : s.remotes) {
        if (entry.second.channel == channel && loginOfDevice(s, entry.second.userId, address))
            targets.push_back({entry.second.callback, entry.second.user});
    }
    return targets;
}

std::vector<uint8_t> streamHeader()
{
    // Only the magic is written and the rest stays zero, which is all PlayM4_OpenStream checks.
    std::vector<uint8_t> header(kStreamHeaderBytes, 0);
    std::memcpy(header.data(), kStreamHeaderMagic, sizeof kStreamHeaderMagic);
    return header;
}

// Example: a 4x4 YV12 picture of 24 bytes becomes a 36-byte block with the magic, width 4 at
// offset 4, height 4 at offset 6, length 24 at offset 8, and the pixels from offset 12. Width and
// height are cut to 16 bits.
std::vector<uint8_t> packet(const std::vector<uint8_t> &yv12, int width, int height)
{
    std::vector<uint8_t> block(kPacketHeadBytes + yv12.size(), 0);
    std::memcpy(block.data(), kPacketMagic, sizeof kPacketMagic);
    IrRecord::put<uint16_t>(block.data(), kPacketWidth, uint16_t(width));
    IrRecord::put<uint16_t>(block.data(), kPacketHeight, uint16_t(height));
    IrRecord::put<uint32_t>(block.data(), kPacketLength, uint32_t(yv12.size()));
    std::copy(yv12.begin(), yv12.end(), block.begin() + kPacketHeadBytes);
    return block;
}

}  // namespace

void reset()
{
    State &s = state();
    Guard guard(s.lock);
    s.initialised = false;
    s.adapters = {"127.0.0.1"};
    s.devices.clear();
    s.logins.clear();
    s.plays.clear();
    s.remotes.clear();
    s.exceptionCallback = nullptr;
    s.exceptionUser = nullptr;
    s.failures.clear();
    s.calls.clear();
    s.lastError = 0;
    s.ports.clear();
}

void setAdapters(const std::vector<std::string> &addresses)
{
    Guard guard(state().lock);
    state().adapters = addresses;
}

void addDevice(const Device &device)
{
    Guard guard(state().lock);
    EmulatedDevice emulated;
    emulated.setup = device;
    // Replaces any device already at that address, dropping its records and resetting it to
    // online.
    state().devices[device.address] = emulated;
}

void setOnline(const std::string &address, bool online)
{
    Guard guard(state().lock);
    const auto found = state().devices.find(address);
    if (found != state().devices.end())
        found->second.online = online;
}

// A record not yet present is created with its defaults by recordOf, so even a read changes the
// device's stored records. Returns empty for an unknown device or command.
std::vector<uint8_t> record(const std::string &address, uint32_t command, int32_t channel)
{
    Guard guard(state().lock);
    const auto found = state().devices.find(address);
    if (found == state().devices.end())
        return {};
    const std::vector<uint8_t> *bytes = recordOf(found->second, command, channel);
    return bytes ? *bytes : std::vector<uint8_t>();
}

void setRecord(const std::string &address, uint32_t command, int32_t channel, const std::vector<uint8_t> &bytes)
{
    Guard guard(state().lock);
    const auto found = state().devices.find(address);
    // Unknown addresses are ignored, and the bytes are stored as given with no size check.
    if (found != state().devices.end())
        found->second.records[std::make_pair(command, channel)] = bytes;
}

std::vector<std::string> calls()
{
    Guard guard(state().lock);
    return state().calls;
}

void clearCalls()
{
    Guard guard(state().lock);
    state().calls.clear();
}

void failNext(const std::string &function, uint32_t error)
{
    Guard guard(state().lock);
    // A function holds at most one pending failure, so a second call replaces the earlier error
    // code.
    state().failures[function] = error;
}

bool pushPicture(const std::string &address, int32_t channel, const std::vector<uint8_t> &yv12, int width,
                 int height)
{
    std::vector<PlayTarget> targets;
    {
        State &s = state();
        Guard guard(s.lock);
        for (auto &entry : s.plays) {
            RealPlay &play = entry.second;
            if (play.channel != channel || !loginOfDevice(s, play.userId, address))
                continue;
            // headerSent is set while targets are collected, so only this push sends the stream
            // header to this play.
            targets.push_back({play.callback, play.user, entry.first, !play.headerSent});
            play.headerSent = true;
        }
    }
    std::vector<uint8_t> block = packet(yv12, width, height);
    for (const PlayTarget &target : targets) {
        if (target.sendHeader) {
            std::vector<uint8_t> header = streamHeader();
            target.callback(target.handle, IrRecord::kStreamHeader, header.data(), uint32_t(header.size()),
                            target.user);
        }
        target.callback(target.handle, IrRecord::kStreamData, block.data(), uint32_t(block.size()), target.user);
    }
    return !targets.empty();
}

bool reportThermometry(const std::string &address, int32_t channel, const IrThermometryUpload &report)
{
    const std::vector<RemoteTarget> targets = remotesOf(address, channel);
    for (const RemoteTarget &target : targets) {
        // Each callback gets its own copy, so a change made by one callback never reaches the
        // next.
        IrThermometryUpload copy = report;
        target.callback(IrRecord::kCallbackData, &copy, sizeof copy, target.user);
    }
    return !targets.empty();
}

bool reportStatus(const std::string &address, int32_t channel, uint32_t status, uint32_t error)
{
    const std::vector<RemoteTarget> targets = remotesOf(address, channel);
    for (const RemoteTarget &target : targets) {
        // The status payload is two 32-bit words: the status, then the error.
        uint32_t words[2] = {status, error};
        target.callback(IrRecord::kCallbackStatus, words, sizeof words, target.user);
    }
    return !targets.empty();
}

bool raiseException(const std::string &address, uint32_t event)
{
    IrExceptionCallback callback = nullptr;
    void *user = nullptr;
    std::vector<int32_t> users;
    {
        State &s = state();
        Guard guard(s.lock);
        callback = s.exceptionCallback;
        user = s.exceptionUser;
        for (const auto &entry : s.logins) {
            if (entry.second.address == address)
                users.push_back(entry.first);
        }
    }
    // With no exception callback set, nothing is delivered even if the device has logins. With one
    // set, the result is true even when no login matched.
    if (!callback)
        return false;
    // The channel argument is always -1.
    for (int32_t id : users)
        callback(event, id, -1, user);
    return true;
}

int openLogins()
{
    Guard guard(state().lock);
    return int(state().logins.size());
}

int playPortsInUse()
{
    Guard guard(state().lock);
    return int(state().ports.size());
}

}  // namespace IrStandin
