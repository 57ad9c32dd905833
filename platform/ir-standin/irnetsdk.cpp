// The stand-in network library: devices live in memory (irstandincontrol.h
// adds them), nothing touches the network.

#include "irnetsdk.h"

#include "irstandinstate.h"

#include <algorithm>
#include <cstring>
#include <string>

using namespace IrStandin;

namespace {

using Guard = std::lock_guard<std::mutex>;

// Builds the log text for the configuration calls: describe("NET_DVR_GetDVRConfig", 1000, 2, 64)
// gives "NET_DVR_GetDVRConfig 1000 ch2 64"; the last number is whichever size the caller passes.
std::string describe(const char *function, uint32_t command, int32_t channel, uint32_t size)
{
    return std::string(function) + ' ' + std::to_string(command) + " ch" + std::to_string(channel) + ' '
           + std::to_string(size);
}

// A null buffer gives channel 0. A buffer of exactly four bytes is the channel itself. A larger
// one is read at IrRecord::kConditionChannel only when it reaches four bytes past that offset.
// Anything shorter gives 0 rather than a read past the buffer.
int32_t conditionChannel(const void *condition, uint32_t size)
{
    const auto *bytes = static_cast<const uint8_t *>(condition);
    if (!bytes)
        return 0;
    if (size == sizeof(uint32_t))
        return int32_t(IrRecord::get<uint32_t>(bytes, 0));
    if (size >= IrRecord::kConditionChannel + sizeof(uint32_t))
        return int32_t(IrRecord::get<uint32_t>(bytes, IrRecord::kConditionChannel));
    return 0;
}

}  // namespace

