#pragma once

#include "detection/align/anglecorrect.h"
#include "detection/align/locateresult.h"
#include "detection/roi/cammersingleton.h"
#include "detection/tools/defectmodel.h"
#include "detection/roi/detectionview.h"
#include "detection/engine/detectoutcome.h"
#include "detection/tools/similaritymodel.h"
#include "params/systemparam.h"
#include "detection/align/targetlocate.h"

#include <opencv2/core.hpp>

#include <QString>

#include <array>
#include <functional>

struct RoiStepContext;
class TemperatureProbe;

// The detection engine of one camera. For each of the 8 detection positions
// it holds the trained models (angle correction, target location, the
// valid-pixel mask and the defect and similarity model of every ROI) and
// runs a detection on the frame buffers of its camera view:
//
//   alignAngle(t)   raw frame     -> aligned frame (homography to the template)
//   locateTarget(t) aligned frame -> detect frame  (target moved onto its taught centre)
//   runDetect(t)    detect frame  -> the outcome: per-ROI values, OK flags and
//                                    boxes, the camera's verdict, the log lines,
//                                    the temperature registers, the publishing
//                                    entry and the result row
//
// The engine reads the settings record, the committed detection record and
// the view's frame buffers; it asks the thermal camera through its probe and
// calls nothing else: the detection's results come back as a value. A frame
// that cannot be inspected, a model that learned nothing and a failure
// inside a step all make the camera NG with a log line; no exception leaves
// the engine. The same frames give the same outcome. GUI thread only; not
// copied.
class DetectEngine
{
public:
    // Trains every position that the settings enable. Nothing is owned;
    // all four must outlive the engine. Without a probe every temperature
    // ROI is NG.
    DetectEngine(CammerSingleton *params, DetectionView *view, const SystemParam *settings,
                 TemperatureProbe *probe);
    DetectEngine(const DetectEngine &) = delete;
    DetectEngine &operator=(const DetectEngine &) = delete;

    // Training; callers retrain a position whenever its templates, ROIs or
    // the settings the models depend on change. The three are independent.
    void trainAngleModel(int t);
    void trainLocateModel(int t);
    void trainRoiModels(int t);
    // All three, as construction does for every enabled position.
    void trainPosition(int t);

    // The three steps of a detection of position t, in this order. A raw
    // frame that is empty or not of the camera's size and type is not
    // inspected: the steps pass a black frame on and the run is NG. The
    // view's result fields stay as they are until the caller applies the
    // outcome (applyOutcome).
    bool alignAngle(int t);
    void locateTarget(int t);
    DetectOutcome runDetect(int t);

    // The teaching screen's live preview of one ROI of the edit copy: its
    // value and the defect map go into the view. True when the view should
    // repaint.
    bool previewRoi(int t, int roi);

    // Default region of angle correction and target location when no ROI
    // names one: from (W/4, H/4) to the right and bottom edges.
    static cv::Rect defaultRegion(int frameWidth, int frameHeight);

    // Features of angle correction at least this many for a usable template.
    static constexpr int kMinAngleKeypoints = 300;
    static constexpr float kAngleMatchConfidence = 0.4f;
    // Canny thresholds of a single-sample defect model.
    static constexpr int kDefectCannyLow = 100;
    static constexpr int kDefectCannyHigh = 150;

    CammerSingleton *params = nullptr;
    DetectionView *view = nullptr;
    std::array<cv::Mat, kDetectPositions> validMask;  // frame size, 255 = inspected
    std::array<std::array<DefectModel, kMaxRois>, kDetectPositions> defectModels;
    std::array<std::array<SimilarityModel, kMaxRois>, kDetectPositions> similarityModels;
    std::array<AngleModel, kDetectPositions> angleModels;
    double referenceNorm[kDetectPositions] = {};  // L2 norm of the last template sample trained
    std::array<LocateModel, kDetectPositions> locateModels;
    cv::Point taughtCentre[kDetectPositions];
    cv::Rect searchRect[kDetectPositions];  // zero until the position's location is trained
    cv::Size locateSize[kDetectPositions];  // of the taught target region

    // "80x60, 8-bit, 1 channel": what an image is, for log lines.
    static QString describeImage(const cv::Mat &image);
    static QString describeImage(cv::Size size, int type);

private:
    // The steps themselves; the public operations above guard them.
    void buildAngleModel(int t);
    void buildLocateModel(int t);
    void buildRoiModels(int t);
    void alignFrame(int t);
    void locateFrame(int t);
    // Location of position t moves the frame (it is on and trained).
    bool locationMoves(int t) const;
    // The areas of the detect frame that the inspection of position t reads,
    // moved as location found them (see DetectionView::detectMove).
    void moveInspectedAreas(int t);
    DetectOutcome inspectFrame(int t);
    // Runs `step` of position t; an exception is logged and gives false.
    bool guarded(int t, const char *step, const std::function<void()> &work) const;
    // Logs the stored values the position's ROIs and the settings hold
    // outside their panel's range (the run uses them clamped).
    void logValuesOutOfRange(int t) const;

    cv::Size frameSize() const;
    int frameType() const;
    bool fitsFrame(const cv::Mat &image) const;
    bool fitsFrame(cv::Size size, int type) const;
    bool validPosition(int t, const char *operation) const;
    // The 8-bit plane a frame is inspected on: colour frames are converted
    // into the view's grey buffer (grey or hue plane).
    cv::Mat inspectionPlane(const cv::Mat &frame);
    // The template sample in slot 0 of position t, when it is a usable grey
    // frame.
    cv::Mat firstTemplate(int t, const char *operation) const;
    RoiStepContext stepContext(int t, int roi) const;

    const SystemParam *settings = nullptr;
    TemperatureProbe *probe = nullptr;
    bool warnedZeroReference[kDetectPositions] = {};
    // The frame of the running detection of a position could not be
    // inspected; set by the first two steps, taken by runDetect.
    bool frameUnusable[kDetectPositions] = {};
    // What location found in the running detection of a position; set by
    // locateTarget, handed on in runDetect's outcome.
    std::array<LocateResult, kDetectPositions> located;
};
