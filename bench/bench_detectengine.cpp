// Milliseconds per call of the detection steps on a 1920 x 1080 grey frame,
// angle correction and location beside the ones they replaced
// (bench/reference): the angle correction with the detector's doubled first
// octave (Reference) and, before it, the stitching matcher
// (StitchingReference); location's whole-frame move through the current code,
// its search with scalar gradients and fresh buffers (ScalarSearch), and the
// ROIs' areas moved through maps and cv::remap (AreasByMaps).
// Run pinned to one core:  taskset -c 0 build/bench/bench_detectengine
//
// Counters: cornerPx is the largest distance between a frame corner and
// where the live frame's known turn and shift followed by the recovered
// homography take it; identical is 1 when five runs of the same frame gave
// the same results (frames, values, flags, boxes), else 0.
#include "benchscenes.h"
#include "detection/engine/detectengine.h"
#include "detection/engine/detectoutcome.h"
#include "detection/tools/temperatureprobe.h"
#include "referenceangle.h"
#include "referencelocate.h"
#include "referenceregionmove.h"
#include "referencesearch.h"
#include "detection/roi/roiinterface.h"

#include <benchmark/benchmark.h>

#include <opencv2/imgproc.hpp>

#include <array>
#include <memory>

namespace {

using bench::kFrame;
constexpr int kPosition = 1;
constexpr int kRois = 50;
constexpr int kTemplateSamples = 3;
const cv::Rect kTarget(832, 412, 256, 256);  // the 256 x 256 location model
// The stored default: the search window is the whole frame.
constexpr int kMaxOffset = 8000;
constexpr int kRotationRangeDeg = 10;
constexpr double kTurnDeg = 4.0;
const cv::Point2f kShift(9.0f, -6.0f);
constexpr int kRepeats = 5;
// Shapes of the busy and the sparse scene.
constexpr int kBusyShapes = 2500;
constexpr int kSparseShapes = 300;

cv::Mat turnAndShift()
{
    return bench::turnAndShift(cv::Point2f(kFrame.width / 2.0f, kFrame.height / 2.0f), kTurnDeg, kShift);
}

cv::Mat turnedAndShifted(const cv::Mat &img)
{
    return bench::warped(img, turnAndShift());
}

// Largest distance between a frame corner and the corner taken through the
// live frame's turn and shift and back through the recovered homography.
double cornerErrorPx(const cv::Mat &homography)
{
    if (homography.empty())
        return -1.0;
    const cv::Mat a = turnAndShift();
    double worst = 0.0;
    for (const cv::Point2d c : {cv::Point2d(0, 0), cv::Point2d(kFrame.width, 0), cv::Point2d(0, kFrame.height),
                                cv::Point2d(kFrame.width, kFrame.height)}) {
        const cv::Mat live = a * (cv::Mat_<double>(3, 1) << c.x, c.y, 1.0);
        const cv::Mat back = homography * (cv::Mat_<double>(3, 1) << live.at<double>(0), live.at<double>(1), 1.0);
        const cv::Point2d p(back.at<double>(0) / back.at<double>(2), back.at<double>(1) / back.at<double>(2));
        worst = std::max(worst, cv::norm(p - c));
    }
    return worst;
}

class QuietHost : public TemperatureProbe
{
public:
    std::optional<QJsonObject> queryTemperature(int, int) override { return std::nullopt; }
};

// One camera with 50 ROIs at position 1 (with registration: 49 of the image
// tools and the 256 x 256 target), trained from three template samples.
struct Camera {
    explicit Camera(bool registration, int shapes = kBusyShapes)
        : record(std::make_unique<CammerSingleton>(0)), view(std::make_unique<DetectionView>())
    {
        settings = makeDefaultSystemParam();
        std::fill(std::begin(settings.detectEnable), std::end(settings.detectEnable), 0);
        settings.detectEnable[kPosition] = 1;
        settings.angleCorrection = registration ? 1 : 0;
        settings.motionCorrection = registration ? 0 : -1;
        settings.rotationCorrection = kRotationRangeDeg;
        settings.maxOffset = kMaxOffset;
        settings.diffFactor = 2;
        settings.filterSize = 3;
        settings.alarmArea = 100;
        settings.minSpot = 3;

        templ = bench::scene(1, shapes);
        for (int t = 0; t < kDetectPositions; ++t)
            record->roiShapes.append(RoiShapeList());
        view->frameWidth = kFrame.width;
        view->frameHeight = kFrame.height;
        for (cv::Mat *m : {&view->rawFrame, &view->alignedFrame, &view->detectFrame, &view->defectMap})
            *m = cv::Mat::zeros(kFrame, CV_8UC1);
        for (auto &mask : view->ignoreMask)
            mask = cv::Mat::zeros(kFrame, CV_8UC1);
        TemplateSampleSet &set = view->templateSamples[kPosition];
        for (int s = 0; s < kTemplateSamples; ++s) {
            set.samples.push_back(PackedFrame(s == 0 ? templ : bench::withNoise(templ, s)));
            set.present.push_back(true);
        }
        set.count = kTemplateSamples;

        const int tools[] = {ToolDefect, ToolSpot, ToolBlackSpotArea, ToolWhiteSpotArea, ToolSimilarity,
                             ToolWhiteSpotCount};
        // With registration on, the last ROI names the target instead.
        const int toolRois = registration ? kRois - 1 : kRois;
        for (int i = 0; i < toolRois; ++i) {
            const cv::Rect r(40 + (i % 10) * 185, 40 + (i / 10) * 205, 160, 140);
            addRoi(tools[i % 6], r);
        }
        if (registration)
            addRoi(ToolTargetLocation, kTarget);
        engine = std::make_unique<DetectEngine>(record.get(), view.get(), &settings, &host);
    }

