/*
 * Runs one camera's inspection for each detection position: it trains angle, location and ROI
 * models from stored templates, then takes each frame through angle correction, target location
 * and the judging of every ROI into an outcome with log records and a result row. Each step runs
 * through guarded(), which turns an exception into a warning and a false return; callers then
 * reset that step's models, mark the frame unusable or report an uninspected camera. The frame
 * path expects alignAngle(), locateTarget(), then runDetect(): the first sets frameUnusable[t]
 * afresh, the second fills located[t], and inspectFrame() reads and clears the flag.
 * validPosition() refuses positions outside 0..kDetectPositions-1 with a warning.
 */
#include "detection/engine/detectengine.h"

#include "base/wallclock.h"
#include "detection/image/imageconvert.h"
#include "detection/tools/roistep.h"
#include "detection/tools/roitools.h"
#include "detection/engine/uninspected.h"

#include <QByteArray>
#include <QtGlobal>

#include <opencv2/imgproc.hpp>

#include <exception>
#include <utility>

namespace {

// The operation-log records of a run; cam, position, then the error code or
// the ROI number, all signed decimal.
const char *const kRunErrorRecord = "REG RUN ERROR = %1, %2, %3";
// Written when a ROI was evaluated without a measurement; its third field is that ROI's number.
const char *const kTemperatureErrorRecord = "TEMP READ ERROR = %1, %2, %3";

// Only defect and similarity ROIs learn models from template samples, so buildRoiModels() skips
// every other tool type when it sets up models.
bool isModelTool(int type)
{
    return type == ToolDefect || type == ToolSimilarity;
}

const char *depthName(int depth)
{
    switch (depth) {
    case CV_8U:
        return "8-bit";
    case CV_8S:
        return "8-bit signed";
    case CV_16U:
        return "16-bit";
    case CV_16S:
        return "16-bit signed";
    case CV_32S:
        return "32-bit";
    case CV_32F:
        return "32-bit float";
    case CV_64F:
        return "64-bit float";
    default:
        // Every depth not listed above, CV_16F among them, falls here.
        return "16-bit float";
    }
}

// Warns once per value, naming the stored value, its range and the clamped value that is used in
// its place; an empty list logs nothing.
void logOutOfRange(const QString &where, const std::vector<StoredValueOutOfRange> &values)
{
    for (const StoredValueOutOfRange &v : values)
        qWarning("%s: stored %s %d is outside %d..%d; %d is used", qPrintable(where), qPrintable(v.name), v.stored,
                 v.range.min, v.range.max, v.range.clamp(v.stored));
}

}  // namespace

// Only positions enabled in the system settings are trained here; the others are not trained until
// trainPosition() is called for them.
DetectEngine::DetectEngine(CammerSingleton *record, DetectionView *cameraView,
                           const SystemParam *systemSettings, TemperatureProbe *temperatureProbe)
    : params(record), view(cameraView), settings(systemSettings), probe(temperatureProbe)
{
    // The record, view and settings are dereferenced everywhere below without further checks; only
    // debug builds assert that they are set.
    Q_ASSERT(params && view && settings);
    for (int t = 0; t < kDetectPositions; ++t) {
        if (settings->detectEnable[t] != 0)
            trainPosition(t);
    }
}

void DetectEngine::trainPosition(int t)
{
    // Each step guards itself, so a throwing angle or location step still leaves the ROI models
    // trained.
    trainAngleModel(t);
    trainLocateModel(t);
    trainRoiModels(t);
}

cv::Rect DetectEngine::defaultRegion(int frameWidth, int frameHeight)
{
    // Example: a 640x480 frame gives x 160, y 120, width 480, height 360, a rectangle that ends at
    // the frame's right and bottom edges.
    return cv::Rect(frameWidth / 4, frameHeight / 4, 3 * frameWidth / 4, 3 * frameHeight / 4);
}

QString DetectEngine::describeImage(const cv::Mat &image)
{
    return image.empty() ? QStringLiteral("empty") : describeImage(image.size(), image.type());
}

QString DetectEngine::describeImage(cv::Size size, int type)
{
    const int channels = CV_MAT_CN(type);
    // Example: a 640x480 CV_8UC4 image reads "640x480, 8-bit, 4 channels".
    return QStringLiteral("%1x%2, %3, %4 %5")
        .arg(size.width)
        .arg(size.height)
        .arg(QLatin1String(depthName(CV_MAT_DEPTH(type))))
        .arg(channels)
        .arg(channels == 1 ? QLatin1String("channel") : QLatin1String("channels"));
}

