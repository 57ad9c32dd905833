#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class CameraInterface;

// Type keys of the drivers, as iid returns them.
inline const QString kHikIrCameraIid = QStringLiteral("hikircamera_IID");
inline const QString kFotricCameraIid = QStringLiteral("fotriccamera_IID");
inline const QString kHikCameraIid = QStringLiteral("hikcamera_IID");
inline const QString kMindCameraIid = QStringLiteral("mindcamera_IID");
inline const QString kDo3thinkCameraIid = QStringLiteral("do3thinkcamera_IID");
inline const QString kSimulateCameraIid = QStringLiteral("simulatecamera_IID");

// Bits of CameraSdkMask, one per hardware driver.
constexpr int kHikIrCameraBit = 0x10;
constexpr int kFotricCameraBit = 0x100;
constexpr int kHikCameraBit = 0x08;
constexpr int kMindCameraBit = 0x04;
constexpr int kDo3thinkCameraBit = 0x200;
constexpr int kAllHardwareCameras =
    kHikIrCameraBit | kFotricCameraBit | kHikCameraBit | kMindCameraBit | kDo3thinkCameraBit;

// Builds one default prototype of a driver.
using CameraPrototypeFactory = std::function<CameraInterface *()>;

struct CameraDriverEntry {
    QString iid;
    int sdkMaskBit = 0;
    CameraPrototypeFactory makePrototype;  // empty: the driver is not built in
};

// The hardware drivers in registration order (thermal infrared, thermal
// REST, Hikrobot, MindVision, Do3think). Devices are listed in this order
// before the saved camera order is applied, so it decides which camera takes
// a free slot.
QList<CameraDriverEntry> cameraDrivers();

// Sets the prototype factory of one of the hardware type keys; a later call
// for the same key replaces the earlier one (tests put stand-ins in place of
// the vendor drivers). Unknown keys are refused with a log line.
bool registerCameraDriver(const QString &iid, CameraPrototypeFactory makePrototype);

// Forgets every factory, including the built-in ones.
void clearCameraDrivers();

// Puts the built-in factories back (tests that cleared them).
void restoreCameraDrivers();
