#include "cameradrivers.h"

#include "camerafotric.h"
#include "hikircamera.h"

#include <QDebug>

namespace {

QList<CameraDriverEntry> initialDrivers()
{
    // The vendor drivers put their factories here as they are added; until
    // then their keys stay known but empty, and discovery skips them.
    return {
        {kHikIrCameraIid, kHikIrCameraBit, [] { return new HikIRCamera(); }},
        {kFotricCameraIid, kFotricCameraBit, [] { return new CameraFotric(); }},
        {kHikCameraIid, kHikCameraBit, {}},
        {kMindCameraIid, kMindCameraBit, {}},
        {kDo3thinkCameraIid, kDo3thinkCameraBit, {}},
    };
}

QList<CameraDriverEntry> &driverTable()
{
    static QList<CameraDriverEntry> table = initialDrivers();
    return table;
}

}  // namespace

QList<CameraDriverEntry> cameraDrivers()
{
    return driverTable();
}

bool registerCameraDriver(const QString &iid, CameraPrototypeFactory makePrototype)
{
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
    for (CameraDriverEntry &entry : driverTable())
        entry.makePrototype = nullptr;
}

void restoreCameraDrivers()
{
    driverTable() = initialDrivers();
}
