// The camera view's frame path and paint, on 1920 x 1080 colour frames.
// Run:  QT_QPA_PLATFORM=offscreen build/bench/bench_views
//
//   FramePath/8     a new frame at each of 8 cameras until every view has
//                   painted it (grid cells of 600 x 400)
//   PaintOverlay/50 one paint of a 1920 x 1080 view showing a result with
//                   50 ROI outlines and their labels
#include "benchviewhost.h"
#include "views/cammerwidget.h"
#include "detection/roi/clustomrect.h"
#include "params/systemparam.h"
#include "testcamera.h"
#include "views/cameraviewhost.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>

#include <memory>
#include <vector>

namespace {

constexpr int kFrameWidth = 1920;
constexpr int kFrameHeight = 1080;
const QSize kGridCell(600, 400);
const QSize kFullView(1920, 1080);
// The position that PaintOverlay fills with ROIs and shows as the current detection.
constexpr int kPosition = 1;

// A single host shared by every benchmark. main installs it, and each benchmark resets its state
// first.
BenchViewHost &host()
{
    static BenchViewHost h;
    return h;
}

// The members are destroyed in reverse order, so the view goes before the station it refers to,
// and the station before the camera.
struct Rig {
    std::unique_ptr<TestCamera> camera;
    std::unique_ptr<CameraStation> station;
    std::unique_ptr<CammerWidget> view;
    QByteArray frame;
    QImage target;
};

// The factory settings: the views are measured without a loaded working folder.
const SystemParam &benchSettings()
{
    static const SystemParam settings = makeDefaultSystemParam();
    return settings;
}

// Builds one camera, station and view. The frame is frameBytes() bytes of the character 0x30 +
// index, so rig 0 pushes '0' bytes and rig 7 pushes '7' bytes. `target` is the image the view
// renders into.
std::unique_ptr<Rig> makeRig(int index, QSize viewSize)
{
    auto rig = std::make_unique<Rig>();
    TestCamera::Options options;
    options.width = kFrameWidth;
    options.height = kFrameHeight;
    rig->camera = std::make_unique<TestCamera>(TestCamera::device(options.iid, "BENCH-CAMERA"), options);
    rig->camera->setColor(true);
    rig->camera->openCamera();
    rig->station =
        std::make_unique<CameraStation>(index, rig->camera.get(), benchSettings(), RunLayout::of(benchSettings()));
    rig->view = std::make_unique<CammerWidget>(nullptr, *rig->station);
    rig->view->resize(viewSize);
    rig->frame = QByteArray(int(rig->camera->frameBytes()), char(0x30 + index));
    rig->target = QImage(viewSize, QImage::Format_ARGB32_Premultiplied);
    return rig;
}

// The ROIs are laid out in rows of ten. For example, k = 13 sits at (595, 260). With 50 ROIs, the
// last one ends at (1855, 980), still inside the 1920 x 1080 view.
void addRois(CammerWidget &view, int count)
{
    CammerSingleton &record = *view.params;
    // Grows the list up to index kPosition; from an empty list this appends two entries.
    while (record.roiShapes.size() <= kPosition)
        record.roiShapes.append(RoiShapeList());
    for (int k = 0; k < count; ++k) {
        auto *shape = new ClustomRect;
        shape->bounds = QRect(40 + (k % 10) * 185, 60 + (k / 10) * 200, 150, 120);
        record.roiShapes[kPosition].append(shape);
        record.toolType[kPosition][k] = 1;
        record.lowerLimit[kPosition][k] = 10;
        record.upperLimit[kPosition][k] = 200;
        view.roiValue[kPosition][k] = 42 + k;
        // Every seventh ROI (0, 7, ... 49) is NG, which is 8 of the 50.
        view.roiOk[kPosition][k] = k % 7 != 0;
    }
    record.roiCount[kPosition] = count;
    // The station's result is marked NG and then published, so the view paints it as a result.
    view.station().resultOk = false;
    view.station().publishResults();
}

// Each iteration first pushes a frame into every camera and only then makes each view grab and
// render it. A failed grab ends the benchmark with an error.
void FramePath(benchmark::State &state)
{
    host().state = CameraViewState();
    host().state.cameraCount = int(state.range(0));
    host().state.shownCamera = host().state.cameraCount;
    std::vector<std::unique_ptr<Rig>> rigs;
    for (int i = 0; i < state.range(0); ++i)
        rigs.push_back(makeRig(i, kGridCell));
    for (auto _ : state) {
        for (auto &rig : rigs)
            rig->camera->pushFrame(rig->frame);  // the driver's callback
        for (auto &rig : rigs) {
            if (!rig->view->GrabFrame())
                state.SkipWithError("no frame");
            rig->view->render(&rig->target);
        }
    }
    // One item is one frame painted at one camera, so the throughput is counted per camera.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(FramePath)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

void PaintOverlay(benchmark::State &state)
{
    host().state = CameraViewState();
    host().state.cameraCount = 1;
    host().state.shownCamera = 0;
    host().state.screenMode = CameraViewState::ShowResult;
    host().state.currentDetect = kPosition;
    auto rig = makeRig(0, kFullView);
    addRois(*rig->view, int(state.range(0)));
    // The frame is grabbed once before the loop, so only the paint itself is timed. Arg(0) gives
    // the paint without any ROI.
    rig->camera->pushFrame(rig->frame);
    rig->view->GrabFrame();
    for (auto _ : state)
        rig->view->render(&rig->target);
}
BENCHMARK(PaintOverlay)->Arg(0)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    setCameraViewHost(&host());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    setCameraViewHost(nullptr);
    return 0;
}
