// Milliseconds per call of the detection steps on a 1920 x 1080 grey frame.
// Run pinned to one core:  taskset -c 0 build/bench/bench_detectengine
#include "detectengine.h"
#include "detecthost.h"
#include "roiinterface.h"

#include <benchmark/benchmark.h>

#include <opencv2/imgproc.hpp>

#include <memory>

namespace {

const cv::Size kFrame(1920, 1080);
constexpr int kPosition = 1;
constexpr int kRois = 50;
constexpr int kTemplateSamples = 3;
const cv::Rect kTarget(832, 412, 256, 256);  // the 256 x 256 location model
constexpr int kMaxOffset = 200;
constexpr int kRotationRangeDeg = 10;
constexpr double kTurnDeg = 4.0;
const cv::Point kShift(9, -6);

// A busy grey scene: many shapes of different grey values, as a mould with
// inserts, ejector pins and cavities would give.
cv::Mat scene(int seed)
{
    cv::Mat img(kFrame, CV_8UC1, cv::Scalar(40));
    cv::RNG rng(static_cast<uint64_t>(seed));
    for (int i = 0; i < 2500; ++i) {
        const int grey = rng.uniform(90, 240);
        const cv::Point c(rng.uniform(0, kFrame.width), rng.uniform(0, kFrame.height));
        const int r = rng.uniform(4, 40);
        if (i % 2)
            cv::rectangle(img, cv::Rect(c.x - r, c.y - r / 2, 2 * r, r), cv::Scalar(grey), cv::FILLED);
        else
            cv::circle(img, c, r, cv::Scalar(grey), cv::FILLED, cv::LINE_AA);
    }
    cv::GaussianBlur(img, img, cv::Size(3, 3), 0.8);
    return img;
}

cv::Mat withNoise(const cv::Mat &img, int seed)
{
    cv::Mat noise(img.size(), CV_16SC1);
    cv::RNG rng(static_cast<uint64_t>(seed));
    rng.fill(noise, cv::RNG::NORMAL, 0, 2);
    cv::Mat out;
    img.convertTo(out, CV_16SC1);
    out += noise;
    out.convertTo(out, CV_8UC1);
    return out;
}

cv::Mat turnedAndShifted(const cv::Mat &img)
{
    cv::Mat m = cv::getRotationMatrix2D(cv::Point2f(kFrame.width / 2.0f, kFrame.height / 2.0f), kTurnDeg, 1.0);
    m.at<double>(0, 2) += kShift.x;
    m.at<double>(1, 2) += kShift.y;
    cv::Mat out;
    cv::warpAffine(img, out, m, kFrame, cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(0));
    return out;
}

class QuietHost : public DetectHost
{
public:
    std::optional<QJsonObject> queryTemperature(int, int) override { return std::nullopt; }
    void insertRecord(const QString &) override {}
    void appendRegisterValue(int) override {}
    void updateEntry(const QString &, const DetectEntry &entry) override { benchmark::DoNotOptimize(entry); }
    void setRoundRecord(const DetectRound &round) override { benchmark::DoNotOptimize(round); }
    void updateRealtimeSeries() override {}
    void insertRoundRecord() override {}
    void repaintView() override {}
};

// One camera with 50 ROIs at position 1 (with registration: 49 of the image
// tools and the 256 x 256 target), trained from three template samples.
struct Camera {
    explicit Camera(bool registration)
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

        templ = scene(1);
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
            set.samples.push_back(s == 0 ? templ.clone() : withNoise(templ, s));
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
    withNoise(camera.templ, 7).copyTo(camera.view->detectFrame);
    for (auto _ : state)
        camera.engine->runDetect(kPosition);
    state.counters["rois"] = camera.record->roiCount[kPosition];
}

void BM_EdgeShapeMatch256Rotated(benchmark::State &state)
{
    const cv::Mat templ = scene(1);
    LocateModel model;
    const cv::Point centre(kTarget.x + kTarget.width / 2, kTarget.y + kTarget.height / 2);
    model.train(templ(kTarget), kRotationRangeDeg, centre.x, centre.y,
                cv::Mat(kTarget.size(), CV_8UC1, cv::Scalar(255)));
    const cv::Mat live = turnedAndShifted(templ);
    const cv::Rect window = cv::Rect(kTarget.x - kMaxOffset, kTarget.y - kMaxOffset,
                                     kTarget.width + 2 * kMaxOffset, kTarget.height + 2 * kMaxOffset) &
                            cv::Rect(cv::Point(), kFrame);
    int x = 0, y = 0;
    double angle = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(model.find(live(window), &x, &y, &angle));
    }
    state.counters["levels"] = model.shapeModel().levelCount();
    state.counters["angle"] = angle;
}

void BM_AngleCorrection(benchmark::State &state)
{
    Camera camera(true);
    turnedAndShifted(camera.templ).copyTo(camera.view->rawFrame);
    for (auto _ : state)
        camera.engine->alignAngle(kPosition);
}

// Target location as the detection runs it: the search above plus the
// turn and shift of the whole frame.
void BM_LocateTargetRotated(benchmark::State &state)
{
    Camera camera(true);
    turnedAndShifted(camera.templ).copyTo(camera.view->alignedFrame);
    for (auto _ : state)
        camera.engine->locateTarget(kPosition);
}

void BM_DetectionOfOnePosition(benchmark::State &state)
{
    Camera camera(true);
    turnedAndShifted(withNoise(camera.templ, 7)).copyTo(camera.view->rawFrame);
    for (auto _ : state) {
        camera.engine->alignAngle(kPosition);
        camera.engine->locateTarget(kPosition);
        camera.engine->runDetect(kPosition);
    }
}

}  // namespace

BENCHMARK(BM_RunDetect50Rois)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EdgeShapeMatch256Rotated)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AngleCorrection)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LocateTargetRotated)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DetectionOfOnePosition)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