// Runs the work and reports whether it finished. Any exception is caught and logged with the
// camera, position and step, so a failing step never throws out of the engine; what to reset is
// left to the caller.
bool DetectEngine::guarded(int t, const char *step, const std::function<void()> &work) const
{
    try {
        work();
        return true;
    } catch (const std::exception &e) {
        qWarning("camera %d position %d: %s failed: %s", view->cameraIndex, t, step, e.what());
    } catch (...) {
        qWarning("camera %d position %d: %s failed with an unknown exception", view->cameraIndex, t, step);
    }
    return false;
}

void DetectEngine::trainAngleModel(int t)
{
    if (validPosition(t, "angle model training") &&
        !guarded(t, "angle model training", [&] { buildAngleModel(t); }))
        angleModels[t].clear();  // untrained: frames pass unturned
}

void DetectEngine::trainLocateModel(int t)
{
    if (validPosition(t, "location model training") &&
        !guarded(t, "location model training", [&] { buildLocateModel(t); })) {
        locateModels[t] = LocateModel();  // untrained: frames pass unmoved
        searchRect[t] = cv::Rect();
    }
}

void DetectEngine::trainRoiModels(int t)
{
    if (validPosition(t, "ROI model training") && !guarded(t, "ROI model training", [&] { buildRoiModels(t); })) {
        // Without a valid mask every evaluated ROI reports "not trained".
        validMask[t].release();
        for (int i = 0; i < kMaxRois; ++i) {
            defectModels[t][i].reset();
            similarityModels[t][i].reset();
        }
    }
}

// Always returns true, even for an invalid position or a broken frame; the result is carried in
// frameUnusable[t] instead.
bool DetectEngine::alignAngle(int t)
{
    if (!validPosition(t, "angle correction"))
        return true;
    // The aligned frame is written anew: a move from the last one is over.
    view->detectMove.drop();
    // Cleared so that a target found in the previous frame is never reported for this one.
    located[t] = LocateResult();
    frameUnusable[t] = !fitsFrame(view->rawFrame);
    if (frameUnusable[t]) {
        // Never inspect the previous frame in place of a broken one.
        qWarning("camera %d position %d: raw frame (%s) is not a %s frame; not inspected, the camera is NG",
                 view->cameraIndex, t, qPrintable(describeImage(view->rawFrame)),
                 qPrintable(describeImage(frameSize(), frameType())));
        // The aligned buffer is zeroed in place only if it already fits and does not start at the
        // raw frame's data, so that zeroing it cannot also blank the raw frame; otherwise a new
        // zero image is allocated.
        if (fitsFrame(view->alignedFrame) && view->alignedFrame.data != view->rawFrame.data)
            view->alignedFrame.setTo(0);
        else
            view->alignedFrame = cv::Mat::zeros(frameSize(), frameType());
        return true;
    }
    // A throwing correction marks the frame unusable, so inspectFrame() judges the camera as
    // uninspected.
    if (!guarded(t, "angle correction", [&] { alignFrame(t); }))
        frameUnusable[t] = true;
    return true;
}

void DetectEngine::locateTarget(int t)
{
    if (!validPosition(t, "target location"))
        return;
    located[t] = LocateResult();
    // An aligned frame of the wrong size or type marks the run unusable, but location still runs;
    // inspectFrame() acts on the flag.
    if (!fitsFrame(view->alignedFrame))
        frameUnusable[t] = true;
    if (!guarded(t, "target location", [&] { locateFrame(t); }))
        frameUnusable[t] = true;
}

DetectOutcome DetectEngine::runDetect(int t)
{
    DetectOutcome outcome;
    if (!validPosition(t, "detection"))
        return outcome;
    if (!guarded(t, "detection", [&] { outcome = inspectFrame(t); })) {
        // Whatever the failed run had found is not a verdict: the camera is
        // NG with the row of a camera that could not be inspected.
        const int cam = view->cameraIndex;
        outcome = uninspectedOutcome(*params, cam, t);
        outcome.logLines.prepend(QString::fromLatin1(kRunErrorRecord).arg(cam).arg(t).arg(RoiToolFailed));
    } else {
        // Only a run that finished carries the location that locateTarget() found.
        outcome.location = located[t];
    }
    return outcome;
}