extern "C" {

bool NET_DVR_Init()
{
    // Every entry point holds the state's lock for its whole body, logging included, so calls from
    // several threads run one at a time.
    Guard guard(state().lock);
    logCall(state(), "NET_DVR_Init");
    state().initialised = true;
    return true;
}

bool NET_DVR_Cleanup()
{
    Guard guard(state().lock);
    logCall(state(), "NET_DVR_Cleanup");
    // Only the initialised flag is cleared here; the logins, plays and remote configurations
    // recorded in the state are left as they are.
    state().initialised = false;
    return true;
}

uint32_t NET_DVR_GetLastError()
{
    // Read under the lock but not logged, so asking for the error leaves the call log unchanged.
    Guard guard(state().lock);
    return state().lastError;
}

bool NET_DVR_SetLogToFile(int level, const char *folder, bool autoDelete)
{
    Guard guard(state().lock);
    logCall(state(), "NET_DVR_SetLogToFile " + std::to_string(level) + ' ' + (folder ? folder : "") + ' '
                         + (autoDelete ? "delete" : "keep"));
    return true;
}

bool NET_DVR_SetLogPrint(bool print)
{
    Guard guard(state().lock);
    logCall(state(), std::string("NET_DVR_SetLogPrint ") + (print ? "on" : "off"));
    return true;
}

bool NET_DVR_GetLocalIP(char addresses[IrRecord::kMaxAdapters][IrRecord::kAdapterTextBytes], uint32_t *count,
                        bool *bind)
{
    State &s = state();
    Guard guard(s.lock);
    logCall(s, "NET_DVR_GetLocalIP");
    // The call is logged before takeFailure is consulted, so a call that it ends still shows in
    // the log.
    if (takeFailure(s, "NET_DVR_GetLocalIP"))
        return false;
    if (!addresses || !count)
        return fail(s, IrRecord::kErrorParameter);
    // At most kMaxAdapters entries are filled. Each is zeroed and given at most kAdapterTextBytes
    // - 1 characters, so every entry ends in a NUL even when the adapter text is longer.
    const size_t n = std::min<size_t>(s.adapters.size(), IrRecord::kMaxAdapters);
    for (size_t i = 0; i < n; ++i) {
        std::memset(addresses[i], 0, IrRecord::kAdapterTextBytes);
        std::strncpy(addresses[i], s.adapters[i].c_str(), IrRecord::kAdapterTextBytes - 1);
    }
    *count = uint32_t(n);
    if (bind)
        *bind = false;
    return true;
}

bool NET_DVR_SetValidIP(uint32_t index, bool bind)
{
    Guard guard(state().lock);
    // The bind argument is ignored and the index is only logged; the call always succeeds.
    logCall(state(), "NET_DVR_SetValidIP " + std::to_string(index));
    return true;
}

bool NET_DVR_SetConnectTime(uint32_t waitMs, uint32_t tries)
{
    Guard guard(state().lock);
    logCall(state(), "NET_DVR_SetConnectTime " + std::to_string(waitMs) + ' ' + std::to_string(tries));
    return true;
}

bool NET_DVR_SetReconnect(uint32_t intervalMs, bool enable)
{
    Guard guard(state().lock);
    logCall(state(), "NET_DVR_SetReconnect " + std::to_string(intervalMs) + (enable ? " on" : " off"));
    return true;
}

int32_t NET_DVR_Login_V40(const IrLoginInfo *login, IrDeviceInfo *device)
{
    State &s = state();
    Guard guard(s.lock);
    // A null login is rejected before anything is logged.
    if (!login) {
        fail(s, IrRecord::kErrorParameter);
        return -1;
    }
    // strnlen bounds the read to the field, so an address filling all 129 bytes without a
    // terminator is still taken whole.
    const std::string address(login->address, strnlen(login->address, sizeof login->address));
    logCall(s, "NET_DVR_Login_V40 " + address + ':' + std::to_string(login->port));
    if (takeFailure(s, "NET_DVR_Login_V40"))
        return -1;
    const auto found = s.devices.find(address);
    // An unknown address, an offline device and any port other than kLoginPort all report the same
    // network error, so the caller cannot tell them apart.
    if (found == s.devices.end() || !found->second.online || login->port != IrRecord::kLoginPort) {
        fail(s, IrRecord::kErrorNetwork);
        return -1;
    }
    const Device &setup = found->second.setup;
    const std::string user(login->user, strnlen(login->user, sizeof login->user));
    const std::string password(login->password, strnlen(login->password, sizeof login->password));
    // Only the user "admin" is accepted, and only with the password set for that device.
    if (user != "admin" || password != setup.password) {
        fail(s, IrRecord::kErrorPassword);
        return -1;
    }
    if (device) {
        *device = IrDeviceInfo();
        // The serial fills its field without a terminator when it is 48 bytes long.
        std::memcpy(device->serialNumber, setup.serial.data(),
                    std::min(setup.serial.size(), sizeof device->serialNumber));
        device->channelCount = uint8_t(setup.channels);
    }
    // Ids are taken from nextLogin, which is then incremented, so successive logins get successive
    // ids. In this function only a successful login resets lastError to kNoError.
    const int32_t id = s.nextLogin++;
    s.logins[id] = Login{address};
    s.lastError = IrRecord::kNoError;
    return id;
}

bool NET_DVR_Logout(int32_t userId)
{
    State &s = state();
    Guard guard(s.lock);
    logCall(s, "NET_DVR_Logout " + std::to_string(userId));
    // erase returns the number of entries removed; zero means the id was never issued or is
    // already logged out.
    if (s.logins.erase(userId) == 0)
        return fail(s, IrRecord::kErrorNotLoggedIn);
    return true;
}

bool NET_DVR_GetDVRConfig(int32_t userId, uint32_t command, int32_t channel, void *output, uint32_t outputSize,
                          uint32_t *returned)
{
    State &s = state();
    Guard guard(s.lock);
    logCall(s, describe("NET_DVR_GetDVRConfig", command, channel, outputSize));
    // takeFailure runs first; readRecord is reached only when it returns false, and its result
    // then becomes the call's result.
    return !takeFailure(s, "NET_DVR_GetDVRConfig")
           && readRecord(s, userId, command, channel, output, outputSize, returned);
}

bool NET_DVR_SetDVRConfig(int32_t userId, uint32_t command, int32_t channel, const void *input,
                          uint32_t inputSize)
{
    State &s = state();
    Guard guard(s.lock);
    logCall(s, describe("NET_DVR_SetDVRConfig", command, channel, inputSize));
    return !takeFailure(s, "NET_DVR_SetDVRConfig") && writeRecord(s, userId, command, channel, input, inputSize);
}

bool NET_DVR_GetSTDConfig(int32_t userId, uint32_t command, IrStdConfig *config)
{
    State &s = state();
    Guard guard(s.lock);
    // The channel is worked out before the null check so that the log line can still be written
    // for a null config, with channel and size 0.
    const int32_t channel = config ? conditionChannel(config->condition, config->conditionSize) : 0;
    logCall(s, describe("NET_DVR_GetSTDConfig", command, channel, config ? config->outputSize : 0));
    if (!config)
        return fail(s, IrRecord::kErrorParameter);
    return !takeFailure(s, "NET_DVR_GetSTDConfig")
           && readRecord(s, userId, command, channel, config->output, config->outputSize);
}

bool NET_DVR_SetSTDConfig(int32_t userId, uint32_t command, IrStdConfig *config)
{
    State &s = state();
    Guard guard(s.lock);
    const int32_t channel = config ? conditionChannel(config->condition, config->conditionSize) : 0;
    logCall(s, describe("NET_DVR_SetSTDConfig", command, channel, config ? config->inputSize : 0));
    if (!config)
        return fail(s, IrRecord::kErrorParameter);
    return !takeFailure(s, "NET_DVR_SetSTDConfig")
           && writeRecord(s, userId, command, channel, config->input, config->inputSize);
}

bool NET_DVR_GetDeviceConfig(int32_t userId, uint32_t command, uint32_t count, const void *condition,
                             uint32_t conditionSize, uint32_t *statusList, void *output, uint32_t outputSize)
{
    State &s = state();
    Guard guard(s.lock);
    const int32_t channel = conditionChannel(condition, conditionSize);
    logCall(s, describe("NET_DVR_GetDeviceConfig", command, channel, outputSize));
    if (takeFailure(s, "NET_DVR_GetDeviceConfig"))
        return false;
    // Only a count of one is accepted, and this is checked after takeFailure. A null condition
    // reads as channel 0.
    if (count != 1)
        return fail(s, IrRecord::kErrorParameter);
    if (!readRecord(s, userId, command, channel, output, outputSize))
        return false;
    // The status list, when given, gets 0 for its one entry, and only after a successful read.
    if (statusList)
        statusList[0] = 0;
    return true;
}

int32_t NET_DVR_StartRemoteConfig(int32_t userId, uint32_t command, const void *condition, uint32_t conditionSize,
                                  IrRemoteConfigCallback callback, void *user)
{
    State &s = state();
    Guard guard(s.lock);
    const int32_t channel = conditionChannel(condition, conditionSize);
    // Here the logged size is the condition's size, because this call has no output buffer.
    logCall(s, describe("NET_DVR_StartRemoteConfig", command, channel, conditionSize));
    if (takeFailure(s, "NET_DVR_StartRemoteConfig"))
        return -1;
    // The login is checked before the command, so an unknown login reports not-logged-in even for
    // an unsupported command.
    if (!deviceOfLogin(s, userId)) {
        fail(s, IrRecord::kErrorNotLoggedIn);
        return -1;
    }
    // Only real-time thermometry with a callback can be started. The handle comes from nextRemote
    // and records the login, the condition's channel, the callback and its user pointer.
    if (command != IrRecord::kRealtimeThermometry || !callback) {
        fail(s, IrRecord::kErrorNotSupported);
        return -1;
    }
    const int32_t handle = s.nextRemote++;
    s.remotes[handle] = RemoteConfig{userId, channel, callback, user};
    return handle;
}

bool NET_DVR_StopRemoteConfig(int32_t handle)
{
    State &s = state();
    Guard guard(s.lock);
    logCall(s, "NET_DVR_StopRemoteConfig " + std::to_string(handle));
    // A handle not in the table, whether unknown or already stopped, reports the parameter error
    // through fail.
    return s.remotes.erase(handle) > 0 || fail(s, IrRecord::kErrorParameter);
}

bool NET_DVR_SetExceptionCallBack_V30(uint32_t message, void *window, IrExceptionCallback callback, void *user)
{
    State &s = state();
    Guard guard(s.lock);
    logCall(s, "NET_DVR_SetExceptionCallBack_V30");
    // The message and window arguments are unused; a null callback is stored as given.
    s.exceptionCallback = callback;
    s.exceptionUser = user;
    return true;
}

int32_t NET_DVR_RealPlay_V40(int32_t userId, const IrPreviewInfo *preview, IrRealDataCallback callback, void *user)
{
    State &s = state();
    Guard guard(s.lock);
    // A null preview is logged as channel 0 and is rejected only after the failure and login
    // checks.
    const int32_t channel = preview ? preview->channel : 0;
    logCall(s, "NET_DVR_RealPlay_V40 " + std::to_string(userId) + " ch" + std::to_string(channel));
    if (takeFailure(s, "NET_DVR_RealPlay_V40"))
        return -1;
    if (!deviceOfLogin(s, userId)) {
        fail(s, IrRecord::kErrorNotLoggedIn);
        return -1;
    }
    if (!preview || !callback) {
        fail(s, IrRecord::kErrorParameter);
        return -1;
    }
    const int32_t handle = s.nextPlay++;
    // The new play records its login, channel, callback and user pointer, with its last field
    // starting false.
    s.plays[handle] = RealPlay{userId, channel, callback, user, false};
    return handle;
}

bool NET_DVR_StopRealPlay(int32_t realHandle)
{
    State &s = state();
    Guard guard(s.lock);
    logCall(s, "NET_DVR_StopRealPlay " + std::to_string(realHandle));
    return s.plays.erase(realHandle) > 0 || fail(s, IrRecord::kErrorParameter);
}

bool NET_DVR_FocusOnePush(int32_t userId, int32_t channel)
{
    State &s = state();
    Guard guard(s.lock);
    logCall(s, "NET_DVR_FocusOnePush " + std::to_string(userId) + " ch" + std::to_string(channel));
    // Only the login is checked; the channel is logged and otherwise ignored.
    return deviceOfLogin(s, userId) || fail(s, IrRecord::kErrorNotLoggedIn);
}

}  // extern "C"
