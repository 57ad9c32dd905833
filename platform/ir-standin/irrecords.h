#pragma once

// Commands and configuration records of the infrared camera's network
// library: record sizes and the byte offsets of the fields this program
// reads or writes. Every record starts with its size as a 32-bit word.
// Multi-byte fields are little-endian.

#include <cstdint>
#include <cstring>

namespace IrRecord {

// A field of a record, by byte offset.
template <typename T>
T get(const uint8_t *record, int offset)
{
    T value{};
    std::memcpy(&value, record + offset, sizeof value);
    return value;
}

template <typename T>
void put(uint8_t *record, int offset, T value)
{
    std::memcpy(record + offset, &value, sizeof value);
}

constexpr uint16_t kLoginPort = 8000;
constexpr int kSerialBytes = 48;
constexpr int kMaxAdapters = 16;
constexpr int kAdapterTextBytes = 16;

// Last-error codes the stand-in sets.
constexpr uint32_t kNoError = 0;
constexpr uint32_t kErrorPassword = 1;
constexpr uint32_t kErrorNotLoggedIn = 3;
constexpr uint32_t kErrorNetwork = 7;
constexpr uint32_t kErrorParameter = 17;
constexpr uint32_t kErrorNotSupported = 23;

// Commands.
constexpr uint32_t kGetDeviceConfig = 100;
constexpr uint32_t kGetImageParams = 3368;
constexpr uint32_t kSetImageParams = 3369;
constexpr uint32_t kGetChannelMode = 3305;
constexpr uint32_t kSetChannelMode = 3306;
constexpr uint32_t kGetPictureConfig = 1002;
constexpr uint32_t kSetPictureConfig = 1003;
constexpr uint32_t kGetCompression = 3216;
constexpr uint32_t kGetThermometryBasic = 3621;
constexpr uint32_t kSetThermometryBasic = 3622;
constexpr uint32_t kGetThermometryPreset = 3624;
constexpr uint32_t kSetThermometryPreset = 3625;
constexpr uint32_t kRealtimeThermometry = 3629;
constexpr uint32_t kSetThermometryMode = 6766;

// Record sizes.
constexpr uint32_t kDeviceConfigBytes = 132;
constexpr uint32_t kImageParamsBytes = 492;
constexpr uint32_t kChannelModeBytes = 76;
constexpr uint32_t kPictureConfigBytes = 7752;
constexpr uint32_t kCompressionBytes = 64;
constexpr uint32_t kThermometryBasicBytes = 136;
constexpr uint32_t kThermometryPresetBytes = 8168;
constexpr uint32_t kThermometryModeBytes = 68;
constexpr uint32_t kConditionBytes = 72;
constexpr uint32_t kStatusBufferBytes = 8192;

// Device configuration (command 100).
constexpr int kDeviceChannelCount = 124;  // u8
// Stream compression (command 3216, one entry).
constexpr int kCompressionResolution = 8;     // u8; 255: see the 32-bit field
constexpr int kCompressionResolutionEx = 12;  // u32
// Image parameters (3368/3369).
constexpr int kImageParamsByte28 = 28;
// Conditions of the preset and real-time calls (72 bytes).
constexpr int kConditionChannel = 4;  // u32
constexpr int kConditionPreset = 8;   // u16 (preset calls)
constexpr int kConditionRule = 8;     // u8 (real-time call)

// Thermometry preset (3624/3625): the preset number, then rule entries.
constexpr int kPresetNumber = 4;  // u16
constexpr int kPresetFirstRule = 8;
constexpr int kRuleBytes = 204;
constexpr int kPresetRules = int((kThermometryPresetBytes - kPresetFirstRule) / kRuleBytes);  // 40
// Offsets inside one rule entry.
constexpr int kRuleEnabled = 0;          // u8
constexpr int kRuleId = 1;               // u8
constexpr int kRuleDistance = 2;         // u16
constexpr int kRuleEmissivity = 4;       // float
constexpr int kRuleDistanceUnit = 8;     // u8
constexpr int kRuleReflectiveOn = 11;    // u8
constexpr int kRuleReflective = 12;      // float, degrees Celsius
constexpr int kRuleName = 16;            // char[32]
constexpr int kRuleNameBytes = 32;
constexpr int kRuleEmissivityMode = 48;  // u8
constexpr int kRuleCalibType = 111;      // u8: 0 point, 1 box, 2 line
constexpr int kRulePointX = 112;         // float
constexpr int kRulePointY = 116;         // float
constexpr int kRuleRegionCount = 120;    // u32
constexpr int kRuleRegionPoints = 124;   // 10 x (float x, float y)
constexpr int kRuleRegionMax = 10;

// Remote-configuration callback types and statuses.
constexpr uint32_t kCallbackStatus = 0;
constexpr uint32_t kCallbackData = 2;
constexpr uint32_t kStatusSuccess = 1000;
constexpr uint32_t kStatusFailed = 1002;

// Real-play data types.
constexpr uint32_t kStreamHeader = 1;
constexpr uint32_t kStreamData = 2;

}  // namespace IrRecord
