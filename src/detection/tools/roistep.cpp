/*
 * Runs the tool step of one ROI. evaluateRoiTool checks the record's shape, the committed mask,
 * the position's valid mask and the ROI's model. It cuts a window that fits both the frame and the
 * mask through roiWindow, then either queries the thermal probe or builds the tool's binary image
 * and sums its contours, and judges the result with judgeRoi. previewRoiTool does the same cut and
 * binary image on the view's edit copy, without models or a verdict.
 */
#include "detection/tools/roistep.h"

#include "detection/tools/defectmodel.h"
#include "detection/image/imagegeometry.h"
#include "detection/tools/similaritymodel.h"
#include "detection/tools/temperatureprobe.h"

#include <opencv2/imgproc.hpp>

#include <QtGlobal>

#include <algorithm>
#include <exception>

namespace {

// Index guards for the fixed per-position and per-ROI arrays, checked before any of them is
// indexed.
bool validPosition(int t)
{
    return t >= 0 && t < kDetectPositions;
}

bool validRoi(int i)
{
    return i >= 0 && i < kMaxRois;
}

ROIInterface *shapeOf(const CammerSingleton *record, int t, int i)
{
    // Only the upper ends are checked; both callers reject negative t and i with validPosition and
    // validRoi first.
    if (!record || t >= record->roiShapes.size() || i >= record->roiShapes[t].size())
        return nullptr;
    return record->roiShapes[t][i];
}

RoiTool toolOf(const CammerSingleton &record, int t, int i)
{
    // Gathers the ROI's tool type, parameter and lower and upper limit from the record's parallel
    // arrays.
    return RoiTool{record.toolType[t][i], record.toolParam[t][i], record.lowerLimit[t][i],
                   record.upperLimit[t][i]};
}

cv::Size frameSizeOf(const DetectionView &view)
{
    return cv::Size(view.frameWidth, view.frameHeight);
}

void ensureDefectMap(DetectionView &view)
{
    // Reallocated only when its size or type is off; a map that fits is kept, and the caller
    // clears it.
    if (view.defectMap.size() != frameSizeOf(view) || view.defectMap.type() != CV_8UC1)
        view.defectMap = cv::Mat::zeros(frameSizeOf(view), CV_8UC1);
}

// Defect and similarity ROIs judge against what their model learned; a
// model that learned nothing, or learned another size, cannot vouch for the
// ROI (it would measure 0 and pass anything).
bool modelUsable(int type, cv::Size roiSize, const RoiStepContext &context)
{
    if (type == ToolDefect) {
        const DefectModel *model = context.defect;
        return model && model->isTrained() && model->trainedSampleCount() > 0 && model->size() == roiSize;
    }
    if (type == ToolSimilarity) {
        const SimilarityModel *model = context.similarity;
        return model && model->vectorCount() > 0 && model->size() == roiSize;
    }
    return true;
}

// A query that fails on the way to the thermal camera is a missing reply.
std::optional<QJsonObject> queryTemperature(TemperatureProbe *probe, int t, int i, int cam)
{
    if (!probe)
        return std::nullopt;
    // Exceptions are turned into an empty reply here, so none leaves this function.
    try {
        return probe->queryTemperature(t, i);
    } catch (const std::exception &e) {
        qWarning("camera %d position %d ROI %d: the temperature query failed: %s", cam, t, i, e.what());
    } catch (...) {
        qWarning("camera %d position %d ROI %d: the temperature query failed", cam, t, i);
    }
    return std::nullopt;
}

bool fitsFrame(const cv::Rect &r, const cv::Mat &image)
{
    // True only when r lies wholly inside image; an empty image fits no non-empty window, so a
    // context without a defect map gets nothing copied.
    return r.x >= 0 && r.y >= 0 && r.br().x <= image.cols && r.br().y <= image.rows;
}

}  // namespace

