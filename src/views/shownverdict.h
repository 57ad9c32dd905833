#pragma once

#include "views/camerareportform.h"
#include "detection/roi/cammersingleton.h"

#include <QList>
#include <QString>

#include <bitset>

// What a camera's panel shows of the camera's latest verdict. The badge of
// the title, the ROI labels over the picture, the result table and the
// title's status line all read this one value, so they never disagree; a
// camera that cannot be inspected now (its link is lost, it delivers frames
// of another size) is NG on all of them, and the fault says why.
struct ShownVerdict {
    bool ok = true;
    // False: the camera was not checked since the program started, or the
    // position's ROIs changed since its latest check; the camera shows
    // neither OK nor NG until it is checked (again).
    bool checked = true;
    int detect = -1;  // position the rows belong to; -1 before any detection
    QList<CameraReportRow> rows;
    QString faultText;  // empty while the camera can be inspected
};

// A ROI shown NG (red label, "NG" in the table): it failed and the camera
// failed with it, or it is a temperature ROI (which may alarm without
// stopping the camera), or the camera cannot be inspected at all.
bool roiShownNg(bool roiOk, bool cameraOk, int tool, bool cameraFaulted);

// A row of a ROI not checked since it was drawn or changed: its number,
// tool and limits, no value and no verdict.
CameraReportRow uncheckedRow(const CameraReportRow &row);

// Which ROIs of position `t` differ between two records: changed, added,
// or moved to another number by a deletion before them.
std::bitset<kMaxRois> changedRois(const CammerSingleton &before, const CammerSingleton &after, int t);

// The table rows of position `detect` from the committed record and the
// camera's per-ROI results: number, tool, the limits the tool uses (blob
// both, similarity the lower, temperature the signed low 16 bits of both,
// any other the upper), value, and OK as roiShownNg says.
QList<CameraReportRow> reportRows(const CammerSingleton &record, int detect, const bool *roiOk, const int *roiValue,
                                  bool cameraOk, bool cameraFaulted);
