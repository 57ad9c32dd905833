#pragma once

// Stand-in for the Hikrobot machine-vision camera library (the MV_CC_
// functions): our own declarations of the functions the Hikrobot driver
// uses, with the behaviour that driver expects, on the shared GenICam device
// core. The records below are this stand-in's own layout.
//
// The Hikrobot library addresses camera features by their GenICam names, so
// the feature functions here pass the name through to the camera
// ("ExposureTime", "Gain", "AcquisitionFrameRate", "PixelFormat",
// "UserSetLoad", ...); a camera that knows a feature only by an older name
// (ExposureTimeAbs, GainRaw) is served under that one. A feature the camera
// lacks gives MV_E_SUPPORT, a value outside its range MV_E_PARAMETER.
// Functions without a GenICam counterpart are marked so below.
//
// Frame callbacks run on the library's grab thread, one at a time; the
// exception callback runs on whichever thread noticed the lost link.

#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Result codes. 0 is success; every failure has the top bit set.
#define MV_OK 0x00000000
#define MV_E_HANDLE 0x80000000        // null, closed or destroyed handle
#define MV_E_SUPPORT 0x80000001       // the camera has no such feature
#define MV_E_CALLORDER 0x80000003     // the device is not open, or is already
#define MV_E_PARAMETER 0x80000004     // null argument, value out of range
#define MV_E_NODATA 0x80000007        // no such device
#define MV_E_NOENOUGH_BUF 0x8000000A  // destination buffer too small
#define MV_E_ACCESS_DENIED 0x80000203 // the camera is open elsewhere
#define MV_E_NETER 0x80000206         // the camera's link is lost
#define MV_E_UNKNOW 0x800000FF        // the camera refused

// Transport layers, combinable in MV_CC_EnumDevices.
#define MV_GIGE_DEVICE 0x00000001
#define MV_USB_DEVICE 0x00000004

#define MV_ACCESS_Exclusive 1

// Exception callback message: the camera is gone.
#define MV_EXCEPTION_DEV_DISCONNECT 0x00008001

#define MV_MAX_DEVICE_NUM 256

// Pixel types: the GenICam pixel format codes.
#define PixelType_Gvsp_Mono8 0x01080001
#define PixelType_Gvsp_BayerGR8 0x01080008
#define PixelType_Gvsp_BayerRG8 0x01080009
#define PixelType_Gvsp_BayerGB8 0x0108000A
#define PixelType_Gvsp_BayerBG8 0x0108000B
#define PixelType_Gvsp_RGB8_Packed 0x02180014
#define PixelType_Gvsp_BGR8_Packed 0x02180015

// Text fields are NUL-terminated when shorter than the field and fill it
// completely otherwise (as a camera's bootstrap registers do).
typedef struct {
    unsigned int currentIp;  // IPv4, host order; 0 for an emulated camera
    unsigned char manufacturerName[32];
    unsigned char modelName[32];
    unsigned char deviceVersion[32];
    unsigned char serialNumber[16];
    unsigned char userDefinedName[16];
} MV_GIGE_DEVICE_INFO;

typedef struct {
    unsigned char vendorName[64];
    unsigned char modelName[64];
    unsigned char serialNumber[64];
    unsigned char userDefinedName[64];
} MV_USB3_DEVICE_INFO;

typedef struct {
    unsigned int tLayerType;  // MV_GIGE_DEVICE or MV_USB_DEVICE
    unsigned int deviceNumber;  // the library's own number of the camera
    MV_GIGE_DEVICE_INFO gige;   // filled for MV_GIGE_DEVICE
    MV_USB3_DEVICE_INFO usb;    // filled for MV_USB_DEVICE
} MV_CC_DEVICE_INFO;

typedef struct {
    unsigned int deviceNum;
    MV_CC_DEVICE_INFO *deviceInfo[MV_MAX_DEVICE_NUM];  // owned by the library
} MV_CC_DEVICE_INFO_LIST;

