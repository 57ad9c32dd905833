#pragma once

#include "params/cameraserials.h"

#include <QStringList>

#include <functional>

// The serial table to store: every slot "0"; unless reset, the serial of the
// camera at position c goes into slot order[c].
CameraSerialTable orderedCameraSerials(bool reset, const QStringList &serialsByPosition,
                                       const int order[kSerialSlots]);

// Stores the camera order: the rows "serialNB0".."serialNB7" of table
// sysparam in "PARAM.db" (the rows start-up reads the order from) and, as a
// mirror, of "SN.db", each in one transaction with bound values; fills
// CameraSerials. `record` gets "Save SN <place>: <serial>" for every camera
// position. False when the order could not be stored in "PARAM.db".
bool saveCameraSerials(bool reset, const QStringList &serialsByPosition,
                       const std::function<void(const QString &)> &record = {});
