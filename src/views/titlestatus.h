#pragma once

#include "views/cameraviewhost.h"

#include <QString>

// The status line of a camera title bar: colour and text from the run state,
// the detection position and the running delay, e.g. "1号相机 成品 检测中 1.5"
// in #00FF00.
struct TitleStatus {
    QString colour;
    QString text;
};

// A camera that cannot be inspected (faultText not empty) shows the fault
// in red in place of the run state. In an NG hold of cameras, the cameras
// whose NG holds the press say so in red; the others show their pass.
TitleStatus titleStatus(const CameraViewState &state, int cameraIndex, int machineType,
                        const QString &faultText = QString());

// The delay shown: empty at 0.02 s or less, else up to 3 significant digits.
QString delayText(double secondsLeft);
