#pragma once

#include "views/camerareportform.h"
#include "detection/roi/cammersingleton.h"

#include <QList>
#include <QString>

// What a camera's panel shows of the camera's latest verdict. The badge of
// the title, the ROI labels over the picture, the result table and the
// title's status line all read this one value, so they never disagree; a
// camera that cannot be inspected now (its link is lost, it delivers frames
// of another size) is NG on all of them, and the fault says why.
struct ShownVerdict {
    bool ok = true;
    int detect = -1;  // position the rows belong to; -1 before any detection
    QList<CameraReportRow> rows;
    QString faultText;  // empty while the camera can be inspected
};

// A ROI shown NG (red label, "NG" in the table): it failed and the camera
// failed with it, or it is a temperature ROI (which may alarm without
// stopping the camera), or the camera cannot be inspected at all.
bool roiShownNg(bool roiOk, bool cameraOk, int tool, bool cameraFaulted);

// The table rows of position `detect` from the committed record and the
// camera's per-ROI results: number, tool, the limits the tool uses (blob
// both, similarity the lower, temperature the signed low 16 bits of both,
// any other the upper), value, and OK as roiShownNg says.
QList<CameraReportRow> reportRows(const CammerSingleton &record, int detect, const bool *roiOk, const int *roiValue,
                                  bool cameraOk, bool cameraFaulted);