void DetectEngine::logValuesOutOfRange(int t) const
{
    const QString position = QStringLiteral("camera %1 position %2").arg(view->cameraIndex).arg(t);
    // Only warns: the shared tool settings, the difference factor and each counted ROI's stored
    // values are checked against their ranges, and nothing is changed.
    logOutOfRange(position, settingsOutOfRange(toolSettingsFrom(settings)));
    if (!kDiffFactorRange.contains(settings->diffFactor))
        qWarning("%s: stored difference factor %d is outside %d..%d; 0 is used", qPrintable(position),
                 settings->diffFactor, kDiffFactorRange.min, kDiffFactorRange.max);
    // The stored count is clamped so that a damaged value cannot index past the ROI arrays; a
    // stored 300 reads as kMaxRois ROIs and a stored -1 as none.
    const int count = qBound(0, params->roiCount[t], kMaxRois);
    for (int i = 0; i < count; ++i) {
        const RoiTool tool{params->toolType[t][i], params->toolParam[t][i], params->lowerLimit[t][i],
                           params->upperLimit[t][i]};
        logOutOfRange(QStringLiteral("%1 ROI %2").arg(position).arg(i), roiValuesOutOfRange(tool));
    }
}

cv::Size DetectEngine::frameSize() const
{
    return cv::Size(view->frameWidth, view->frameHeight);
}

int DetectEngine::frameType() const
{
    // Every frame check compares against this: 4-channel 8-bit for colour cameras, single-channel
    // 8-bit otherwise.
    return view->colorFrames ? CV_8UC4 : CV_8UC1;
}

bool DetectEngine::fitsFrame(const cv::Mat &image) const
{
    return !image.empty() && fitsFrame(image.size(), image.type());
}

bool DetectEngine::fitsFrame(cv::Size size, int type) const
{
    // An empty size never fits, even when the view's own frame size is empty.
    return !size.empty() && size == frameSize() && type == frameType();
}

bool DetectEngine::validPosition(int t, const char *operation) const
{
    if (t >= 0 && t < kDetectPositions)
        return true;
    qWarning("camera %d: %s of detection position %d ignored (positions are 0..%d)", view->cameraIndex,
             operation, t, kDetectPositions - 1);
    return false;
}

// Grey cameras get the frame itself. Colour cameras get view->greyFrame, which is reallocated only
// when its size, type or continuity is off, so the returned plane shares that buffer and the next
// call overwrites it.
cv::Mat DetectEngine::inspectionPlane(const cv::Mat &frame)
{
    if (!view->colorFrames)
        return frame;
    if (view->greyFrame.size() != frameSize() || view->greyFrame.type() != CV_8UC1 ||
        !view->greyFrame.isContinuous())
        view->greyFrame = cv::Mat(frameSize(), CV_8UC1);
    // The converters get raw pointers plus a width and height, so a frame with gaps between rows
    // is first copied into one continuous block.
    const cv::Mat source = frame.isContinuous() ? frame : frame.clone();
    if (view->greyChannel)
        rgb32ToGray(view->greyFrame.data, source.data, view->frameWidth, view->frameHeight);
    else
        rgb32ToHue(view->greyFrame.data, source.data, view->frameWidth, view->frameHeight);
    return view->greyFrame;
}

cv::Mat DetectEngine::firstTemplate(int t, const char *operation) const
{
    const TemplateSampleSet &set = view->templateSamples[t];
    // Only slot 0 is used, and only if it exists and has the frame's size and type; otherwise the
    // caller gets an empty Mat and a warning.
    if (set.samples.empty() || !fitsFrame(set.samples[0].size(), set.samples[0].type())) {
        qWarning("camera %d position %d: no usable template in slot 0 for %s", view->cameraIndex, t,
                 operation);
        return cv::Mat();
    }
    return set.samples[0].unpack();
}

RoiStepContext DetectEngine::stepContext(int t, int roi) const
{
    RoiStepContext context;
    context.record = params;
    context.view = view;
    context.validMask = validMask[t];
    // ROI models are attached only for an index within 0..kMaxRois-1; for any other index the
    // context gets no model pointers here.
    if (roi >= 0 && roi < kMaxRois) {
        context.defect = &defectModels[t][roi];
        context.similarity = &similarityModels[t][roi];
    }
    context.temperatureProbe = probe;
    context.settings = toolSettingsFrom(settings);
    return context;
}

