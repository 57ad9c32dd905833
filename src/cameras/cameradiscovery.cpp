/*
 * Finds camera devices through each built-in driver that CameraSdkMask admits and keeps one
 * prototype per interface id, which later makes and opens the cameras. enumerateCameras fills
 * CameraDeviceList and orders it by the saved serials. openCameras then opens up to kCameraSlots
 * of the first devices, and falls back to simulated cameras when none opens. resetCameraDiscovery
 * deletes the prototypes and empties the list.
 */
#include "cameras/cameradiscovery.h"

#include "cameras/cameradrivers.h"
#include "cameras/camerainterface.h"
#include "cameras/simulatecamera.h"
#include "params/systemparam.h"

#include <QDebug>

int CameraSdkMask = kAllHardwareCameras;
QMap<QString, CameraInterface *> CameraPrototypeMap;
QList<CameraInfo> CameraDeviceList;

namespace {

void keepPrototype(CameraInterface *prototype)
{
    // Prototypes are keyed by interface id, the key openCameraDevice looks up through
    // CameraInfo::iid.
    const QString key = prototype->iid();
    // A second discovery in one run would orphan the first prototype; the
    // cameras made from it do not refer back to it.
    delete CameraPrototypeMap.value(key, nullptr);
    CameraPrototypeMap.insert(key, prototype);
}

QList<CameraInterface *> openSimulatedCameras()
{
    auto *prototype = new SimulateCamera();
    // The simulated devices replace whatever the drivers listed.
    CameraDeviceList = prototype->enumerate();
    keepPrototype(prototype);
    qWarning() << "no camera opened, running with" << CameraDeviceList.size()
               << "simulated cameras";

    QList<CameraInterface *> opened;
    const int count = qMin(kCameraSlots, CameraDeviceList.size());
    for (int i = 0; i < count; ++i) {
        if (CameraInterface *camera = openCameraDevice(CameraDeviceList.at(i), false))
            opened.append(camera);
    }
    return opened;
}

}  // namespace

void enumerateCameras(const CameraSerialTable &saved)
{
    registerCameraMetaTypes();
    for (const CameraDriverEntry &driver : cameraDrivers()) {
        // A driver whose mask bit is cleared is neither asked for a prototype nor enumerated.
        if (!(CameraSdkMask & driver.sdkMaskBit))
            continue;
        if (!driver.makePrototype) {
            qInfo() << "camera driver" << driver.iid << "is not built in";
            continue;
        }
        CameraInterface *prototype = driver.makePrototype();
        if (!prototype) {
            qWarning() << "camera driver" << driver.iid << "gave no prototype";
            continue;
        }
        const QList<CameraInfo> found = prototype->enumerate();
        qInfo() << "camera driver" << driver.iid << "found" << found.size() << "devices";
        // Each driver's devices are appended in driver order; the reordering below then moves the
        // saved devices to the front.
        CameraDeviceList.append(found);
        keepPrototype(prototype);
    }
    orderBySavedSerials(CameraDeviceList, saved);
}

void orderBySavedSerials(QList<CameraInfo> &devices, const CameraSerialTable &saved)
{
    if (devices.isEmpty())
        return;
    // From the last slot to the first, so that slot 1's devices end up
    // frontmost.
    for (int slot = kCameraSlots - 1; slot >= 0; --slot) {
        const QByteArray serial = terminatedText(saved.text[slot], kCameraSerialBytes);
        for (int i = 0; i < devices.size(); ++i) {
            // Moving the match to the front leaves its follower at i + 1.
            if (devices.at(i).serialText() == serial)
                devices.move(i, 0);
        }
    }
}

CameraInterface *openCameraDevice(const CameraInfo &info, bool colour, const SystemParam *settings)
{
    CameraInterface *prototype = CameraPrototypeMap.value(info.iid, nullptr);
    if (!prototype) {
        qWarning() << "no camera driver for" << info.iid;
        return nullptr;
    }
    CameraInterface *camera = prototype->create(info);
    if (!camera) {
        qWarning() << "camera driver" << info.iid << "made no camera for" << info.serialText();
        return nullptr;
    }
    camera->setColor(colour);
    camera->setSystemSettings(settings);
    // A camera that fails to open is deleted, but its prototype stays for later attempts.
    if (!camera->openCamera()) {
        qWarning() << "camera" << info.iid << info.serialText() << "did not open";
        delete camera;
        return nullptr;
    }
    return camera;
}

OpenedCameras openCameras(const SystemParam &record)
{
    OpenedCameras opened;
    const int count = qMin(kCameraSlots, CameraDeviceList.size());
    for (int i = 0; i < count; ++i) {
        // The colour flag is indexed by the number of cameras opened so far, not by i. If device 0
        // fails, device 1 takes colorAsMono[0].
        const bool colour = record.colorAsMono[opened.count()] != 0;
        if (CameraInterface *camera = openCameraDevice(CameraDeviceList.at(i), colour, &record))
            opened.cameras.append(camera);
    }
    // Simulation is used only when no real device opened at all.
    if (opened.cameras.isEmpty()) {
        opened.cameras = openSimulatedCameras();
        opened.simulation = true;
    }
    return opened;
}

void resetCameraDiscovery()
{
    // This deletes only the prototypes; cameras made from them are not touched.
    qDeleteAll(CameraPrototypeMap);
    CameraPrototypeMap.clear();
    CameraDeviceList.clear();
}
