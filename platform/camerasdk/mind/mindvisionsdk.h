#pragma once

// Stand-in for the MindVision camera library (the Camera functions): our own
// declarations of the functions the MindVision driver uses, with the
// behaviour that driver expects, on the shared GenICam device core. The
// records below are this stand-in's own layout.
//
// MindVision's library runs an image-signal processor on the host: the
// camera sends raw frames and CameraImageProcess turns them into the output
// format. Where a setting is a GenICam feature of the camera, it goes there;
// where the camera lacks it, the host processor does it. Each function says
// which feature it means, or that it has no GenICam counterpart.
//
// Units: exposure in microseconds (ExposureTime); analog gain is the Gain
// feature rounded to a whole number; sharpness, contrast and gamma are the
// feature's value when it is an integer and a hundredth of it when it is a
// float (Gamma 1.0 reads 100); without the feature the host processor's own
// ranges apply (sharpness 0..100, contrast 0..200, gamma 0..250, 100 neutral).
//
// Frame callbacks run on the library's grab thread, one at a time; the
// connection callback on whichever thread noticed the change.

#ifdef __cplusplus
extern "C" {
#endif

typedef int CameraHandle;  // 0: none
typedef int CameraSdkStatus;

#define CAMERA_STATUS_SUCCESS 0
#define CAMERA_STATUS_FAILED -1               // the camera refused
#define CAMERA_STATUS_NOT_SUPPORTED -4        // no such feature or command
#define CAMERA_STATUS_NOT_INITIALIZED -5      // bad or closed handle
#define CAMERA_STATUS_PARAMETER_INVALID -6    // null argument, unknown format
#define CAMERA_STATUS_PARAMETER_OUT_OF_BOUND -7
#define CAMERA_STATUS_NO_DEVICE_FOUND -16
#define CAMERA_STATUS_DEVICE_LOST -17
#define CAMERA_STATUS_ACCESS_DENY -45         // open already

// Output formats of the host processor (GenICam pixel format codes).
#define CAMERA_MEDIA_TYPE_MONO8 0x01080001
#define CAMERA_MEDIA_TYPE_RGB8 0x02180014  // red first
#define CAMERA_MEDIA_TYPE_BGR8 0x02180015

// Parameter group of the factory settings (CameraLoadParameter).
#define PARAMETER_TEAM_DEFAULT 0xFF

#define CAMERA_MAX_DEVICES 12

// Text fields are NUL-terminated when shorter than the field.
typedef struct {
    char productSeries[32];
    char productName[32];   // DeviceModelName
    char friendlyName[32];  // DeviceUserID, or the model name
    char vendorName[32];    // DeviceVendorName
    char portType[32];      // "NET", "USB3" or "EMULATED"
    char serialNumber[32];  // DeviceSerialNumber
    unsigned int instance;  // the library's own number of the camera
} tSdkCameraDevInfo;

typedef struct {
    int min;
    int max;
} tSdkRange;

typedef struct {
    int maxWidth;   // Width's maximum
    int maxHeight;  // Height's maximum
    int isMonoSensor;  // the camera offers no colour pixel format
    tSdkRange sharpnessRange;
    tSdkRange contrastRange;
    tSdkRange gammaRange;
    int frameSpeedCount;  // CameraSetFrameSpeed takes 0 .. count - 1
} tSdkCameraCapability;

// The field of view on the sensor (OffsetX, OffsetY, Width, Height) and the
// output size, which this stand-in does not scale: it must equal the field.
typedef struct {
    int index;  // 0xFF: user-defined
    int hOffsetFov;
    int vOffsetFov;
    int widthFov;
    int heightFov;
    int width;
    int height;
} tSdkImageResolution;

typedef struct {
    unsigned int mediaType;  // pixel format of the buffer it comes with
    unsigned int bytes;
    int width;
    int height;
    unsigned int frameId;
    unsigned long long timestampNs;
    // The host's monotonic clock (std::chrono::steady_clock), microseconds:
    // the exposure began no later than this; 0 when not known.
    long long hostCaptureUs;
} tSdkFrameHead;

typedef void (*CAMERA_SNAP_PROC)(CameraHandle camera, unsigned char *rawBuffer, tSdkFrameHead *head,
                                 void *context);
// status 0: the camera is gone; 1: it is back.
typedef void (*CAMERA_CONNECTION_STATUS_CALLBACK)(CameraHandle camera, unsigned int status, void *context);

// Library-wide options. "IpCheck" = "repair" (move a GigE camera's address
// into the host's subnet) has no GenICam counterpart and is only accepted.
CameraSdkStatus CameraSetSysOption(const char *option, const char *value);

// Lists up to *count cameras into list; *count becomes the number listed.
CameraSdkStatus CameraEnumerateDevice(tSdkCameraDevInfo *list, int *count);

// Opens the camera of a listed record exclusively. Parameter load mode and
// group have no GenICam counterpart (the camera keeps its settings).
CameraSdkStatus CameraInit(const tSdkCameraDevInfo *device, int paramLoadMode, int team, CameraHandle *camera);
// Stops and closes the camera and frees the handle.
CameraSdkStatus CameraUnInit(CameraHandle camera);
CameraSdkStatus CameraGetCapability(CameraHandle camera, tSdkCameraCapability *capability);

// AcquisitionStart / AcquisitionStop.
CameraSdkStatus CameraPlay(CameraHandle camera);
CameraSdkStatus CameraStop(CameraHandle camera);

// previous (may be null) receives the callback replaced; a null callback
// removes it.
CameraSdkStatus CameraSetCallbackFunction(CameraHandle camera, CAMERA_SNAP_PROC callback, void *context,
                                          CAMERA_SNAP_PROC *previous);
CameraSdkStatus CameraSetConnectionStatusCallback(CameraHandle camera,
                                                  CAMERA_CONNECTION_STATUS_CALLBACK callback, void *context);

// Turns a raw frame from the frame callback into the output format into out
// (room for 4 bytes a pixel is always enough), then applies the host
// processor's settings. head->mediaType becomes the output format.
CameraSdkStatus CameraImageProcess(CameraHandle camera, const unsigned char *raw, unsigned char *out,
                                   tSdkFrameHead *head);

// OffsetX, OffsetY, Width, Height.
CameraSdkStatus CameraGetImageResolution(CameraHandle camera, tSdkImageResolution *resolution);
CameraSdkStatus CameraSetImageResolution(CameraHandle camera, const tSdkImageResolution *resolution);
// Host output format: CAMERA_MEDIA_TYPE_MONO8, _RGB8 or _BGR8.
CameraSdkStatus CameraSetIspOutFormat(CameraHandle camera, unsigned int format);
// Host processor turns colour into grey (no GenICam counterpart).
CameraSdkStatus CameraSetMonochrome(CameraHandle camera, int enable);
// PixelFormat: index into the camera's media types, colour first (a Bayer
// or RGB format), then Mono8; a monochrome camera has only Mono8.
CameraSdkStatus CameraSetMediaType(CameraHandle camera, int index);

// "set_online_detect_interval(ms)": GevHeartbeatTimeout where the camera
// has it; "set_awdr_enable(true|false)": wide dynamic range, no GenICam
// counterpart, accepted. result (may be null) receives "OK" or the error.
CameraSdkStatus CameraCommonCall(CameraHandle camera, const char *command, char *result, unsigned int resultSize);

// TriggerMode / TriggerSource: 0 continuous (TriggerMode Off), 1 software
// (TriggerSource Software), 2 external (TriggerSource Line0).
CameraSdkStatus CameraSetTriggerMode(CameraHandle camera, int mode);

CameraSdkStatus CameraSetExposureTime(CameraHandle camera, double exposureUs);
CameraSdkStatus CameraGetExposureTime(CameraHandle camera, double *exposureUs);
// ExposureAuto: Continuous (1) or Off (0).
CameraSdkStatus CameraSetAeState(CameraHandle camera, int automatic);
// The automatic exposure's target brightness: no GenICam counterpart,
// accepted.
CameraSdkStatus CameraSetAeTarget(CameraHandle camera, int target);
// AutoExposureTimeLowerLimit / UpperLimit where the camera has them.
CameraSdkStatus CameraSetAeExposureRange(CameraHandle camera, double minUs, double maxUs);
// Mains flicker suppression: no GenICam counterpart, accepted.
CameraSdkStatus CameraSetAntiFlick(CameraHandle camera, int enable);

CameraSdkStatus CameraGetAeAnalogGainRange(CameraHandle camera, int *min, int *max);
CameraSdkStatus CameraSetAnalogGain(CameraHandle camera, int gain);
CameraSdkStatus CameraGetAnalogGain(CameraHandle camera, int *gain);

// Contrast, Gamma, Sharpness (see Units above).
CameraSdkStatus CameraSetContrast(CameraHandle camera, int contrast);
CameraSdkStatus CameraGetContrast(CameraHandle camera, int *contrast);
CameraSdkStatus CameraSetGamma(CameraHandle camera, int gamma);
CameraSdkStatus CameraGetGamma(CameraHandle camera, int *gamma);
CameraSdkStatus CameraSetSharpness(CameraHandle camera, int sharpness);
CameraSdkStatus CameraGetSharpness(CameraHandle camera, int *sharpness);

// BalanceWhiteAuto: Once.
CameraSdkStatus CameraSetOnceWB(CameraHandle camera);
// BalanceWhiteAuto: Off (0, manual) or Continuous (1).
CameraSdkStatus CameraSetWbMode(CameraHandle camera, int automatic);
// ReverseX (direction 0) / ReverseY (direction 1); flipped on the host
// where the camera lacks them.
CameraSdkStatus CameraSetMirror(CameraHandle camera, int direction, int enable);

// MindVision's frame speed chooses a sensor readout mode, which GenICam does
// not have; the stand-in gives speed i of n the share (i + 1) / n of the
// highest AcquisitionFrameRate.
CameraSdkStatus CameraSetFrameSpeed(CameraHandle camera, int speed);

// PARAMETER_TEAM_DEFAULT: UserSetSelector Default, UserSetLoad; group n
// (0..3): UserSet<n+1>.
CameraSdkStatus CameraLoadParameter(CameraHandle camera, int team);

#ifdef __cplusplus
}
#endif
