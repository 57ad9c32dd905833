#pragma once

#include "cameras/camerainfo.h"
#include "cameras/camerainterface.h"

#include <QByteArrayList>
#include <QList>
#include <QStringList>

// The serials of found devices and of opened cameras, in their order, for
// comparing discovery results.
inline QByteArrayList serialsOf(const QList<CameraInfo> &devices)
{
    QByteArrayList serials;
    for (const CameraInfo &info : devices)
        serials << info.serialText();
    return serials;
}

inline QByteArrayList serialsOf(const QList<CameraInterface *> &cameras)
{
    QByteArrayList serials;
    for (const CameraInterface *camera : cameras)
        serials << camera->serial().toLatin1();
    return serials;
}