void DetectEngine::buildRoiModels(int t)
{
    logValuesOutOfRange(t);
    for (int i = 0; i < kMaxRois; ++i) {
        // Trained defect models are reset and untrained ones are left as they are, while
        // similarity models are always reset.
        if (defectModels[t][i].isTrained())
            defectModels[t][i].reset();
        similarityModels[t][i].reset();
    }
    // Lets the zero-reference warning in inspectFrame() appear again after retraining.
    warnedZeroReference[t] = false;

    const cv::Size size = frameSize();
    const cv::Mat &ignore = view->ignoreMask[t];
    cv::Mat mask;
    if (ignore.size() == size && ignore.type() == CV_8UC1) {
        // Any non-zero value means ignored; complementing a value such as 1
        // would otherwise leave the pixel inspected.
        cv::compare(ignore, 0, mask, cv::CMP_NE);
    } else {
        if (!ignore.empty())
            qWarning("camera %d position %d: ignore mask %dx%d does not fit the %dx%d frame; nothing is ignored",
                     view->cameraIndex, t, ignore.cols, ignore.rows, size.width, size.height);
        mask = cv::Mat::zeros(size, CV_8UC1);
    }

    const int count = qBound(0, params->roiCount[t], kMaxRois);
    // There may be fewer stored shapes than positions or ROIs, so a window is found only for a ROI
    // that has a shape and a single-channel mask.
    const int shapes = t < params->roiShapes.size() ? params->roiShapes[t].size() : 0;
    auto windowOf = [&](int i) {
        const cv::Mat &roiMask = view->roiMasks[t][i];
        if (i >= shapes || roiMask.empty() || roiMask.type() != CV_8UC1)
            return RoiWindow();
        // The window's inMask rect cuts the ROI mask and its inFrame rect cuts the frame, and the
        // two are used as a pair below; an empty window means the ROI is skipped.
        return roiWindow(params->roiShapes[t][i]->bounds, roiMask.size(), size);
    };

    // Ignore areas are stamped into the mask before any model is set up, so every model ROI below
    // sees all of them, wherever they come in the list.
    for (int i = 0; i < count; ++i) {
        if (params->toolType[t][i] != ToolIgnoreArea)
            continue;
        const RoiWindow w = windowOf(i);
        if (!w.empty())
            view->roiMasks[t][i](w.inMask).copyTo(mask(w.inFrame));
    }
    // Once inverted, the mask marks the pixels to inspect and is kept as the position's validMask
    // for every ROI step.
    cv::bitwise_not(mask, mask);
    validMask[t] = mask;

    // Every sample is converted and measured once and fed to all the
    // position's models; each model still sees the samples in slot order.
    struct ModelRoi {
        int index;
        cv::Rect inFrame;
    };
    std::vector<ModelRoi> modelRois;
    for (int i = 0; i < count; ++i) {
        const int type = params->toolType[t][i];
        if (!isModelTool(type))
            continue;
        const RoiWindow w = windowOf(i);
        if (w.empty())
            continue;
        cv::Mat roiMask;
        // Each model's mask is its ROI shape limited to inspected pixels, so ignore areas take no
        // part in learning.
        cv::bitwise_and(view->roiMasks[t][i](w.inMask), mask(w.inFrame), roiMask);
        if (type == ToolSimilarity)
            similarityModels[t][i].init(w.inFrame.width, w.inFrame.height, roiMask);
        else
            defectModels[t][i].init(w.inFrame.width, w.inFrame.height, roiMask, DefectModel::PixelBounds);
        modelRois.push_back({i, w.inFrame});
    }
    if (modelRois.empty())
        return;

    const TemplateSampleSet &set = view->templateSamples[t];
    int used = 0;
    int learned = 0;
    // set.count limits how many present slots are used: absent slots are skipped without being
    // counted, while a present slot that fails the checks below still counts. Example: a count of
    // 2 with present = {0,1,1,1} uses slots 1 and 2.
    for (size_t j = 0; j < set.samples.size() && used < set.count; ++j) {
        if (j >= set.present.size() || !set.present[j])
            continue;
        ++used;
        const PackedFrame &sample = set.samples[j];
        if (!fitsFrame(sample.size(), sample.type())) {
            qWarning("camera %d position %d: template sample %d (%s) is not a %s frame; skipped",
                     view->cameraIndex, t, static_cast<int>(j),
                     qPrintable(sample.empty() ? QStringLiteral("empty") : describeImage(sample.size(), sample.type())),
                     qPrintable(describeImage(size, frameType())));
            continue;
        }
        const cv::Mat picture = sample.unpack();
        if (!fitsFrame(picture)) {
            qWarning("camera %d position %d: template sample %d could not be read back; skipped", view->cameraIndex,
                     t, static_cast<int>(j));
            continue;
        }
        ++learned;
        const cv::Mat plane = inspectionPlane(picture);
        // Overwritten for each learned sample, so the last usable sample sets the brightness
        // reference used in inspectFrame().
        referenceNorm[t] = cv::norm(plane, cv::NORM_L2);
        for (const ModelRoi &m : modelRois) {
            // Cloned so that each model keeps its own pixels rather than a view into the plane,
            // which for colour frames is the shared grey buffer.
            const cv::Mat cut = plane(m.inFrame).clone();
            if (params->toolType[t][m.index] == ToolSimilarity)
                similarityModels[t][m.index].addSample(cut);
            else
                defectModels[t][m.index].addSample(cut);
        }
    }
    // A stored factor outside the settings' range is read as the loader reads it.
    const int factor = kDiffFactorRange.contains(settings->diffFactor) ? settings->diffFactor : 0;
    // Every model ROI is built whether or not a sample was learned; the defect model takes the
    // ROI's lower limit, the checked difference factor and the Canny thresholds.
    for (const ModelRoi &m : modelRois) {
        if (learned == 0)
            qWarning("camera %d position %d ROI %d: no usable template sample; the ROI reports \"not trained\" "
                     "until the position is trained again",
                     view->cameraIndex, t, m.index);
        if (params->toolType[t][m.index] == ToolSimilarity)
            similarityModels[t][m.index].build();
        else
            defectModels[t][m.index].build(params->lowerLimit[t][m.index], factor, kDefectCannyLow,
                                           kDefectCannyHigh);
    }
}

