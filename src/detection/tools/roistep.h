#pragma once

#include "detection/roi/cammersingleton.h"
#include "detection/tools/detecttool.h"
#include "detection/roi/detectionview.h"
#include "detection/tools/roitools.h"

#include <QRect>

#include <opencv2/core.hpp>

#include <optional>
#include <vector>

class DefectModel;
class SimilarityModel;
class TemperatureProbe;

// Why a ROI, or a whole run, could not be evaluated; the code goes into the
// run's operation-log record.
enum RoiErrorCode {
    RoiNoError = 0,
    RoiNoMask = -1,             // the committed mask is empty or not of the ROI's size
    RoiPositionUntrained = -2,  // not trained: the position's valid mask is empty, or the
                                // ROI's model learned from no sample or for another size
    RoiNoRectangle = -3,        // the ROI has no area inside the frame
    RunFrameUnusable = -4,      // the camera's frame is empty or not of its size and type
    RoiToolFailed = -5,         // the tool's measurement failed (an exception)
};

// One ROI as the tool step evaluated it.
struct RoiEvaluation {
    bool evaluated = false;  // false for tools the run skips and for errors
    int errorCode = RoiNoError;
    bool ok = true;          // the ROI's own OK flag
    bool measured = true;    // false: temperature ROI without a reading
    RoiDetailRow detail;
    RoiResult result;        // `ok` is left for the caller (the camera's OK so far)
    // What the overlay marks: the NG boxes, or a temperature ROI's spot.
    std::vector<cv::Rect> boxes;
    std::optional<cv::Point> spot;
    // A temperature ROI's entry in the Modbus list: the list is positional
    // (one value per temperature ROI), so a missing reading still takes its
    // place, as 0; the verdict is what marks it.
    std::optional<int> registerValue;
};

// What the tool step of one ROI borrows from the detection engine and the
// camera view. Nothing is owned.
struct RoiStepContext {
    const CammerSingleton *record = nullptr;  // committed record (run) ...
    DetectionView *view = nullptr;            // ... and the view (also its edit copy, preview)
    cv::Mat validMask;                        // the position's, frame size, 255 = inspected
    const DefectModel *defect = nullptr;      // the ROI's models
    const SimilarityModel *similarity = nullptr;
    TemperatureProbe *temperatureProbe = nullptr;  // none: every temperature ROI is NG
    cv::Mat defectMap;  // run: the detection's defect map (frame size), which the ROI's pixels go into
    ToolSettings settings;
};

// Where a ROI lies in the frame and in its own mask, cut to what exists of
// both; empty when nothing of the ROI is left. Every cut-out goes through
// here, so a ROI leaving the frame (a dragged polygon point, a damaged row)
// never reaches OpenCV.
struct RoiWindow {
    cv::Rect inFrame;
    cv::Rect inMask;
    bool empty() const { return inFrame.empty(); }
};
RoiWindow roiWindow(const QRect &bounds, cv::Size maskSize, cv::Size frameSize);

// The tool step of a run for ROI i of position t on the working plane
// `work` (frame size): checks the ROI and its model (codes -1, -2, -3), measures it with
// its tool, judges it, and returns its value, boxes and OK flag; its part of
// the defect map goes into the context's map. The view is only read. Tools
// 2, 3 and 10 only get value 0 and no boxes.
RoiEvaluation evaluateRoiTool(int t, int i, const cv::Mat &work, const RoiStepContext &context);

// The teaching screen's live preview of ROI `roi` of position t of the
// view's edit copy: only the value and the defect map; no boxes, no verdict.
// Returns true when the view should repaint.
bool previewRoiTool(int t, int roi, const RoiStepContext &context);
