// Registration of a live frame to its position's template: angle correction
// (raw -> aligned frame) and target location (aligned -> detect frame).
#include "detection/engine/detectengine.h"

#include "detection/tools/detecttool.h"
#include "detection/image/imagegeometry.h"
#include "detection/tools/roistep.h"

#include <QtGlobal>

namespace {

// Rotation correction is a search range of 1..180 degrees; any other value
// means translation only.
constexpr int kMinRotationDeg = 1;
constexpr int kMaxRotationDeg = 180;
constexpr int kLocationOff = -1;
constexpr int kLocationOn = 0;
// The search margin around the target; wider than any frame.
constexpr ValueRange kMarginRange{0, 8000};

bool rotationSearchOn(int rotationCorrection)
{
    return rotationCorrection >= kMinRotationDeg && rotationCorrection <= kMaxRotationDeg;
}

// Into the view's buffer when it already has the frame's geometry, so that
// whoever holds that buffer sees the new frame.
void writeFrame(const cv::Mat &source, cv::Mat &destination)
{
    if (destination.data == source.data && destination.size() == source.size())
        return;
    source.copyTo(destination);
}

}  // namespace

void DetectEngine::buildAngleModel(int t)
{
    if (settings->angleCorrection == 0 || view->colorFrames)
        return;
    const cv::Mat templateImage = firstTemplate(t, "angle correction");
    const cv::Size size = frameSize();
    cv::Mat featureMask = cv::Mat::zeros(size, CV_8UC1);

    const int count = qBound(0, params->roiCount[t], kMaxRois);
    const int shapes = t < params->roiShapes.size() ? params->roiShapes[t].size() : 0;
    int lastAngleRoi = -1;
    for (int i = 0; i < count && i < shapes; ++i) {
        if (params->toolType[t][i] != ToolAngleCorrection)
            continue;
        lastAngleRoi = i;
        const cv::Mat &roiMask = view->roiMasks[t][i];
        if (roiMask.empty() || roiMask.type() != CV_8UC1)
            continue;
        const RoiWindow w = roiWindow(params->roiShapes[t][i]->bounds, roiMask.size(), size);
        if (!w.empty())
            roiMask(w.inMask).copyTo(featureMask(w.inFrame));
    }
    const bool fromRois = lastAngleRoi >= 0 && params->roiShapes[t][lastAngleRoi]->bounds.width() > 0 &&
                          params->roiShapes[t][lastAngleRoi]->bounds.height() > 0;
    if (!fromRois) {
        const cv::Rect region = defaultRegion(size.width, size.height) & cv::Rect(cv::Point(), size);
        featureMask(region).setTo(255);
    }
    angleModels[t].train(templateImage, featureMask, kMinAngleKeypoints);
}

void DetectEngine::alignFrame(int t)
{
    if (settings->angleCorrection == 0 || view->colorFrames) {
        // The frame passes unturned. Unless location moves it later, piece
        // by piece from the aligned frame while the next frames are taken
        // into the raw one, the aligned frame is the raw one, not a copy.
        if (!locationMoves(t)) {
            view->alignedFrame = view->rawFrame;
            return;
        }
        if (!fitsFrame(view->alignedFrame) || view->alignedFrame.data == view->rawFrame.data)
            view->alignedFrame = cv::Mat(frameSize(), frameType());
        view->rawFrame.copyTo(view->alignedFrame);
        return;
    }
    if (!fitsFrame(view->alignedFrame) || view->alignedFrame.data == view->rawFrame.data)
        view->alignedFrame = cv::Mat(frameSize(), frameType());
    if (!angleModels[t].align(view->rawFrame, view->alignedFrame, kAngleMatchConfidence))
        writeFrame(view->rawFrame, view->alignedFrame);
}