    void addRoi(int tool, cv::Rect r)
    {
        ROIInterface *shape = createRoiShape(RoiShapeRect);
        shape->bounds = QRect(r.x, r.y, r.width, r.height);
        const int i = record->roiCount[kPosition]++;
        record->toolType[kPosition][i] = tool;
        record->toolParam[kPosition][i] = tool == ToolSpot ? (100 | (200 << 8)) : 3;
        record->lowerLimit[kPosition][i] = tool == ToolSimilarity ? 80 : tool == ToolDefect ? 10 : 220;
        record->upperLimit[kPosition][i] = 100000;
        record->shapeType[kPosition][i] = RoiShapeRect;
        record->roiShapes[kPosition].append(shape);
        view->roiMasks[kPosition][i] = shape->mask();
    }

    // What a run leaves in the view.
    struct Outcome {
        cv::Mat aligned;
        cv::Mat detect;
        cv::Mat defects;
        bool ok = false;
        std::array<bool, kMaxRois> roiOk{};
        std::array<int, kMaxRois> roiValue{};
        std::vector<int> boxes;

        bool operator==(const Outcome &o) const
        {
            return cv::norm(aligned, o.aligned, cv::NORM_INF) == 0 && cv::norm(detect, o.detect, cv::NORM_INF) == 0 &&
                   cv::norm(defects, o.defects, cv::NORM_INF) == 0 && ok == o.ok && roiOk == o.roiOk &&
                   roiValue == o.roiValue && boxes == o.boxes;
        }
    };

    Outcome outcome() const
    {
        Outcome o;
        view->completeDetectFrame();
        o.aligned = view->alignedFrame.clone();
        o.detect = view->detectFrame.clone();
        o.defects = view->defectMap.clone();
        o.ok = view->resultOk;
        for (int i = 0; i < kMaxRois; ++i) {
            o.roiOk[i] = view->roiOk[kPosition][i];
            o.roiValue[i] = view->roiValue[kPosition][i];
            const int count = view->ngBoxes[kPosition][i][0][0];
            for (int b = 0; b <= std::clamp(count, 0, kMaxNgBoxes); ++b)
                for (int v = 0; v < 4; ++v)
                    o.boxes.push_back(view->ngBoxes[kPosition][i][b][v]);
        }
        return o;
    }

    // wholeFrame: the whole located frame moved before the ROIs are
    // judged, as location did it before it moved only the ROIs' areas.
    void runPosition(bool wholeFrame = false)
    {
        engine->alignAngle(kPosition);
        engine->locateTarget(kPosition);
        if (wholeFrame)
            view->completeDetectFrame();
        applyOutcome(engine->runDetect(kPosition), *view);
    }

