#include "monitorscenes.h"

#include "detection/roi/cammersingleton.h"
#include "detection/tools/detecttool.h"
#include "params/parametermanager.h"
#include "detection/roi/roiinterface.h"
#include "params/systemparam.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSqlQuery>
#include <QStringList>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace monitorbench {

namespace {

constexpr int kDemoCameras = 2;
constexpr int kColourCameras = 8;
constexpr int kColourRois = 50;
// The demo's own rest: its verdict's work after the release takes up to
// about 12 ms. Eight cameras write eight result rows and repaint eight views.
constexpr int kDemoRestUs = 25000;
constexpr int kColourRestUs = 500000;

const cv::Size kFrame(1920, 1080);

// The colour picture: a steel plate with inserts, pins and cavities of
// every colour, softened as a lens does, so that the camera's colour
// filter pattern and its demosaicing change no pixel by more than a few
// grey values. No channel goes above kBrightest.
constexpr int kShapes = 600;
constexpr int kDarkest = 40;
constexpr int kBrightest = 220;
constexpr int kMinRadius = 8;
constexpr int kMaxRadius = 60;
constexpr int kBlurSize = 9;
constexpr double kBlurSigma = 2.5;
const cv::Scalar kSteel(70, 80, 90);
constexpr int kPictureSeed = 36;

// ROIs in a grid of kGridColumns x kGridRows cells over the frame, one
// square of kRoiSide in the middle of each; every kWhiteSpotEvery-th ROI a
// white-spot area, the others the defect tool learned from the picture.
constexpr int kGridColumns = 10;
constexpr int kGridRows = 5;
constexpr int kRoiSide = 160;
constexpr int kWhiteSpotEvery = 5;
// The demo's own limits for both tools: a grey tolerance of 25 and the
// alarm area for the defect tool; at least 250 and at most 300 pixels
// for the white spots, which the picture never has.
constexpr int kDefectFilter = 3;
constexpr int kDefectTolerance = 25;
constexpr int kDefectUpper = 100;
constexpr int kWhiteThreshold = 250;
constexpr int kWhiteAreaLimit = 300;

const char kScene[] = "scene.bmp";
// Written first under a hidden name, then renamed: the camera never meets
// half a file.
const char kSceneBeingWritten[] = ".scene.bmp";
// Another mould: pictures of other seeds.
constexpr int kOtherMouldSeed = 100;
// The further template samples: the taught picture with a camera's noise.
constexpr double kSampleNoiseSigma = 2.0;
// Every result picture of the run is kept on disk (the most allowed).
constexpr int kPicturesKept = 500;

QString framesFolder(const QString &folder, int camera)
{
    return QDir(folder).filePath(QStringLiteral("frames/cam%1").arg(camera));
}

// The demo's picture of the empty mould for camera n (from 1), in the
// folder its simulated camera plays: cammer15, cammer25, ...
QString demoEmptyMould(int camera)
{
    constexpr int kFolderStep = 10;
    constexpr int kFolderBase = 5;
    return QStringLiteral("cammer%1/template0.bmp").arg(camera * kFolderStep + kFolderBase);
}

// Where the monitor keeps taught picture n of camera index c.
QString taughtPicture(int c, int n = 0)
{
    return QStringLiteral("cammer%1%2/template%3.bmp").arg(c + 1).arg(kCavityPosition + 1).arg(n);
}

bool fail(std::string *error, const std::string &text)
{
    *error = text;
    return false;
}

cv::Mat colourMould(int camera)
{
    cv::Mat picture(kFrame, CV_8UC3, kSteel);
    cv::RNG rng(static_cast<uint64_t>(kPictureSeed + camera));
    for (int i = 0; i < kShapes; ++i) {
        const cv::Scalar colour(rng.uniform(kDarkest, kBrightest), rng.uniform(kDarkest, kBrightest),
                                rng.uniform(kDarkest, kBrightest));
        const cv::Point centre(rng.uniform(0, kFrame.width), rng.uniform(0, kFrame.height));
        const int r = rng.uniform(kMinRadius, kMaxRadius);
        if (i % 2)
            cv::rectangle(picture, cv::Rect(centre.x - r, centre.y - r / 2, 2 * r, r), colour, cv::FILLED);
        else
            cv::circle(picture, centre, r, colour, cv::FILLED, cv::LINE_AA);
    }
    cv::GaussianBlur(picture, picture, cv::Size(kBlurSize, kBlurSize), kBlurSigma);
    return picture;
}

// A 32-bit picture, as the monitor saves a colour camera's samples.
bool saveTaught(const cv::Mat &bgr, const QString &file)
{
    cv::Mat bgra;
    cv::cvtColor(bgr, bgra, cv::COLOR_BGR2BGRA);
    const QImage image(bgra.data, bgra.cols, bgra.rows, static_cast<int>(bgra.step), QImage::Format_RGB32);
    return QDir().mkpath(QFileInfo(file).absolutePath()) && image.save(file, "BMP");
}

void addRoi(CammerSingleton &record, const cv::Rect &r, int tool, int param, int lower, int upper)
{
    const int t = kCavityPosition;
    ROIInterface *shape = createRoiShape(RoiShapeRect);
    shape->bounds = QRect(r.x, r.y, r.width, r.height);
    const int k = record.roiCount[t]++;
    record.toolType[t][k] = tool;
    record.toolParam[t][k] = param;
    record.lowerLimit[t][k] = lower;
    record.upperLimit[t][k] = upper;
    record.shapeType[t][k] = RoiShapeRect;
    record.roiShapes[t].append(shape);
}

bool teachGrid(QSqlQuery &query, int camera, int rois)
{
    CammerSingleton record(camera);
    for (int t = 0; t < kDetectPositions; ++t)
        record.roiShapes.append(RoiShapeList());
    const int cellWidth = kFrame.width / kGridColumns;
    const int cellHeight = kFrame.height / kGridRows;
    for (int k = 0; k < rois; ++k) {
        const int column = k % kGridColumns;
        const int row = (k / kGridColumns) % kGridRows;
        const cv::Rect square(column * cellWidth + (cellWidth - kRoiSide) / 2,
                              row * cellHeight + (cellHeight - kRoiSide) / 2, kRoiSide, kRoiSide);
        if (k % kWhiteSpotEvery == kWhiteSpotEvery - 1)
            addRoi(record, square, ToolWhiteSpotArea, 0, kWhiteThreshold, kWhiteAreaLimit);
        else
            addRoi(record, square, ToolDefect, kDefectFilter, kDefectTolerance, kDefectUpper);
    }
    return record.saveToDb(query);
}

bool prepareFrames(const MonitorScene &scene, const QString &folder, std::string *error)
{
    const QDir root(folder);
    for (int c = 0; c < scene.cameras; ++c) {
        const QString frames = framesFolder(folder, c + 1);
        const QString shown = QDir(frames).filePath(QLatin1String(kScene));
        if (!QDir().mkpath(frames))
            return fail(error, "cannot make " + frames.toStdString());
        if (!scene.colour) {
            if (!QFile::copy(root.filePath(demoEmptyMould(c + 1)), shown))
                return fail(error, "cannot copy " + demoEmptyMould(c + 1).toStdString());
            continue;
        }
        const cv::Mat picture = colourMould(c);
        if (!cv::imwrite(shown.toStdString(), picture) || !saveTaught(picture, root.filePath(taughtPicture(c))))
            return fail(error, "cannot write the pictures of camera " + std::to_string(c + 1));
        cv::RNG rng(static_cast<uint64_t>(kPictureSeed + c));
        for (int n = 1; n < scene.templatesPerCamera; ++n) {
            cv::Mat noise(picture.size(), CV_16SC3);
            rng.fill(noise, cv::RNG::NORMAL, 0, kSampleNoiseSigma);
            cv::Mat sample;
            cv::add(picture, noise, sample, cv::noArray(), CV_8UC3);
            if (!saveTaught(sample, root.filePath(taughtPicture(c, n))))
                return fail(error, "cannot write template " + std::to_string(n) + " of camera " + std::to_string(c + 1));
        }
    }
    return true;
}

// The parameter store works on the current folder.
bool writeParams(const MonitorScene &scene, const QString &folder, std::string *error)
{
    const QString previous = QDir::currentPath();
    if (!QDir::setCurrent(folder))
        return fail(error, "cannot enter the working folder");
    bool saved = true;
    {
        ParameterManager store;
        store.Init();
        SystemParam *p = store.activeRecord();
        std::fill(std::begin(p->outputInitState), std::end(p->outputInitState), 0);
        p->debounceTime = 0;
        p->productDetect = 0;
        p->okNgPulse = 0;
        p->trigInDelay[kCavityPosition] = kCavityDelayTenths;
        if (scene.colour) {
            // Despite its name, 1 opens a colour camera in colour.
            std::fill(std::begin(p->colorAsMono), std::end(p->colorAsMono), 1);
            std::fill(std::begin(p->cameraEnable), std::end(p->cameraEnable), 1);
            p->grayChannel = 1;
            p->angleCorrection = 0;
            p->motionCorrection = -1;
            p->templateCount = std::max(p->templateCount, scene.templatesPerCamera);
        }
        if (scene.ngPulses) {
            p->okNgPulse = 1;
            p->ngImageKeep = kPicturesKept;
            p->okImageKeep = kPicturesKept;
        }
        saved = SystemParam::SaveToDb(p, store.paramQuery(), store.loaded().params.language);
        for (int c = 0; saved && scene.roisPerCamera > 0 && c < scene.cameras; ++c)
            saved = teachGrid(store.paramQuery(), c, scene.roisPerCamera);
    }
    QDir::setCurrent(previous);
    return saved || fail(error, "the parameters or ROIs were not saved");
}

}  // namespace

