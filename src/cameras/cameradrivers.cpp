/*
 * Keeps one process-wide table of the hardware drivers: each entry has a type key, its mask bit
 * and a factory for its prototype. Registration replaces the factory of a key already listed,
 * clearing empties every factory but keeps the keys, and restoring rebuilds the built-in table.
 */
#include "cameras/cameradrivers.h"

#include "cameras/thermal/camerafotric.h"
#include "cameras/do3thinkcamera.h"
#include "cameras/hikcamera.h"
#include "cameras/infrared/hikircamera.h"
#include "cameras/mindcamera.h"

#include <QDebug>

namespace {

QList<CameraDriverEntry> initialDrivers()
{
    // The order of this list is the registration order that discovery follows.
    return {
        {kHikIrCameraIid, kHikIrCameraBit, [] { return new HikIRCamera(); }},
        {kFotricCameraIid, kFotricCameraBit, [] { return new CameraFotric(); }},
        {kHikCameraIid, kHikCameraBit, [] { return new HikCamera; }},
        {kMindCameraIid, kMindCameraBit, [] { return new MindCamera; }},
        {kDo3thinkCameraIid, kDo3thinkCameraBit, [] { return new Do3thinkCamera; }},
    };
}

QList<CameraDriverEntry> &driverTable()
{
    // Built on first use and then only edited in place or reassigned.
    static QList<CameraDriverEntry> table = initialDrivers();
    return table;
}

}  // namespace

QList<CameraDriverEntry> cameraDrivers()
{
    // Callers get a copy, so only the functions here change the table.
    return driverTable();
}

bool registerCameraDriver(const QString &iid, CameraPrototypeFactory makePrototype)
{
    // Only keys already in the table are matched, so the table never grows here.
    for (CameraDriverEntry &entry : driverTable()) {
        if (entry.iid == iid) {
            entry.makePrototype = std::move(makePrototype);
            return true;
        }
    }
    qWarning() << "unknown camera driver" << iid << "not registered";
    return false;
}

void clearCameraDrivers()
{
    // The keys and bits stay, so registerCameraDriver can fill them in again afterwards.
    for (CameraDriverEntry &entry : driverTable())
        entry.makePrototype = nullptr;
}

void restoreCameraDrivers()
{
    driverTable() = initialDrivers();
}