    SystemParam settings{};
    std::unique_ptr<CammerSingleton> record;
    std::unique_ptr<DetectionView> view;
    QuietHost host;
    cv::Mat templ;
    std::unique_ptr<DetectEngine> engine;
};

void BM_RunDetect50Rois(benchmark::State &state)
{
    Camera camera(false);
    bench::withNoise(camera.templ, 7).copyTo(camera.view->detectFrame);
    for (auto _ : state)
        benchmark::DoNotOptimize(camera.engine->runDetect(kPosition));
    state.counters["rois"] = camera.record->roiCount[kPosition];
}

// Angle correction as the detection runs it, in the busy (0) and the
// sparse (1) scene.
void BM_AngleCorrection(benchmark::State &state)
{
    Camera camera(true, state.range(0) ? kSparseShapes : kBusyShapes);
    bench::withNoise(turnedAndShifted(camera.templ), 7).copyTo(camera.view->rawFrame);
    for (auto _ : state)
        camera.engine->alignAngle(kPosition);
    state.counters["cornerPx"] = cornerErrorPx(camera.engine->angleModels[kPosition].lastHomography());
    state.counters["liveFeatures"] =
        static_cast<double>(camera.engine->angleModels[kPosition].liveFeatures().keypoints.size());
    const cv::Mat first = camera.view->alignedFrame.clone();
    bool same = true;
    for (int r = 1; r < kRepeats; ++r) {
        camera.engine->alignAngle(kPosition);
        same = same && cv::norm(first, camera.view->alignedFrame, cv::NORM_INF) == 0;
    }
    state.counters["identical"] = same;
}

// The same work through an angle correction it replaced.
template <class Model>
void angleCorrectionReference(benchmark::State &state)
{
    const cv::Mat templ = bench::scene(1, state.range(0) ? kSparseShapes : kBusyShapes);
    cv::Mat mask = cv::Mat::zeros(kFrame, CV_8UC1);
    mask(DetectEngine::defaultRegion(kFrame.width, kFrame.height)).setTo(255);
    Model model;
    model.train(templ, mask, DetectEngine::kMinAngleKeypoints);
    const cv::Mat live = bench::withNoise(turnedAndShifted(templ), 7);
    cv::Mat aligned(kFrame, CV_8UC1);
    for (auto _ : state)
        model.align(live, aligned, DetectEngine::kAngleMatchConfidence);
    state.counters["cornerPx"] = cornerErrorPx(model.lastHomography());
    const cv::Mat first = aligned.clone();
    bool same = true;
    for (int r = 1; r < kRepeats; ++r) {
        model.align(live, aligned, DetectEngine::kAngleMatchConfidence);
        same = same && cv::norm(first, aligned, cv::NORM_INF) == 0;
    }
    state.counters["identical"] = same;
}

void BM_AngleCorrectionReference(benchmark::State &state)
{
    angleCorrectionReference<reference::FullOctaveAngleModel>(state);
}

void BM_AngleCorrectionStitchingReference(benchmark::State &state)
{
    angleCorrectionReference<reference::AngleModel>(state);
}

// The location's search parameters as the engine sets them.
MatchSearchParams locateParams()
{
    MatchSearchParams params;
    params.minScore = LocateModel::kMinScore;
    params.angleStep = LocateModel::kAngleStepDeg;
    params.angleStart = -kRotationRangeDeg;
    params.angleEnd = kRotationRangeDeg;
    return params;
}

// The areas of the frame the image ROIs read (all but the target).
std::vector<cv::Rect> imageRoiAreas(const Camera &camera)
{
    std::vector<cv::Rect> areas;
    for (int i = 0; i < camera.record->roiCount[kPosition]; ++i) {
        const QRect b = camera.record->roiShapes[kPosition][i]->bounds;
        if (camera.record->toolType[kPosition][i] != ToolTargetLocation)
            areas.emplace_back(b.x(), b.y(), b.width(), b.height());
    }
    return areas;
}

// The move location finds for the aligned frame, as the engine derives it.
struct LocatedMove {
    cv::Point shift;
    cv::Point centre;
    double angleDeg = 0.0;
};

LocatedMove locatedMove(const Camera &camera)
{
    const cv::Rect window = camera.engine->searchRect[kPosition];
    int x = 0, y = 0;
    LocatedMove move;
    camera.engine->locateModels[kPosition].find(camera.view->alignedFrame(window), &x, &y, &move.angleDeg);
    move.shift = cv::Point(x - window.x, y - window.y);
    move.centre = camera.engine->taughtCentre[kPosition];
    return move;
}

// Target location as the detection runs it: the 256 x 256 target searched
// in +-10 degrees over the whole frame, and the turn and shift of the areas
// of the frame its 49 image ROIs read (the engine moves them as the ROIs'
// step starts; the rest of the frame only when a picture asks for it);
// roiAreas 0: the search alone.
// dAngle: the found turn less the one that undoes the frame's known turn.
void BM_LocateTargetRotated(benchmark::State &state)
{
    Camera camera(true);
    turnedAndShifted(camera.templ).copyTo(camera.view->alignedFrame);
    const std::vector<cv::Rect> areas = imageRoiAreas(camera);
    const bool moveAreas = state.range(0) != 0;
    for (auto _ : state) {
        camera.engine->locateTarget(kPosition);
        if (moveAreas)
            camera.view->detectMove.moveAreas(areas);
    }
    state.counters["areas"] = moveAreas ? static_cast<double>(areas.size()) : 0.0;
    const cv::Rect window = camera.engine->searchRect[kPosition];
    double angle = 0.0;
    int x = 0, y = 0;
    camera.engine->locateModels[kPosition].find(camera.view->alignedFrame(window), &x, &y, &angle);
    state.counters["dAngle"] = angle + kTurnDeg;
}

// BM_LocateTargetRotated/1's work with the ROIs' areas moved as before
// (bench/reference): the warp's fixed-point positions written into maps and
// resampled by cv::remap. same: 1 when both give every area the same pixels.
void BM_LocateTargetRotatedAreasByMaps(benchmark::State &state)
{
    Camera camera(true);
    turnedAndShifted(camera.templ).copyTo(camera.view->alignedFrame);
    const std::vector<cv::Rect> areas = imageRoiAreas(camera);
    const cv::Mat &aligned = camera.view->alignedFrame;
    const LocatedMove located = locatedMove(camera);
    cv::Mat byMaps(kFrame, CV_8UC1, cv::Scalar(0));
    for (auto _ : state) {
        camera.engine->locateTarget(kPosition);
        for (const cv::Rect &area : areas)
            reference::rotateShiftImageRegionByMaps(aligned, byMaps, located.shift, located.centre, located.angleDeg,
                                                    area);
    }
    camera.engine->locateTarget(kPosition);
    camera.view->detectMove.moveAreas(areas);
    bool same = true;
    for (const cv::Rect &area : areas)
        same = same && cv::norm(byMaps(area), camera.view->detectFrame(area), cv::NORM_INF) == 0;
    state.counters["same"] = same;
}

// BM_LocateTargetRotated's work with the search of bench/reference that has
// scalar gradients, pyramid and orientation responses and fresh frame-size
// buffers: the ROIs' areas are moved as the current search placed them.
// same: 1 when the current search finds the same place, turn, score and
// candidate count in the frame, bit for bit.
void BM_LocateTargetRotatedScalarSearch(benchmark::State &state)
{
    Camera camera(true);
    turnedAndShifted(camera.templ).copyTo(camera.view->alignedFrame);
    const std::vector<cv::Rect> areas = imageRoiAreas(camera);
    const bool moveAreas = state.range(0) != 0;
    const cv::Mat window = camera.view->alignedFrame(camera.engine->searchRect[kPosition]);
    const EdgeShapeModel &model = camera.engine->locateModels[kPosition].shapeModel();
    const MatchSearchParams params = locateParams();
    camera.engine->locateTarget(kPosition);
    const LocatedMove located = locatedMove(camera);
    ShapeMatch m;
    for (auto _ : state) {
        m = reference::scalarSearchRotated(model, window, params);
        benchmark::DoNotOptimize(m);
        if (moveAreas) {
            camera.view->detectMove.startShiftTurn(camera.view->alignedFrame, camera.view->detectFrame,
                                                   located.shift, located.centre, located.angleDeg);
            camera.view->detectMove.moveAreas(areas);
        }
    }
    state.counters["areas"] = moveAreas ? static_cast<double>(areas.size()) : 0.0;
    const ShapeMatch current = model.searchRotated(window, params);
    state.counters["same"] = current.x == m.x && current.y == m.y && current.angle == m.angle &&
                             current.score == m.score && current.scored == m.scored;
}

// The rest of the located frame, moved when the view, a result picture or a
// snapshot asks for the whole detect frame: off the check's path.
// roiAreasMoved 1: after the ROIs' areas, as after a check; 0: all of it.
void BM_LocatedFrameCompleted(benchmark::State &state)
{
    Camera camera(true);
    turnedAndShifted(camera.templ).copyTo(camera.view->alignedFrame);
    const std::vector<cv::Rect> areas = imageRoiAreas(camera);
    const bool areasMoved = state.range(0) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        camera.engine->locateTarget(kPosition);
        if (areasMoved)
            camera.view->detectMove.moveAreas(areas);
        state.ResumeTiming();
        camera.view->completeDetectFrame();
    }
}