MonitorScene demoMould()
{
    MonitorScene scene;
    scene.cameras = kDemoCameras;
    scene.restMinUs = kDemoRestUs;
    return scene;
}

MonitorScene demoMouldWithNetworkCamera(const QString &address)
{
    MonitorScene scene = demoMould();
    scene.networkCamera = address;
    return scene;
}

MonitorScene colourCameras()
{
    MonitorScene scene;
    scene.cameras = kColourCameras;
    scene.colour = true;
    scene.roisPerCamera = kColourRois;
    scene.restMinUs = kColourRestUs;
    return scene;
}

bool prepareScene(const MonitorScene &scene, const QString &folder, std::string *error)
{
    return prepareFrames(scene, folder, error) && writeParams(scene, folder, error);
}

bool showOtherMould(const MonitorScene &scene, const QString &folder, std::string *error)
{
    for (int c = 0; scene.colour && c < scene.cameras; ++c) {
        const QDir frames(framesFolder(folder, c + 1));
        const QString written = frames.filePath(QLatin1String(kSceneBeingWritten));
        const QString shown = frames.filePath(QLatin1String(kScene));
        // rename() replaces the shown file in one step.
        if (!cv::imwrite(written.toStdString(), colourMould(kOtherMouldSeed + c))
            || std::rename(QFile::encodeName(written).constData(), QFile::encodeName(shown).constData()) != 0)
            return fail(error, "cannot show another mould to camera " + std::to_string(c + 1));
    }
    return true;
}

void addCameraEnvironment(const MonitorScene &scene, const QString &folder, QProcessEnvironment *env)
{
    QStringList cameras;
    for (int c = 1; c <= scene.cameras; ++c) {
        const QString serial = QStringLiteral("mind:EMU-MIND-%1").arg(c, 2, 10, QLatin1Char('0'));
        cameras << (scene.colour ? serial : serial + QStringLiteral(":mono"));
        env->insert(QStringLiteral("MOULD_CAMERA_FRAMES_%1").arg(c), framesFolder(folder, c));
    }
    env->insert(QStringLiteral("MOULD_EMULATED_CAMERAS"), cameras.join(QLatin1Char(',')));
    env->insert(QStringLiteral("MOULD_CAMERA_SCAN"), QStringLiteral("off"));
    if (!scene.networkCamera.isEmpty())
        env->insert(QStringLiteral("MOULD_GENICAM_ADDRESSES"), scene.networkCamera);
}

}  // namespace monitorbench
