#pragma once

// Stand-in for the Do3think DVP camera library (the dvp functions): our own
// declarations of the functions the Do3think driver uses, with the behaviour
// that driver expects, on the shared GenICam device core. The records below
// are this stand-in's own layout; the offsets the driver reads are fixed by
// static_asserts in the implementation.
//
// Like MindVision's, the DVP library converts frames on the host into a
// target format before its stream callback sees them. Settings go to the
// camera's GenICam feature where it has one and to the host processor where
// it does not; each function says which feature it means, or that it has no
// GenICam counterpart. Sharpness, contrast and gamma are the feature's value
// when it is an integer and a hundredth of it when it is a float.
//
// Stream callbacks run on the library's grab thread, one at a time; event
// callbacks on whichever thread noticed the event.

#ifdef __cplusplus
extern "C" {
#endif

typedef unsigned int dvpHandle;  // 0: none
typedef int dvpStatus;
typedef unsigned int dvpUint32;
typedef int dvpInt32;
typedef int dvpBool;

#define DVP_STATUS_OK 1
#define DVP_STATUS_UNKNOWN 0             // the camera refused
#define DVP_STATUS_INVALID_HANDLE -1
#define DVP_STATUS_NOT_SUPPORTED -2      // no such feature
#define DVP_STATUS_PARAMETER_INVALID -3  // null argument, unknown code
#define DVP_STATUS_OUT_OF_RANGE -4
#define DVP_STATUS_NOT_FOUND -5          // no such camera
#define DVP_STATUS_BUSY -6               // open already
#define DVP_STATUS_LOST -7               // the link is lost
#define DVP_STATUS_BAD_STATE -8

// Open modes.
#define DVP_OPEN_NORMAL 1

// Target formats of the host conversion.
#define DVP_FORMAT_RAW 0      // as the camera sends it
#define DVP_FORMAT_RGB24 10   // 3 bytes a pixel, red first
#define DVP_FORMAT_MONO8 30

// Stream states (dvpGetStreamState).
#define DVP_STREAM_STOPPED 0
#define DVP_STREAM_STARTED 2

// Stream callback events: a frame after the host conversion.
#define DVP_STREAM_EVENT_PROCESSED 2

// Event callback events.
#define DVP_EVENT_DISCONNECTED 7
#define DVP_EVENT_RECONNECTED 8

// Trigger sources: software, or input line n (TriggerSource Line<n-1>).
#define DVP_TRIGGER_SOURCE_SOFTWARE 0
#define DVP_TRIGGER_SOURCE_LINE1 1

// Automatic exposure (ExposureAuto): off, once, continuous.
#define DVP_AE_OP_OFF 0
#define DVP_AE_OP_ONCE 1
#define DVP_AE_OP_CONTINUOUS 2

// Text fields are NUL-terminated when shorter than the field and fill it
// completely otherwise.
typedef struct {
    char vendor[128];         // DeviceVendorName
    char manufacturer[128];
    char model[128];          // DeviceModelName
    char family[128];
    char linkName[128];       // network address, or empty
    char friendlyName[128];   // what dvpOpenByName takes: "<model> <serial>"
    char kernelVersion[64];
    char sensorInfo[64];
    char portInfo[64];        // "GigE", "USB3" or "Emulated"
    char userId[64];          // DeviceUserID
    char originalSerial[64];
    char serialNumber[64];    // DeviceSerialNumber
    char reserved[64];
} dvpCameraInfo;

typedef struct {
    char name[64];
    dvpUint32 sensorType;
    dvpUint32 pixelType;  // 0: monochrome, 1: Bayer (colour)
    dvpInt32 maxWidth;
    dvpInt32 maxHeight;
    char reserved[48];
} dvpSensorInfo;

typedef struct {
    dvpInt32 X;  // OffsetX
    dvpInt32 Y;  // OffsetY
    dvpInt32 W;  // Width
    dvpInt32 H;  // Height
} dvpRegion;

typedef struct {
    dvpInt32 format;  // DVP_FORMAT_
    dvpInt32 bits;
    dvpUint32 bytes;
    dvpInt32 width;
    dvpInt32 height;
    dvpUint32 frameId;
    unsigned long long timestampNs;
    // The host's monotonic clock (std::chrono::steady_clock), microseconds:
    // the exposure began no later than this; 0 when not known.
    long long hostCaptureUs;
} dvpFrame;

typedef dvpInt32 (*dvpStreamCallback)(dvpHandle handle, dvpInt32 event, void *context, dvpFrame *frame,
                                      void *buffer);
typedef dvpInt32 (*dvpEventCallback)(dvpHandle handle, dvpInt32 event, void *context, dvpInt32 param);

// Searches for cameras; *count becomes the number found (dvpEnum 0 .. count-1).
dvpStatus dvpRefresh(dvpUint32 *count);
dvpStatus dvpEnum(dvpUint32 index, dvpCameraInfo *info);

// Opens a camera of the last search by its friendly name, exclusively.
dvpStatus dvpOpenByName(const char *name, dvpInt32 mode, dvpHandle *handle);
dvpStatus dvpIsValid(dvpHandle handle, dvpBool *valid);
dvpStatus dvpClose(dvpHandle handle);
dvpStatus dvpGetSensorInfo(dvpHandle handle, dvpSensorInfo *info);

// AcquisitionStart / AcquisitionStop; the state is DVP_STREAM_STOPPED or
// DVP_STREAM_STARTED.
dvpStatus dvpStart(dvpHandle handle);
dvpStatus dvpStop(dvpHandle handle);
dvpStatus dvpGetStreamState(dvpHandle handle, dvpInt32 *state);

dvpStatus dvpRegisterStreamCallback(dvpHandle handle, dvpStreamCallback callback, dvpInt32 event,
                                    void *context);
dvpStatus dvpRegisterEventCallback(dvpHandle handle, dvpEventCallback callback, dvpInt32 event,
                                   void *context);

// Host conversion of every frame: DVP_FORMAT_RAW, _RGB24 or _MONO8 (no
// GenICam counterpart: it runs in the library, not the camera).
dvpStatus dvpSetTargetFormat(dvpHandle handle, dvpInt32 format);

// Sets a GenICam feature by name from its text form ("HdrEnable",
// "false"); a feature the camera lacks gives DVP_STATUS_NOT_SUPPORTED. Wide
// dynamic range ("HdrEnable") has no standard GenICam feature; only cameras
// that name one so take it.
dvpStatus dvpSetConfigString(dvpHandle handle, const char *name, const char *value);

dvpStatus dvpSetAeOperation(dvpHandle handle, dvpInt32 operation);

// OffsetX, OffsetY, Width, Height.
dvpStatus dvpGetRoi(dvpHandle handle, dvpRegion *region);
dvpStatus dvpSetRoi(dvpHandle handle, const dvpRegion *region);

// How soon a silent camera counts as lost: GevHeartbeatTimeout where the
// camera has it, otherwise only kept.
dvpStatus dvpSetLinkTimeout(dvpHandle handle, dvpUint32 ms);

// TriggerMode On/Off; TriggerSource (DVP_TRIGGER_SOURCE_).
dvpStatus dvpSetTriggerState(dvpHandle handle, dvpBool on);
dvpStatus dvpSetTriggerSource(dvpHandle handle, dvpInt32 source);

dvpStatus dvpSetExposure(dvpHandle handle, double exposureUs);
dvpStatus dvpGetExposure(dvpHandle handle, double *exposureUs);
// Gain.
dvpStatus dvpSetAnalogGain(dvpHandle handle, float gain);
dvpStatus dvpGetAnalogGain(dvpHandle handle, float *gain);

// Contrast, Gamma, Sharpness, and whether each is applied (GammaEnable,
// SharpnessEnable; contrast has no enable feature in GenICam and is switched
// on the host).
dvpStatus dvpSetContrast(dvpHandle handle, dvpInt32 contrast);
dvpStatus dvpGetContrast(dvpHandle handle, dvpInt32 *contrast);
dvpStatus dvpSetGamma(dvpHandle handle, dvpInt32 gamma);
dvpStatus dvpGetGamma(dvpHandle handle, dvpInt32 *gamma);
dvpStatus dvpSetSharpness(dvpHandle handle, dvpInt32 sharpness);
dvpStatus dvpGetSharpness(dvpHandle handle, dvpInt32 *sharpness);
dvpStatus dvpSetContrastState(dvpHandle handle, dvpBool on);
dvpStatus dvpSetGammaState(dvpHandle handle, dvpBool on);
dvpStatus dvpSetSharpnessState(dvpHandle handle, dvpBool on);

// UserSetSelector Default, UserSetLoad.
dvpStatus dvpLoadDefault(dvpHandle handle);

#ifdef __cplusplus
}
#endif