// The same work as location ran it before: the angle of the pixel grid's
// steps, and the frame moved into a new buffer and copied into the view's.
// newDiff: the largest grey difference of the detect frames the two give.
void BM_LocateTargetRotatedReference(benchmark::State &state)
{
    Camera camera(true);
    turnedAndShifted(camera.templ).copyTo(camera.view->alignedFrame);
    const cv::Mat &aligned = camera.view->alignedFrame;
    const cv::Rect window = camera.engine->searchRect[kPosition];
    const cv::Point centre = camera.engine->taughtCentre[kPosition];
    const EdgeShapeModel &model = camera.engine->locateModels[kPosition].shapeModel();
    const MatchSearchParams params = locateParams();
    ShapeMatch m;
    for (auto _ : state) {
        m = reference::gridSearchRotated(model, aligned(window), params);
        const int dx = static_cast<int>(static_cast<float>(centre.x) - m.x) - window.x;
        const int dy = static_cast<int>(static_cast<float>(centre.y) - m.y) - window.y;
        cv::Mat moved;
        reference::rotateShiftImage(aligned, moved, cv::Point(dx, dy), centre, m.angle);
        moved.copyTo(camera.view->detectFrame);
    }
    state.counters["dAngle"] = m.angle + kTurnDeg;
    const cv::Mat before = camera.view->detectFrame.clone();
    camera.engine->locateTarget(kPosition);
    camera.view->completeDetectFrame();
    state.counters["newDiff"] = cv::norm(before, camera.view->detectFrame, cv::NORM_INF);
}