void DetectEngine::buildLocateModel(int t)
{
    if (settings->motionCorrection == kLocationOff || view->colorFrames)
        return;
    const cv::Size size = frameSize();
    const cv::Rect frame(cv::Point(), size);

    cv::Rect region;
    cv::Mat regionMask;
    const int count = qBound(0, params->roiCount[t], kMaxRois);
    const int shapes = t < params->roiShapes.size() ? params->roiShapes[t].size() : 0;
    for (int i = 0; i < count && i < shapes; ++i) {
        if (params->toolType[t][i] != ToolTargetLocation)
            continue;
        // Only the first target-location ROI names the target.
        const QRect &bounds = params->roiShapes[t][i]->bounds;
        const cv::Mat &roiMask = view->roiMasks[t][i];
        if (roiMask.empty() || roiMask.type() != CV_8UC1) {
            region = rectInsideImage(bounds, size.width, size.height);
        } else {
            const RoiWindow w = roiWindow(bounds, roiMask.size(), size);
            region = w.inFrame;
            if (!w.empty())
                regionMask = roiMask(w.inMask).clone();
        }
        break;
    }
    if (region.width <= 0 || region.height <= 0) {
        region = defaultRegion(size.width, size.height) & frame;
        regionMask = cv::Mat(region.size(), CV_8UC1, cv::Scalar(255));
    }
    taughtCentre[t] = cv::Point(region.x + region.width / 2, region.y + region.height / 2);
    locateSize[t] = region.size();

    const cv::Mat templateImage = firstTemplate(t, "target location");
    const cv::Mat modelImage = templateImage.empty() ? cv::Mat() : templateImage(region);
    // Location is on here, so the switch holds 0 (translation only); any
    // other stored value would turn into a search over that many degrees.
    if (settings->motionCorrection != kLocationOn)
        qWarning("camera %d position %d: stored location switch %d is outside -1..0; 0 is used",
                 view->cameraIndex, t, settings->motionCorrection);
    const int angleRange = rotationSearchOn(settings->rotationCorrection) ? settings->rotationCorrection : 0;
    locateModels[t].train(modelImage, angleRange, taughtCentre[t].x, taughtCentre[t].y, regionMask);

    if (!kMarginRange.contains(settings->maxOffset))
        qWarning("camera %d position %d: stored search margin %d is outside %d..%d; %d is used", view->cameraIndex,
                 t, settings->maxOffset, kMarginRange.min, kMarginRange.max, kMarginRange.clamp(settings->maxOffset));
    const int margin = kMarginRange.clamp(settings->maxOffset);
    const cv::Rect window = cv::Rect(region.x - margin, region.y - margin, region.width + 2 * margin,
                                     region.height + 2 * margin) &
                            frame;
    searchRect[t] = window.empty() ? cv::Rect() : window;
}

bool DetectEngine::locationMoves(int t) const
{
    return settings->motionCorrection != kLocationOff && locateModels[t].isTrained() && !view->colorFrames;
}

void DetectEngine::locateFrame(int t)
{
    view->detectMove.drop();
    if (!fitsFrame(view->alignedFrame)) {
        qWarning("camera %d position %d: aligned frame is not a %dx%d frame; detect frame cleared",
                 view->cameraIndex, t, view->frameWidth, view->frameHeight);
        if (fitsFrame(view->detectFrame))
            view->detectFrame.setTo(0);
        else
            view->detectFrame = cv::Mat::zeros(frameSize(), frameType());
        return;
    }
    const cv::Mat &aligned = view->alignedFrame;
    if (!locationMoves(t)) {
        writeFrame(aligned, view->detectFrame);
        return;
    }
    const cv::Rect window = searchRect[t] & cv::Rect(cv::Point(), frameSize());
    int x = 0;
    int y = 0;
    double angle = 0.0;
    float score = 0.0f;
    LocateResult &result = located[t];
    result.searched = true;
    result.taughtCentre = taughtCentre[t];
    result.foundCentre = taughtCentre[t];
    result.size = locateSize[t];
    const bool found = !window.empty() && locateModels[t].find(aligned(window), &x, &y, &angle, &score);
    result.scorePercent = qBound(0, qRound(score * 100.0f), 100);
    if (!found) {
        writeFrame(aligned, view->detectFrame);
        return;
    }
    // Taught centre minus found centre, in frame coordinates: moving the
    // frame by it puts the target back where it was taught.
    const int dx = x - window.x;
    const int dy = y - window.y;
    result.found = true;
    result.foundCentre = taughtCentre[t] - cv::Point(dx, dy);
    result.angle = angle;
    // A detect buffer of its own is moved into piecewise: runDetect moves
    // the areas it reads, a reader of the whole frame the rest. A detect
    // buffer that is the aligned one gets the moved frame copied in, as any
    // other frame it is handed.
    const bool rotate = rotationSearchOn(settings->rotationCorrection);
    const cv::Point shift(dx, dy);
    if (fitsFrame(view->detectFrame) && view->detectFrame.data != aligned.data) {
        if (rotate)
            view->detectMove.startShiftTurn(aligned, view->detectFrame, shift, taughtCentre[t], angle);
        else
            view->detectMove.startShift(aligned, view->detectFrame, shift);
        if (view->detectMove.pending())
            return;
    }
    cv::Mat moved;
    if (rotate)
        rotateShiftImage(aligned, moved, shift, taughtCentre[t], angle);
    else
        shiftImage(aligned, moved, dx, dy);
    writeFrame(moved, view->detectFrame);
}

void DetectEngine::moveInspectedAreas(int t)
{
    DeferredMove &move = view->detectMove;
    if (!move.writesInto(view->detectFrame)) {
        move.drop();
        return;
    }
    // Brightness matching scales by the norm of the whole frame, and a
    // colour frame is converted whole.
    if (settings->matchBrightness != 0 || view->colorFrames) {
        move.complete();
        return;
    }
    const cv::Size size = frameSize();
    const int count = qBound(0, params->roiCount[t], kMaxRois);
    const int shapes = t < params->roiShapes.size() ? params->roiShapes[t].size() : 0;
    std::vector<cv::Rect> areas;
    for (int i = 0; i < count && i < shapes; ++i) {
        const int type = params->toolType[t][i];
        if (!isEvaluatedTool(type) || type == ToolTemperature || !params->roiShapes[t][i])
            continue;
        areas.push_back(rectInsideImage(params->roiShapes[t][i]->bounds, size.width, size.height));
    }
    move.moveAreas(areas);
}
