#pragma once

// Our own declarations of the infrared network camera's network library,
// as far as the driver uses it. The build links the stand-in behind them
// (irnetsdk.cpp), which emulates devices in memory and opens no socket;
// irstandincontrol.h is its test side.
//
// Results follow the library's habits: bool calls return false and ids
// are negative on failure, and NET_DVR_GetLastError tells why.

#include "irrecords.h"

#include <cstdint>

extern "C" {

struct IrLoginInfo {
    char address[129] = {};
    uint16_t port = 0;
    char user[64] = {};
    char password[64] = {};
    bool asynchronous = false;
};

struct IrDeviceInfo {
    char serialNumber[IrRecord::kSerialBytes] = {};
    uint8_t channelCount = 0;
    uint8_t startChannel = 1;
};

struct IrPreviewInfo {
    int32_t channel = 1;
    uint32_t streamType = 0;  // 0 main stream
    uint32_t linkMode = 0;
    void *window = nullptr;
    bool blocked = false;
};

// Input and output of the "STD" configuration calls.
struct IrStdConfig {
    const void *condition = nullptr;
    uint32_t conditionSize = 0;
    const void *input = nullptr;
    uint32_t inputSize = 0;
    void *output = nullptr;
    uint32_t outputSize = 0;
    char *status = nullptr;
    uint32_t statusSize = 0;
};

struct IrPointF {
    float x = 0;
    float y = 0;
};

// One real-time thermometry report (remote-configuration data).
struct IrThermometryUpload {
    uint32_t size = sizeof(IrThermometryUpload);
    uint32_t absTime = 0;  // year-2000 bits 26..31, month 22..25, day 17..21, hour 12..16, min 6..11, s 0..5
    uint8_t ruleId = 0;
    uint8_t ruleCalibType = 0;  // 0 point, 1 box, 2 line
    uint16_t presetNo = 0;
    uint8_t thermometryUnit = 0;
    uint8_t dataType = 0;
    float pointTemperature = 0;
    IrPointF point;
    float maxTemperature = 0;
    float minTemperature = 0;
    float averageTemperature = 0;
    float temperatureDiff = 0;
    IrPointF maxPoint;
    IrPointF minPoint;
};

using IrRealDataCallback = void (*)(int32_t realHandle, uint32_t dataType, uint8_t *buffer, uint32_t size,
                                    void *user);
using IrRemoteConfigCallback = void (*)(uint32_t type, void *buffer, uint32_t size, void *user);
using IrExceptionCallback = void (*)(uint32_t type, int32_t userId, int32_t handle, void *user);

bool NET_DVR_Init();
bool NET_DVR_Cleanup();
uint32_t NET_DVR_GetLastError();
bool NET_DVR_SetLogToFile(int level, const char *folder, bool autoDelete);
bool NET_DVR_SetLogPrint(bool print);
bool NET_DVR_GetLocalIP(char addresses[IrRecord::kMaxAdapters][IrRecord::kAdapterTextBytes], uint32_t *count,
                        bool *bind);
bool NET_DVR_SetValidIP(uint32_t index, bool bind);
bool NET_DVR_SetConnectTime(uint32_t waitMs, uint32_t tries);
bool NET_DVR_SetReconnect(uint32_t intervalMs, bool enable);
int32_t NET_DVR_Login_V40(const IrLoginInfo *login, IrDeviceInfo *device);
bool NET_DVR_Logout(int32_t userId);
bool NET_DVR_GetDVRConfig(int32_t userId, uint32_t command, int32_t channel, void *output, uint32_t outputSize,
                          uint32_t *returned);
bool NET_DVR_SetDVRConfig(int32_t userId, uint32_t command, int32_t channel, const void *input,
                          uint32_t inputSize);
bool NET_DVR_GetSTDConfig(int32_t userId, uint32_t command, IrStdConfig *config);
bool NET_DVR_SetSTDConfig(int32_t userId, uint32_t command, IrStdConfig *config);
bool NET_DVR_GetDeviceConfig(int32_t userId, uint32_t command, uint32_t count, const void *condition,
                             uint32_t conditionSize, uint32_t *statusList, void *output, uint32_t outputSize);
int32_t NET_DVR_StartRemoteConfig(int32_t userId, uint32_t command, const void *condition, uint32_t conditionSize,
                                  IrRemoteConfigCallback callback, void *user);
bool NET_DVR_StopRemoteConfig(int32_t handle);
// One callback for the whole process; a later call replaces it.
bool NET_DVR_SetExceptionCallBack_V30(uint32_t message, void *window, IrExceptionCallback callback, void *user);
int32_t NET_DVR_RealPlay_V40(int32_t userId, const IrPreviewInfo *preview, IrRealDataCallback callback,
                             void *user);
bool NET_DVR_StopRealPlay(int32_t realHandle);
bool NET_DVR_FocusOnePush(int32_t userId, int32_t channel);

}  // extern "C"