DetectOutcome DetectEngine::inspectFrame(int t)
{
    // Reads and clears the flag in one step, so a broken frame fails only this run and the next
    // frame starts clean.
    const bool frameBroken = std::exchange(frameUnusable[t], false);
    const int cam = view->cameraIndex;
    const int count = qBound(0, params->roiCount[t], kMaxRois);
    DetectOutcome outcome;
    outcome.camera = cam;
    outcome.detect = t;
    outcome.judged = true;
    outcome.rois.resize(static_cast<size_t>(count));
    // A camera slot outside the table, or one disabled in the settings, returns the outcome as
    // built so far: judged, with count default ROI entries and no row.
    if (cam < 0 || cam >= kCameraSlots || settings->cameraEnable[cam] == 0)
        return outcome;

    DetectRound round;
    round.camera = cam;
    round.detect = t;
    round.detectStart = wallClockNow();
    DetectEntry entry;
    entry.camera = cam;
    entry.detect = t;
    const QString runError = QString::fromLatin1(kRunErrorRecord).arg(cam).arg(t);

    if (params->isDamaged(t)) {
        // What a damaged record left of the position (no ROIs, or zeros)
        // would pass every part: the position is not trained until taught.
        qWarning("camera %d position %d: its stored ROIs were damaged; not inspected until taught again, the "
                 "camera is NG", cam, t);
        outcome.ok = false;
        outcome.visualOk = false;
        outcome.logLines << runError.arg(RoiPositionUntrained);
        outcome.entry = entry;
        return outcome;
    }
    // Only a position with ROIs depends on its ignore mask, so a position without any is still
    // inspected.
    if (count > 0 && view->ignoreMaskUnusable[t]) {
        // Which points the operator chose to ignore is not known.
        qWarning("camera %d position %d: its ignore mask cannot be read; not inspected until the mask is saved "
                 "again, the camera is NG",
                 cam, t);
        outcome.ok = false;
        outcome.visualOk = false;
        outcome.logLines << runError.arg(RoiPositionUntrained);
        outcome.entry = entry;
        return outcome;
    }
    if (frameBroken || !fitsFrame(view->detectFrame)) {
        // Whatever the steps passed on in its place is no picture of the
        // mould: nothing is judged, and the row says the camera is NG.
        if (!frameBroken)
            qWarning("camera %d position %d: detect frame (%s) is not a %s frame; not inspected, the camera is NG",
                     cam, t, qPrintable(describeImage(view->detectFrame)),
                     qPrintable(describeImage(frameSize(), frameType())));
        // The returned log starts with the unusable-frame record. A frame flagged earlier was
        // already warned about where the flag was set, so only a wrong detect frame is warned
        // about here.
        DetectOutcome uninspected = judgeUninspected(*params, *view, t);
        uninspected.logLines.prepend(runError.arg(RunFrameUnusable));
        return uninspected;
    }

    moveInspectedAreas(t);
    cv::Mat work = inspectionPlane(view->detectFrame);
    if (settings->matchBrightness != 0) {
        if (referenceNorm[t] > 0.0) {
            cv::Mat normalised;
            // Scales the plane so that its L2 norm matches the reference norm, saturating into 8
            // bits; a frame with half the reference norm is scaled by 2.
            cv::normalize(work, normalised, referenceNorm[t], 0.0, cv::NORM_L2, CV_8U);
            work = normalised;
        } else if (!warnedZeroReference[t]) {
            // Scaling to a norm of 0 would blank the frame and hide every
            // defect; inspect the frame as it is until a template is trained.
            qWarning("camera %d position %d: brightness matching has no trained reference; frames are "
                     "inspected unscaled",
                     cam, t);
            warnedZeroReference[t] = true;
        }
    }

    // A map of its own for every run: the outcome keeps it after the next.
    outcome.defectMap = cv::Mat::zeros(frameSize(), CV_8UC1);

    // Each ROI runs in its own guard, so a ROI that throws is recorded as RoiToolFailed and the
    // remaining ROIs are still judged.
    for (int i = 0; i < count; ++i) {
        RoiOutcome &roi = outcome.rois[static_cast<size_t>(i)];
        RoiEvaluation evaluation;
        const QByteArray step = QStringLiteral("ROI %1").arg(i).toLatin1();
        RoiStepContext context = stepContext(t, i);
        context.defectMap = outcome.defectMap;
        if (!guarded(t, step.constData(), [&] { evaluation = evaluateRoiTool(t, i, work, context); })) {
            evaluation = RoiEvaluation();
            evaluation.errorCode = RoiToolFailed;
        }
        // Register values are kept even from a ROI that then reports an error.
        if (evaluation.registerValue)
            outcome.registerValues << *evaluation.registerValue;
        if (evaluation.errorCode != RoiNoError) {
            // A ROI that could not be judged is NG on screen and in the row
            // alike, without a value or marks: a row of only the ROIs that
            // passed would be counted OK.
            outcome.ok = false;
            roi.ok = false;
            if (params->toolType[t][i] == ToolTemperature)
                outcome.temperatureOk = false;
            else
                outcome.visualOk = false;
            outcome.logLines << runError.arg(evaluation.errorCode);
            round.roiDetails.append(RoiDetailRow());
            round.roiResults.append(0);
            continue;
        }
        // A ROI that was not evaluated keeps its default entry and adds nothing to the row or the
        // entry.
        if (!evaluation.evaluated)
            continue;
        const bool temperature = params->toolType[t][i] == ToolTemperature;
        roi.ok = evaluation.ok;
        roi.value = evaluation.result.value;
        roi.boxes = std::move(evaluation.boxes);
        roi.spot = evaluation.spot;
        // A missing measurement adds a temperature read record naming the ROI, yet the verdict is
        // still applied below.
        if (!evaluation.measured)
            outcome.logLines << QString::fromLatin1(kTemperatureErrorRecord).arg(cam).arg(t).arg(i);
        if (temperature)
            outcome.temperatureOk = outcome.temperatureOk && evaluation.ok;
        else
            outcome.visualOk = outcome.visualOk && evaluation.ok;
        // When tempAlarmNoStop is set, a failing temperature ROI clears temperatureOk but leaves
        // the overall verdict as it is.
        if (!evaluation.ok && !(temperature && settings->tempAlarmNoStop != 0))
            outcome.ok = false;

        round.roiDetails.append(evaluation.detail);
        round.roiResults.append(evaluation.ok ? 1 : 0);
        RoiResult result = evaluation.result;
        // Each stored result takes the run's verdict so far, not the ROI's own: if ROI 0 passes
        // and ROI 1 fails, ROI 0's entry stays ok and ROI 1's does not.
        result.ok = outcome.ok;
        // Example: camera 1, position 0, ROI 3 is stored under the key "1;0;3".
        entry.results.insert(QStringLiteral("%1;%2;%3").arg(cam).arg(t).arg(i), result);
    }

    outcome.entry = entry;
    // A run with no judged and no failed ROI gives no result row.
    if (round.roiResults.isEmpty())
        return outcome;
    round.result = outcome.ok ? 1 : 0;
    outcome.row = round;
    return outcome;
}

// Returns whether the view should repaint; a preview that throws is logged and reads as false.
bool DetectEngine::previewRoi(int t, int roi)
{
    if (!validPosition(t, "preview"))
        return false;
    bool repaint = false;
    guarded(t, "preview", [&] { repaint = previewRoiTool(t, roi, stepContext(t, roi)); });
    return repaint;
}
