/*
 * Start-up work for the settings screens: makes the parameter groups' folder and resets the camera
 * order to each camera's own index.
 */
#include "settings/settingsstartup.h"

#include "params/cameraserials.h"
#include "control/paramgroupswitch.h"

#include <QDir>

#include <algorithm>

void resetCameraOrder(int cameraCount)
{
    // The count is held to 0 .. kSerialSlots, so a negative count writes no entry.
    const int count = std::clamp(cameraCount, 0, kSerialSlots);
    for (int k = 0; k < count; ++k)
        CameraOrder[k] = k;
}

void prepareSettingsScreens(int cameraCount)
{
    const QString groups = QString::fromLatin1(kParamGroupsFolder);
    if (!QDir().mkpath(groups))
        qWarning("settings: the parameter groups' folder %s cannot be made", qUtf8Printable(groups));
    resetCameraOrder(cameraCount);
}
