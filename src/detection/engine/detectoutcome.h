#pragma once

#include "detection/align/locateresult.h"
#include "detection/roi/detectionview.h"
#include "detection/tools/detecttool.h"

#include <opencv2/core.hpp>

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// One camera's detection of one position as handed to the publishing link:
// the link wraps it into its session entry (time, result, operator, break
// method and picture path stay unset there).
struct DetectEntry {
    int camera = 0;
    int detect = 0;
    QMap<QString, RoiResult> results;  // key "%1;%2;%3": camera, position, ROI

    // The session's key of this entry: "%1;%2" (camera, position).
    QString key() const { return QStringLiteral("%1;%2").arg(camera).arg(detect); }
};

// The result row of one camera's detection, all but the start of the cycle
// it belongs to, which only the cycle knows.
struct DetectRound {
    int camera = 0;
    int detect = 0;
    QDateTime detectStart;
    int result = 1;  // 1 OK, 0 NG
    QList<RoiDetailRow> roiDetails;
    QList<int> roiResults;  // per evaluated ROI: 1 OK, 0 NG
};

// One ROI of the position as the detection left it.
struct RoiOutcome {
    bool ok = true;
    int value = 0;
    std::vector<cv::Rect> boxes;    // what the overlay marks NG, frame pixels
    std::optional<cv::Point> spot;  // temperature ROI: the spot the camera reported
};

// Everything one detection of one camera at one position found, as a
// value: the verdict, each ROI's result, the defect map, and what goes to
// the operation log, the Modbus temperature list, the publishing link and
// the result store. The engine computes it and calls nobody; whoever runs
// the detection hands each part on (applyOutcome for the view).
struct DetectOutcome {
    int camera = 0;
    int detect = 0;
    // False: the position does not exist and nothing was judged.
    bool judged = false;

    bool ok = true;
    bool visualOk = true;
    bool temperatureOk = true;
    // One per ROI of the position, in ROI order.
    std::vector<RoiOutcome> rois;
    // Frame size, 255 = pixel counted by its ROI; empty: no defect shown.
    cv::Mat defectMap;
    // Where location found the target (not searched: location off or not
    // run on this frame).
    LocateResult location;

    QStringList logLines;       // operation log, in this order
    QList<int> registerValues;  // one per temperature ROI read (0 without a reading), in ROI order
    std::optional<DetectEntry> entry;
    // Only a detection that evaluated a ROI, or that could not inspect the
    // camera (then NG), has a row.
    std::optional<DetectRound> row;
};

// The view shows the outcome: the camera's flags, each ROI's OK flag, value
// and marks, the defect map. Frame buffers are left alone.
void applyOutcome(const DetectOutcome &outcome, DetectionView &view);
// The same for ROI i of position t alone.
void applyRoiOutcome(const RoiOutcome &roi, DetectionView &view, int t, int i);
