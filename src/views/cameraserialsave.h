#pragma once

#include <QList>
#include <QString>

#include <functional>

class CameraInterface;

// Stores the camera order: all eight serial slots become "0"; unless reset
// is set, each opened camera's serial goes into the slot of its place.
// Writes the process-wide serial table and the rows "serialNB0".."serialNB7"
// of "SN.db" (existing rows only). `record` gets "Save SN <place>: <serial>"
// for every camera stored.
void saveCameraSerials(bool reset, const QList<CameraInterface *> &opened = {},
                       const std::function<void(const QString &)> &record = {});
