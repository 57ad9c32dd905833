#include "demofolder.h"

#include "detection/roi/cammersingleton.h"
#include "demomould.h"
#include "detection/tools/detecttool.h"
#include "detection/roi/roiinterface.h"
#include "params/systemparam.h"
#include "workfolder.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// Folder of the simulated camera's frames: camera index x 10 + 15.
constexpr int kSimFolderStep = 10;
constexpr int kSimFolderBase = 15;
constexpr char kEmptyFrame[] = "template0.bmp";
constexpr char kPartLeftFrame[] = "template1.bmp";
constexpr char kTaughtSample[] = "template0.bmp";

// The cavity's ROIs. The defect tool is judged against the system's alarm
// area; the white-spot area counts pixels at least this bright, which the
// dark cavity never has and a left part fills.
constexpr int kDefectMargin = 12;
constexpr int kDefectFilter = 3;
constexpr int kDefectLower = 25;
constexpr int kDefectUpper = 100;
constexpr int kWhiteThreshold = 170;
constexpr int kWhiteAreaLimit = 300;

// NG images the demo keeps per camera and position.
constexpr int kDemoNgImagesKept = 50;

QString simulatedCameraFolder(int camera)
{
    return QStringLiteral("cammer%1").arg(camera * kSimFolderStep + kSimFolderBase);
}

QString templateFolder(int camera, int position)
{
    return QStringLiteral("cammer%1%2").arg(camera + 1).arg(position + 1);
}

// 8-bit indexed with a grey table: the template file format, and what the
// simulated camera copies byte for byte.
bool saveGrey(const cv::Mat &grey, const QString &file, QString *error)
{
    QImage image(grey.data, grey.cols, grey.rows, static_cast<int>(grey.step), QImage::Format_Indexed8);
    QVector<QRgb> table(256);
    for (int i = 0; i < table.size(); ++i)
        table[i] = qRgb(i, i, i);
    image.setColorTable(table);
    if (!QDir().mkpath(QFileInfo(file).absolutePath()) || !image.save(file, "BMP")) {
        *error = QStringLiteral("cannot write %1").arg(file);
        return false;
    }
    return true;
}

void addRectRoi(CammerSingleton &record, int t, const cv::Rect &r, int tool, int param, int lower, int upper)
{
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

bool teachCavity(QSqlQuery &query, int camera, const cv::Rect &cavity, QString *error)
{
    CammerSingleton record(camera);
    for (int t = 0; t < kDetectPositions; ++t)
        record.roiShapes.append(RoiShapeList());
    const cv::Rect frame(0, 0, kDemoFrame.width, kDemoFrame.height);
    const cv::Rect around = (cavity + cv::Size(2 * kDefectMargin, 2 * kDefectMargin)
                             - cv::Point(kDefectMargin, kDefectMargin)) & frame;
    addRectRoi(record, kDemoPosition, around, ToolDefect, kDefectFilter, kDefectLower, kDefectUpper);
    addRectRoi(record, kDemoPosition, cavity, ToolWhiteSpotArea, 0, kWhiteThreshold, kWhiteAreaLimit);
    if (!record.saveToDb(query)) {
        *error = QStringLiteral("cannot save the ROIs of camera %1: %2").arg(camera + 1).arg(query.lastError().text());
        return false;
    }
    return true;
}

// The camera's pictures are drawn anew every time; its cavity is taught
// only while the folder holds no template of it: what the operator taught
// since (ROIs, limits, templates) stays.
bool writeCamera(const QDir &root, QSqlQuery &query, int camera, bool *taught, QString *error)
{
    const DemoMould mould = drawDemoMould(camera);
    const QDir frames(root.filePath(simulatedCameraFolder(camera)));
    const QString sample = QDir(root.filePath(templateFolder(camera, kDemoPosition)))
                               .filePath(QString::fromLatin1(kTaughtSample));
    if (!saveGrey(mould.empty, frames.filePath(QString::fromLatin1(kEmptyFrame)), error)
        || !saveGrey(mould.partLeft, frames.filePath(QString::fromLatin1(kPartLeftFrame)), error))
        return false;
    *taught = !QFileInfo::exists(sample);
    if (!*taught)
        return true;
    return teachCavity(query, camera, mould.cavity, error) && saveGrey(mould.empty, sample, error);
}

// Every screen has something to show: the production statistics count
// the cycles, the temperature chart is offered, NG images are kept.
bool switchOnDemoScreens(const QDir &root, QSqlQuery &query, QString *error)
{
    // The loader keeps the group index beside the database it reads.
    const QString previous = QDir::currentPath();
    QDir::setCurrent(root.path());
    SystemParam record{};
    const ParamLoadResult loaded = SystemParam::LoadFromDb(&record, query);
    bool saved = false;
    if (loaded.readable) {
        record.resultStatistics = 1;
        record.tempChart = 1;
        record.ngImageKeep = kDemoNgImagesKept;
        saved = SystemParam::SaveToDb(&record, query, loaded.language);
    }
    QDir::setCurrent(previous);
    if (!saved)
        *error = QStringLiteral("cannot switch on the demo's statistics, chart and NG images: %1")
                     .arg(query.lastError().text());
    return saved;
}

}  // namespace

bool prepareDemoFolder(const QString &folder, const QString &toolDir, QString *error, DemoTeaching *teaching)
{
    if (!prepareWorkFolder(folder, toolDir, error))
        return false;
    const QDir root(folder);
    bool anyTaught = false;
    const bool ok = withDatabase(root.filePath(QStringLiteral("PARAM.db")), error, [&](QSqlQuery &query) {
        for (int camera = 0; camera < kDemoCameras; ++camera) {
            bool taught = false;
            if (!writeCamera(root, query, camera, &taught, error))
                return false;
            anyTaught = anyTaught || taught;
        }
        // Switched on with the first teaching only: the operator may have
        // switched them off since.
        return !anyTaught || switchOnDemoScreens(root, query, error);
    });
    if (teaching)
        *teaching = anyTaught ? DemoTeaching::Taught : DemoTeaching::Kept;
    return ok;
}