// One whole position: angle correction, target location and 50 ROIs; then
// the same frame four times more, which must give the same results. The
// first argument seeds the live frame's camera noise. wholeFrame 1: the
// located frame moved whole before the ROIs, as before (the reference of the
// ROIs' areas); asWhole is 1 when both ways gave the same results.
// locatedDeg: the turn the location finds in the aligned frame (0 for a
// frame the angle correction put straight); ok: the verdict.
void BM_DetectionOfOnePosition(benchmark::State &state)
{
    const bool wholeFrame = state.range(1) != 0;
    Camera camera(true);
    const cv::Mat raw = turnedAndShifted(bench::withNoise(camera.templ, static_cast<int>(state.range(0))));
    raw.copyTo(camera.view->rawFrame);
    for (auto _ : state)
        camera.runPosition(wholeFrame);
    double located = 0.0;
    camera.engine->locateModels[kPosition].find(camera.view->alignedFrame(camera.engine->searchRect[kPosition]),
                                                nullptr, nullptr, &located);
    state.counters["locatedDeg"] = located;
    const Camera::Outcome first = camera.outcome();
    bool same = true;
    for (int r = 1; r < kRepeats; ++r) {
        raw.copyTo(camera.view->rawFrame);
        camera.runPosition(wholeFrame);
        same = same && camera.outcome() == first;
    }
    raw.copyTo(camera.view->rawFrame);
    camera.runPosition(!wholeFrame);
    state.counters["asWhole"] = camera.outcome() == first;
    state.counters["identical"] = same;
    state.counters["ok"] = first.ok;
    if (!same)
        state.SkipWithError("the same frame gave different results");
}

}  // namespace

BENCHMARK(BM_RunDetect50Rois)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AngleCorrection)->ArgName("sparse")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AngleCorrectionReference)->ArgName("sparse")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AngleCorrectionStitchingReference)->ArgName("sparse")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LocateTargetRotated)->ArgName("roiAreas")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LocateTargetRotatedAreasByMaps)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LocateTargetRotatedScalarSearch)->ArgName("roiAreas")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LocateTargetRotatedReference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LocatedFrameCompleted)->ArgName("roiAreasMoved")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DetectionOfOnePosition)
    ->ArgNames({"noise", "wholeFrame"})
    ->ArgsProduct({benchmark::CreateDenseRange(3, 7, 1), {0, 1}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