RoiWindow roiWindow(const QRect &bounds, cv::Size maskSize, cv::Size frameSize)
{
    RoiWindow window;
    if (bounds.width() <= 0 || bounds.height() <= 0)
        return window;
    // The mask belongs to the bounding rectangle; a stale mask of another
    // size is used only where both overlap.
    const cv::Rect covered(bounds.x(), bounds.y(), std::min(bounds.width(), maskSize.width),
                           std::min(bounds.height(), maskSize.height));
    window.inFrame = rectInsideImage(covered, frameSize.width, frameSize.height);
    if (window.inFrame.empty())
        return window;
    // inMask is inFrame shifted into the mask's own coordinates, so both cut the same pixels:
    // bounds at (-10, 5) sized 50x40 whose frame part is (0, 5, 40x40) give inMask (10, 0, 40x40).
    window.inMask = window.inFrame - cv::Point(bounds.x(), bounds.y());
    if (window.inFrame.size() != cv::Size(bounds.width(), bounds.height()))
        qWarning("ROI (%d, %d, %dx%d) reaches outside the %dx%d frame or its %dx%d mask; only the part inside "
                 "both is inspected",
                 bounds.x(), bounds.y(), bounds.width(), bounds.height(), frameSize.width, frameSize.height,
                 maskSize.width, maskSize.height);
    return window;
}

RoiEvaluation evaluateRoiTool(int t, int i, const cv::Mat &work, const RoiStepContext &context)
{
    RoiEvaluation evaluation;
    const DetectionView *view = context.view;
    // Bad indexes, or a missing record or view, return an unevaluated result with no error code
    // and with roi and tool type left at 0.
    if (!validPosition(t) || !validRoi(i) || !context.record || !view)
        return evaluation;
    const RoiTool tool = toolOf(*context.record, t, i);
    // Set before the skip check, so a skipped tool is still reported with its index and type.
    evaluation.result.roi = i;
    evaluation.result.toolType = tool.type;

    if (!isEvaluatedTool(tool.type))
        return evaluation;

    const cv::Mat &roiMask = view->roiMasks[t][i];
    const cv::Mat &valid = context.validMask;
    // The first failing check sets the code, in this order: mask (-1), valid mask (-2), shape area
    // (-3), mask size (-1), window or working plane (-3), model (-2).
    if (roiMask.empty() || roiMask.type() != CV_8UC1) {
        evaluation.errorCode = RoiNoMask;
        return evaluation;
    }
    if (valid.empty() || valid.type() != CV_8UC1) {
        evaluation.errorCode = RoiPositionUntrained;
        return evaluation;
    }
    const ROIInterface *shape = shapeOf(context.record, t, i);
    if (!shape || shape->bounds.width() <= 0 || shape->bounds.height() <= 0) {
        evaluation.errorCode = RoiNoRectangle;
        return evaluation;
    }
    if (roiMask.size() != cv::Size(shape->bounds.width(), shape->bounds.height())) {
        // A mask of another shape's size would cut the wrong pixels.
        qWarning("camera %d position %d ROI %d: mask of %dx%d does not fit the ROI of %dx%d", view->cameraIndex, t,
                 i, roiMask.cols, roiMask.rows, shape->bounds.width(), shape->bounds.height());
        evaluation.errorCode = RoiNoMask;
        return evaluation;
    }
    // The window is cut against the smaller of the working plane and the valid mask, so indexing
    // both with inFrame stays in range.
    const cv::Size size(std::min(work.cols, valid.cols), std::min(work.rows, valid.rows));
    const RoiWindow window = roiWindow(shape->bounds, roiMask.size(), size);
    if (window.empty() || work.type() != CV_8UC1) {
        evaluation.errorCode = RoiNoRectangle;
        return evaluation;
    }
    // The check uses the window's cut size, so a ROI cut by the frame edge needs a model trained
    // at that size.
    if (!modelUsable(tool.type, window.inFrame.size(), context)) {
        evaluation.errorCode = RoiPositionUntrained;
        return evaluation;
    }

    RoiMeasurement measurement;
    if (tool.type == ToolTemperature) {
        const std::optional<QJsonObject> reply = queryTemperature(context.temperatureProbe, t, i, view->cameraIndex);
        measurement = temperatureMeasurement(reply, view->frameWidth, view->frameHeight);
        evaluation.registerValue = measurement.measured ? measurement.value : 0;
        if (!measurement.measured)
            qWarning("camera %d position %d ROI %d: the thermal camera gave no temperature; the ROI is NG",
                     view->cameraIndex, t, i);
        evaluation.spot = measurement.spot;
    } else {
        cv::Mat mask;
        // Only pixels that are inside the ROI's shape and also valid for the position are
        // measured.
        cv::bitwise_and(valid(window.inFrame), roiMask(window.inMask), mask);
        float similarity = 0.0f;
        // modelUsable has already turned away missing or mis-sized models for the defect and
        // similarity tools.
        const cv::Mat binary = toolBinaryImage(tool, work(window.inFrame), mask, context.settings, context.defect,
                                               context.similarity, &similarity);
        // context is const, but its Mat header shares the engine's pixel buffer, so copying into
        // this sub-view writes the detection's defect map.
        if (fitsFrame(window.inFrame, context.defectMap))
            binary.copyTo(context.defectMap(window.inFrame));
        // The window's top-left corner is passed so that the summary can relate the window to the
        // frame.
        const ContourSummary contours = summariseContours(binary, window.inFrame.tl());
        if (tool.type == ToolSimilarity)
            measurement.value = static_cast<int>(similarity);
        else if (tool.type == ToolWhiteSpotCount)
            measurement.value = contours.count;  // every spot counts; only the boxes stop at 99
        else
            measurement.value = contours.areaSum;
        measurement.boxes = contours.boxes;
    }

    const RoiJudgement judgement = judgeRoi(tool, measurement, context.settings);

    evaluation.evaluated = true;
    evaluation.ok = judgement.ok;
    evaluation.measured = measurement.measured;
    evaluation.detail = judgement.detail;
    evaluation.boxes = std::move(measurement.boxes);
    evaluation.result.value = measurement.value;
    evaluation.result.lower = judgement.lower;
    evaluation.result.upper = judgement.upper;
    evaluation.result.param = judgement.param;
    return evaluation;
}

