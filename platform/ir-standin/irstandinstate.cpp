#include "irstandinstate.h"

#include <algorithm>
#include <cstring>

namespace IrStandin {

namespace {

constexpr uint32_t kByteMax = 255;

uint32_t defaultSize(uint32_t command)
{
    switch (command) {
    case IrRecord::kGetDeviceConfig:
        return IrRecord::kDeviceConfigBytes;
    case IrRecord::kGetImageParams:
        return IrRecord::kImageParamsBytes;
    case IrRecord::kGetChannelMode:
        return IrRecord::kChannelModeBytes;
    case IrRecord::kGetPictureConfig:
        return IrRecord::kPictureConfigBytes;
    case IrRecord::kGetCompression:
        return IrRecord::kCompressionBytes;
    case IrRecord::kGetThermometryBasic:
        return IrRecord::kThermometryBasicBytes;
    case IrRecord::kGetThermometryPreset:
        return IrRecord::kThermometryPresetBytes;
    case IrRecord::kSetThermometryMode:
        return IrRecord::kThermometryModeBytes;
    default:
        return 0;
    }
}

}  // namespace

State &state()
{
    // A function-local static, created on the first call and kept for the rest of the program.
    static State instance;
    return instance;
}

void logCall(State &s, const std::string &text)
{
    s.calls.push_back(text);
}

// The entry is erased, so only the next call of that function fails.
bool takeFailure(State &s, const std::string &function)
{
    const auto found = s.failures.find(function);
    if (found == s.failures.end())
        return false;
    s.lastError = found->second;
    s.failures.erase(found);
    return true;
}

// Always returns false, so callers can return its result directly.
bool fail(State &s, uint32_t error)
{
    s.lastError = error;
    return false;
}

EmulatedDevice *deviceOfLogin(State &s, int32_t userId)
{
    const auto login = s.logins.find(userId);
    if (login == s.logins.end())
        return nullptr;
    const auto device = s.devices.find(login->second.address);
    return device == s.devices.end() ? nullptr : &device->second;
}

std::vector<uint8_t> *recordOf(EmulatedDevice &device, uint32_t command, int32_t channel)
{
    const auto key = std::make_pair(command, channel);
    const auto found = device.records.find(key);
    if (found != device.records.end())
        return &found->second;
    const uint32_t size = defaultSize(command);
    if (size == 0)
        return nullptr;
    std::vector<uint8_t> bytes(size, 0);
    IrRecord::put<uint32_t>(bytes.data(), 0, size);
    if (command == IrRecord::kGetDeviceConfig)
        bytes[IrRecord::kDeviceChannelCount] = uint8_t(device.setup.channels);
    if (command == IrRecord::kGetCompression) {
        const uint32_t code = device.setup.resolutionCode;
        // Example: code 76 is stored as 76 in both fields; code 300 puts 255 in the byte field and
        // 300 only in the 32-bit field.
        bytes[IrRecord::kCompressionResolution] = uint8_t(code >= kByteMax ? kByteMax : code);
        IrRecord::put<uint32_t>(bytes.data(), IrRecord::kCompressionResolutionEx, code);
    }
    return &device.records.emplace(key, std::move(bytes)).first->second;
}

uint32_t recordCommandOf(uint32_t setCommand)
{
    switch (setCommand) {
    case IrRecord::kSetImageParams:
        return IrRecord::kGetImageParams;
    case IrRecord::kSetChannelMode:
        return IrRecord::kGetChannelMode;
    case IrRecord::kSetPictureConfig:
        return IrRecord::kGetPictureConfig;
    case IrRecord::kSetThermometryBasic:
        return IrRecord::kGetThermometryBasic;
    case IrRecord::kSetThermometryPreset:
        return IrRecord::kGetThermometryPreset;
    default:
        // Commands with no mapping name their own record, as kSetThermometryMode does through its
        // entry in defaultSize.
        return setCommand;
    }
}

bool readRecord(State &s, int32_t userId, uint32_t command, int32_t channel, void *output, uint32_t outputSize,
                uint32_t *copied)
{
    EmulatedDevice *device = deviceOfLogin(s, userId);
    if (!device)
        return fail(s, IrRecord::kErrorNotLoggedIn);
    const std::vector<uint8_t> *record = recordOf(*device, command, channel);
    if (!record)
        return fail(s, IrRecord::kErrorNotSupported);
    // The caller's room must hold the whole record; in a larger buffer, only the record's bytes
    // are written.
    if (!output || outputSize < record->size())
        return fail(s, IrRecord::kErrorParameter);
    std::memcpy(output, record->data(), record->size());
    if (copied)
        *copied = uint32_t(record->size());
    return true;
}

bool writeRecord(State &s, int32_t userId, uint32_t setCommand, int32_t channel, const void *input, uint32_t size)
{
    EmulatedDevice *device = deviceOfLogin(s, userId);
    if (!device)
        return fail(s, IrRecord::kErrorNotLoggedIn);
    std::vector<uint8_t> *record = recordOf(*device, recordCommandOf(setCommand), channel);
    if (!record)
        return fail(s, IrRecord::kErrorNotSupported);
    if (!input)
        return fail(s, IrRecord::kErrorParameter);
    // All `size` bytes are read, as the real library does.
    const auto *bytes = static_cast<const uint8_t *>(input);
    const std::vector<uint8_t> incoming(bytes, bytes + size);
    // Example: with a 76-byte record, 100 given bytes keep their first 76; 40 given bytes replace
    // the first 40 and leave the rest as before.
    std::copy_n(incoming.begin(), std::min<size_t>(incoming.size(), record->size()), record->begin());
    return true;
}

}  // namespace IrStandin
