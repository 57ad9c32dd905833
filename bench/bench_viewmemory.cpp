// Resident memory of the camera area of a fully equipped monitor: 8 colour
// cameras of 1920 x 1080 in the camera grid, each with its template samples
// on file, one detection per camera, its NG and OK result images and a full
// recent-NG ring of the detected position.
//
//   QT_QPA_PLATFORM=offscreen build/bench/bench_viewmemory [samples] [positions]
//
// samples: template files per detected position (default 10); positions: how
// many positions have them (1 or 2, default 1). Prints VmRSS and VmHWM.
#include "views/camerawgtbox.h"
#include "benchviewhost.h"
#include "views/cammerwidget.h"
#include "detection/engine/detectengine.h"
#include "base/globals.h"
#include "params/systemparam.h"
#include "stations/templatefiles.h"
#include "testcamera.h"
#include "views/cameraviewhost.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <opencv2/imgproc.hpp>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

// The camera count is used for the stations, the views and the host's cameraCount, and shownCamera
// is set to it as well, which is one past the last camera index (0 to 7).
constexpr int kCameras = 8;
constexpr int kFrameWidth = 1920;
constexpr int kFrameHeight = 1080;
// The default of 10 samples on one position leaves 90 of the 100 slots on each position without a
// file. The report then shows what those empty slots add.
constexpr int kTemplateSlots = 100;  // slots without a file must cost nothing
// StoreRecentNg is called this many times on the detected position of each camera.
constexpr int kRecentNgEntries = 3;

// Reads /proc/self/status line by line and returns the first line that starts with `key`, with its
// whitespace collapsed. The match is on the prefix only. It returns an empty string when the file
// cannot be opened or no line matches.
QString statusLine(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return QString();
    QTextStream in(&status);
    for (QString line = in.readLine(); !line.isNull(); line = in.readLine()) {
        if (line.startsWith(QLatin1String(key)))
            return line.simplified();
    }
    return QString();
}

// Pads the stage name to 34 columns so that the RSS and HWM columns line up. The flush keeps each
// report in order even when stdout is a pipe.
void report(const char *stage)
{
    std::printf("%-34s %s  %s\n", stage, qPrintable(statusLine("VmRSS")), qPrintable(statusLine("VmHWM")));
    std::fflush(stdout);
}

// Builds a BGRA frame of 1920 x 1080 x 4 = 8,294,400 bytes, with 400 random filled circles on a
// flat background. The same seed always gives the same frame.
cv::Mat mouldFrame(int seed)
{
    cv::Mat frame(kFrameHeight, kFrameWidth, CV_8UC4, cv::Scalar(40, 50, 60, 0));
    cv::RNG rng(static_cast<uint64_t>(seed));
    for (int i = 0; i < 400; ++i) {
        const cv::Point c(rng.uniform(0, kFrameWidth), rng.uniform(0, kFrameHeight));
        const cv::Scalar colour(rng.uniform(60, 250), rng.uniform(60, 250), rng.uniform(60, 250), 0);
        cv::circle(frame, c, rng.uniform(5, 60), colour, cv::FILLED);
    }
    return frame;
}

}  // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    createSharedLocks();
    // A value that is not a number becomes 0, so no template files are written. With 3 positions,
    // p = 2 gives d = 1 again and rewrites the same files.
    const int samples = argc > 1 ? std::atoi(argv[1]) : 10;
    const int positions = argc > 2 ? std::atoi(argv[2]) : 1;
    report("start");

    // The folder is removed when main returns. Making it the working folder makes any relative
    // paths below resolve inside it.
    QTemporaryDir work;
    QDir::setCurrent(work.path());
    // Static, so gpSystemParam points at a live object until the program has fully exited.
    static SystemParam settings = makeDefaultSystemParam();
    settings.templateCount = kTemplateSlots;
    gpSystemParam = &settings;
    RunLayout layout = RunLayout::of(settings);
    layout.cameraCount = kCameras;
    const int detected = 1;  // the cavity position, detected by default

    const cv::Mat frame = mouldFrame(1);
    for (int c = 0; c < kCameras; ++c) {
        for (int p = 0; p < positions; ++p) {
            // p = 0 gives position 1, the detected one, and p = 1 gives position 0.
            const int d = (detected + p) % 2;
            QDir().mkpath(cameraFolder(c, d));
            for (int i = 0; i < samples; ++i)
                writeFrameFile(templatePath(c, d, i), frame);
        }
    }
    report("template files written");

    BenchViewHost host;
    host.state.cameraCount = kCameras;
    host.state.shownCamera = kCameras;
    host.state.currentDetect = detected;
    // The host is installed before any view is built and is cleared again before it goes out of
    // scope.
    setCameraViewHost(&host);

    // The stations hold raw pointers to the cameras. Because these vectors are declared before the
    // grid, they are destroyed after it, and the stations are destroyed before their cameras.
    std::vector<std::unique_ptr<TestCamera>> cameras;
    std::vector<std::unique_ptr<CameraStation>> stations;
    QList<CameraStation *> list;
    for (int c = 0; c < kCameras; ++c) {
        TestCamera::Options options;
        options.width = kFrameWidth;
        options.height = kFrameHeight;
        cameras.push_back(std::make_unique<TestCamera>(TestCamera::device(options.iid, "MEMORY-000" + QByteArray::number(c)), options));
        cameras.back()->setColor(true);
        cameras.back()->openCamera();
        stations.push_back(std::make_unique<CameraStation>(c, cameras.back().get(), settings, layout));
        list << stations.back().get();
    }
    auto grid = std::make_unique<CameraWgtBox>(list, nullptr);
    grid->resize(1753, 1017);
    grid->relayoutGrid();
    grid->resetSplitterSizes(true);
    grid->show();
    // Letting the grid lay out and paint once means the views' own buffers are counted in the
    // report.
    app.processEvents();
    report("grid of 8 views built");

    // One copy of the frame's 8,294,400 bytes, pushed into every camera.
    const QByteArray bytes(reinterpret_cast<const char *>(frame.data), int(frame.total() * frame.elemSize()));
    for (int c = 0; c < kCameras; ++c) {
        cameras[size_t(c)]->pushFrame(bytes);
        CammerWidget *view = grid->cammerWidget(c);
        // For each camera: grab the pushed frame, inspect it at the detected position, save both
        // result images and fill the recent-NG entries.
        view->GrabFrame();
        view->station().inspect(detected, false);
        view->SaveFailImage(detected, 0);
        view->SaveFailImage(detected, 1);
        for (int i = 0; i < kRecentNgEntries; ++i)
            view->StoreRecentNg(detected);
    }
    app.processEvents();
    report("after a detection on every camera");
    setCameraViewHost(nullptr);
    return 0;
}
