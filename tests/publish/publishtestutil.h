#pragma once

#include "publish/cyclesession.h"

#include <QString>

#include <initializer_list>

// The identity inside the server form of the device id ("qaltix_" stripped),
// decrypted with OpenSSL; empty when it does not decrypt.
QString decryptDeviceId(const QString &base64);

// A session entry as the detection run hands it over: camera, position, the
// camera's verdict and one OK flag per evaluated ROI.
SessionEntry detectionEntry(int camera, int position, bool cameraOk, std::initializer_list<bool> roiFlags = {});

CycleSession cycleSession(const QString &businessId = QStringLiteral("Trevol_#0badf00d_#20260101_120000"),
                          int cameraCount = 4);