typedef struct {
    unsigned int width;
    unsigned int height;
    unsigned int pixelType;
    unsigned int frameNum;
    unsigned int frameLen;  // bytes at the data pointer
    uint64_t timestampNs;
    // The host's monotonic clock (std::chrono::steady_clock), microseconds:
    // the exposure began no later than this; 0 when not known.
    int64_t hostCaptureUs;
} MV_FRAME_OUT_INFO;

typedef struct {
    int64_t curValue;
    int64_t max;
    int64_t min;
} MVCC_INTVALUE;

typedef struct {
    float curValue;
    float max;
    float min;
} MVCC_FLOATVALUE;

typedef struct {
    char curValue[256];
} MVCC_STRINGVALUE;

typedef struct {
    unsigned int width;
    unsigned int height;
    unsigned int srcPixelType;
    const unsigned char *srcData;
    unsigned int srcDataLen;
    unsigned int dstPixelType;  // Mono8, RGB8 or BGR8 packed
    unsigned char *dstBuffer;
    unsigned int dstBufferSize;
    unsigned int dstLen;  // out: bytes written
} MV_CC_PIXEL_CONVERT_PARAM;

typedef void (*MvImageCallback)(unsigned char *data, MV_FRAME_OUT_INFO *info, void *user);
typedef void (*MvExceptionCallback)(unsigned int messageType, void *user);

// Lists the cameras of the given transport layers into list, which the
// library owns until the next enumeration. Emulated cameras count as GigE.
int MV_CC_EnumDevices(unsigned int layerTypes, MV_CC_DEVICE_INFO_LIST *list);

// A handle for one listed camera; nothing is opened yet.
int MV_CC_CreateHandle(void **handle, const MV_CC_DEVICE_INFO *device);
// Closes the camera if needed and frees the handle.
int MV_CC_DestroyHandle(void *handle);
// Opens the camera exclusively (access mode MV_ACCESS_Exclusive); the
// switchover key has no GenICam counterpart and is ignored.
int MV_CC_OpenDevice(void *handle, unsigned int accessMode, unsigned short switchoverKey);
int MV_CC_CloseDevice(void *handle);

int MV_CC_RegisterImageCallBack(void *handle, MvImageCallback callback, void *user);
int MV_CC_RegisterExceptionCallBack(void *handle, MvExceptionCallback callback, void *user);
// AcquisitionStart / AcquisitionStop. Starting a running camera and
// stopping a stopped one succeed.
int MV_CC_StartGrabbing(void *handle);
int MV_CC_StopGrabbing(void *handle);

// Features by GenICam name. Enumerations take the entry's integer value.
int MV_CC_GetIntValue(void *handle, const char *key, MVCC_INTVALUE *value);
int MV_CC_SetIntValue(void *handle, const char *key, int64_t value);
int MV_CC_GetFloatValue(void *handle, const char *key, MVCC_FLOATVALUE *value);
int MV_CC_SetFloatValue(void *handle, const char *key, float value);
int MV_CC_GetEnumValue(void *handle, const char *key, unsigned int *value);
int MV_CC_SetEnumValue(void *handle, const char *key, unsigned int value);
int MV_CC_GetBoolValue(void *handle, const char *key, bool *value);
int MV_CC_SetBoolValue(void *handle, const char *key, bool value);
int MV_CC_SetCommandValue(void *handle, const char *key);
int MV_CC_GetStringValue(void *handle, const char *key, MVCC_STRINGVALUE *value);

// "Gain", "Sharpness" and "Gamma" with their ranges.
int MV_CC_GetGain(void *handle, MVCC_FLOATVALUE *value);
int MV_CC_GetSharpness(void *handle, MVCC_INTVALUE *value);
int MV_CC_GetGamma(void *handle, MVCC_FLOATVALUE *value);

// Host-side pixel conversion (no GenICam counterpart: it runs in the
// library, not the camera).
int MV_CC_ConvertPixelType(void *handle, MV_CC_PIXEL_CONVERT_PARAM *param);

#ifdef __cplusplus
}
#endif
