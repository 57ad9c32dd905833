#pragma once

#include "cameras/camerainfo.h"
#include "params/cameraserials.h"

#include <QList>
#include <QMap>
#include <QString>

class CameraInterface;
struct SystemParam;

// Drivers that discovery registers, one bit each (see cameradrivers.h); the
// main window sets every hardware bit before discovery.
extern int CameraSdkMask;
// One prototype per registered driver, by type key; prototypes live for the
// whole run.
extern QMap<QString, CameraInterface *> CameraPrototypeMap;
// Every device found at start-up, saved camera order first; also those past
// the eighth.
extern QList<CameraInfo> CameraDeviceList;

// The cameras openCameras() opened, in slot order; whoever opened them owns
// them.
struct OpenedCameras {
    QList<CameraInterface *> cameras;
    // No real camera opened: simulated ones stand in.
    bool simulation = false;

    int count() const { return cameras.size(); }
};

// Registers every driver enabled in CameraSdkMask in registration order,
// collects their devices into CameraDeviceList and moves the devices of the
// saved serials (start-up passes CameraSerials) to the front. Runs once per
// program start.
void enumerateCameras(const CameraSerialTable &saved);

// Moves the devices whose serial equals a saved one to the front: slot 1's
// first, then slot 2's, ..., then the rest in their old order. When two
// devices match one slot the later one ends up in front.
void orderBySavedSerials(QList<CameraInfo> &devices, const CameraSerialTable &saved);

// Makes and opens the camera of one device record with the prototype of its
// type key, giving it `settings` (may be null); null when there is no such
// prototype or the device does not open.
CameraInterface *openCameraDevice(const CameraInfo &info, bool colour, const SystemParam *settings = nullptr);

// Opens the first eight devices of CameraDeviceList; the k-th camera that
// opens takes slot k and the colour setting of slot k in the record
// (SystemParam::colorAsMono), so a device that fails passes both on to the
// next. When none opens, two grey simulated cameras stand in, and the result
// says so.
OpenedCameras openCameras(const SystemParam &record);

// Deletes the prototypes and clears every discovery global. Tests only: the
// program discovers once and keeps the result.
void resetCameraDiscovery();