bool previewRoiTool(int t, int roi, const RoiStepContext &context)
{
    DetectionView *view = context.view;
    if (!validPosition(t) || !validRoi(roi) || !view)
        return false;
    cv::Mat source;
    // Colour cameras preview on the live grey frame, others on the template sample now shown. When
    // shown is out of range the source stays empty, and the size check below stops it.
    if (view->colorFrames) {
        source = view->greyFrame;
    } else {
        const TemplateSampleSet &set = view->templateSamples[t];
        if (set.shown >= 0 && set.shown < static_cast<int>(set.samples.size()))
            source = set.samples[static_cast<size_t>(set.shown)].unpack();
    }

    // The map, the value and the first NG box are cleared before any further check, so every later
    // return leaves no stale preview.
    ensureDefectMap(*view);
    view->defectMap.setTo(0);
    view->roiValue[t][roi] = 0;
    view->ngBoxes[t][roi][0] = {0, 0, 0, 0};

    const CammerSingleton *edit = view->editParams;
    if (!edit || roi >= edit->roiCount[t])
        return false;
    const RoiTool tool = toolOf(*edit, t, roi);
    // Tools that need trained models or measure nothing in the image.
    if (tool.type == ToolDefect || tool.type == ToolSimilarity || !isEvaluatedTool(tool.type))
        return true;
    const ROIInterface *shape = shapeOf(edit, t, roi);
    if (!shape || shape->bounds.width() <= 0 || shape->bounds.height() <= 0)
        return false;
    if (source.type() != CV_8UC1 || source.size() != frameSizeOf(*view)) {
        qWarning("camera %d position %d: no image to preview ROI %d on", view->cameraIndex, t, roi);
        return false;
    }
    // The preview reads the edit copy's masks, not the committed ones the run uses.
    const cv::Mat &roiMask = view->editRoiMasks[t][roi];
    const RoiWindow window = roiWindow(shape->bounds, roiMask.size(), frameSizeOf(*view));
    if (window.empty() || roiMask.type() != CV_8UC1)
        return false;

    // A position not trained yet has no valid mask; while it is being taught
    // every pixel counts.
    const cv::Mat valid = context.validMask.size() == frameSizeOf(*view) && context.validMask.type() == CV_8UC1
                              ? context.validMask(window.inFrame)
                              : cv::Mat(window.inFrame.size(), CV_8UC1, cv::Scalar(255));
    cv::Mat mask;
    cv::bitwise_and(valid, roiMask(window.inMask), mask);

    if (tool.type != ToolTemperature) {
        cv::Mat binary = cv::Mat::zeros(window.inFrame.size(), CV_8UC1);
        // Tool 8 keeps an all-zero image and adds nothing to the map, which is already cleared.
        if (tool.type != ToolDefectUnmeasured) {
            binary = toolBinaryImage(tool, source(window.inFrame), mask, context.settings, nullptr, nullptr, nullptr);
            binary.copyTo(view->defectMap(window.inFrame));
        }
        const ContourSummary contours = summariseContours(binary, window.inFrame.tl());
        view->roiValue[t][roi] = tool.type == ToolWhiteSpotCount ? contours.count : contours.areaSum;
    }
    view->previewActive = true;
    return true;
}
