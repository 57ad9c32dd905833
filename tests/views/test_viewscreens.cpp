#include "viewfixture.h"

#include "camerareportform.h"
#include "camerawgtbox.h"
#include "camerawgtdatawidget.h"
#include "camerawgttitle.h"
#include "cammerwidget.h"
#include "clustomrect.h"
#include "detecttool.h"

#include <QCoreApplication>
#include <QHash>
#include <QPainter>
#include <QTest>
#include <QTranslator>

#include <opencv2/imgproc.hpp>

// Renders the camera area (1753 x 1017, the part of the screen left of the
// menu and above the status bar) with 1, 2, 4 and 8 cameras, and one camera
// shown alone with an NG result, in Chinese and English. With
// MOULD_SCREENSHOT_DIR set the pictures are written there for a person to
// look at.
namespace {

constexpr int kFrameWidth = 960;
constexpr int kFrameHeight = 540;
const QSize kCameraArea(1753, 1017);
constexpr int kDetect = 1;

// The English of the views' interface texts, as the program's translation
// file will carry them.
class ViewsEnglish : public QTranslator
{
public:
    QString translate(const char *, const char *source, const char *, int) const override
    {
        static const QHash<QString, QString> english = {
            {QStringLiteral("相机%1"), QStringLiteral("Camera%1")},
            {QStringLiteral("所有相机"), QStringLiteral("All")},
            {QStringLiteral("%1号相机 %2 %3"), QStringLiteral("Camera %1 %2 %3")},
            {QStringLiteral("成品"), QStringLiteral("Product")},
            {QStringLiteral("模腔"), QStringLiteral("Cavity")},
            {QStringLiteral("检测中"), QStringLiteral("Detecting")},
            {QStringLiteral("检测完"), QStringLiteral("Detected")},
            {QStringLiteral("等待中"), QStringLiteral("Waiting")},
            {QStringLiteral("停止中"), QStringLiteral("Stopped")},
            {QStringLiteral("帧率 "), QStringLiteral("FPS ")},
            {QStringLiteral("NG数 "), QStringLiteral("NG ")},
            {QStringLiteral("总数 "), QStringLiteral("Total ")},
            {QStringLiteral("序号"), QStringLiteral("No.")},
            {QStringLiteral("检测工具"), QStringLiteral("Tool")},
            {QStringLiteral("下限"), QStringLiteral("Lower")},
            {QStringLiteral("上限"), QStringLiteral("Upper")},
            {QStringLiteral("检测值"), QStringLiteral("Value")},
            {QStringLiteral("结果"), QStringLiteral("Result")},
            {QStringLiteral("斑点检测"), QStringLiteral("Spot")},
            {QStringLiteral("相似度"), QStringLiteral("Similarity")},
            {QStringLiteral("图片信息"), QStringLiteral("Image info")},
            {QStringLiteral("图像尺寸已变为 %1x%2（应为 %3x%4）"),
             QStringLiteral("Frame size changed to %1x%2 (expected %3x%4)")},
            {QStringLiteral("%1号相机：%2，判为NG"), QStringLiteral("Camera %1: %2, judged NG")},
        };
        return english.value(QString::fromUtf8(source));
    }
    bool isEmpty() const override { return false; }
};

// A colour picture of a mould half: plate, four cavities, ejector pins; a
// part left in the second cavity when `leftover`.
QByteArray mouldFrame(bool leftover)
{
    cv::Mat frame(kFrameHeight, kFrameWidth, CV_8UC4, cv::Scalar(52, 48, 44, 0));
    cv::rectangle(frame, cv::Rect(120, 60, 720, 420), cv::Scalar(150, 146, 140, 0), cv::FILLED);
    for (int i = 0; i < 4; ++i) {
        cv::rectangle(frame, cv::Rect(170 + i * 165, 140, 120, 260), cv::Scalar(88, 84, 80, 0), cv::FILLED);
        cv::circle(frame, cv::Point(230 + i * 165, 270), 10, cv::Scalar(220, 220, 215, 0), cv::FILLED);
    }
    if (leftover)
        cv::ellipse(frame, cv::Point(395, 230), cv::Size(34, 52), 0, 0, 360, cv::Scalar(60, 160, 230, 0), cv::FILLED);
    return QByteArray(reinterpret_cast<const char *>(frame.data), int(frame.total() * frame.elemSize()));
}

class ViewScreens : public ViewTest, public ::testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        Language = GetParam();
        if (Language == LangEnglish)
            QCoreApplication::installTranslator(&english);
    }

    void TearDown() override
    {
        grid.reset();
        QCoreApplication::removeTranslator(&english);
        ViewTest::TearDown();
    }

    CameraWgtBox &build(int count)
    {
        grid.reset();
        QList<CameraInterface *> list;
        TestCamera::Options options;
        options.width = kFrameWidth;
        options.height = kFrameHeight;
        for (int i = 0; i < count; ++i)
            list << openCamera(options, true, "SN-SCREEN-0" + QByteArray::number(i));
        host.state.cameraCount = count;
        host.state.shownCamera = count;
        host.state.currentDetect = kDetect;
        grid = std::make_unique<CameraWgtBox>(list, nullptr);
        QObject::connect(grid.get(), &CameraWgtBox::shownCameraChanged,
                         [this](int shown) { host.state.shownCamera = shown; });
        grid->resize(kCameraArea);
        grid->relayoutGrid();
        grid->resetSplitterSizes(true);
        grid->slotChangeCameraLayout(-1);
        grid->show();
        for (int i = 0; i < count; ++i) {
            static_cast<TestCamera *>(list.at(i))->pushFrame(mouldFrame(i == 1));
            grid->cammerWidget(i)->GrabFrame();
            host.totals[i] = 1250 + i;
            host.ngs[i] = i == 1 ? 3 : 0;
        }
        return *grid;
    }

    // Four spot ROIs over the cavities of camera c, the second NG when `ng`.
    void giveResult(int c, bool ng)
    {
        CammerWidget *view = grid->cammerWidget(c);
        CammerSingleton &record = *view->params;
        while (record.roiShapes.size() <= kDetect)
            record.roiShapes.append(RoiShapeList());
        QList<CameraReportRow> rows;
        for (int k = 0; k < 4; ++k) {
            auto *shape = new ClustomRect;
            shape->bounds = QRect(165 + k * 165, 135, 130, 270);
            record.roiShapes[kDetect].append(shape);
            record.toolType[kDetect][k] = k == 3 ? ToolSimilarity : ToolSpot;
            record.lowerLimit[kDetect][k] = k == 3 ? 80 : 0;
            record.upperLimit[kDetect][k] = k == 3 ? 100 : 200;
            const bool roiNg = ng && k == 1;
            view->roiOk[kDetect][k] = !roiNg;
            view->roiValue[kDetect][k] = k == 3 ? 97 : (roiNg ? 3610 : 12 + k);
            if (roiNg) {
                view->ngBoxes[kDetect][k][0] = {1, 0, 0, 0};
                view->ngBoxes[kDetect][k][1] = {360, 176, 430, 284};
                cv::ellipse(view->defectMap, cv::Point(395, 230), cv::Size(34, 52), 0, 0, 360, cv::Scalar(255),
                            cv::FILLED);
            }
            CameraReportRow row;
            row.number = quint32(k + 1);
            row.toolName = detectToolName(record.toolType[kDetect][k]);
            row.lower = k == 3 ? 80 : 0;
            row.upper = k == 3 ? 0 : 200;
            row.value = view->roiValue[kDetect][k];
            row.ok = !roiNg;
            rows << row;
        }
        record.roiCount[kDetect] = 4;
        view->resultOk = !ng;
        view->verdictDetect = kDetect;
        grid->dataWidget(c)->report->setReportRows(rows);
    }

    QImage shoot(const QString &name)
    {
        for (CameraWgt_DataWidget *panel : grid->dataWidgets()) {
            if (CameraWgt_DataWidget_Title *title = panel->currentTitle())
                title->updateInfo();
        }
        QCoreApplication::processEvents();
        const QImage shot = grid->grab().toImage();
        const QString dir = qEnvironmentVariable("MOULD_SCREENSHOT_DIR");
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            const QString suffix = QLatin1String(Language == LangEnglish ? "en" : "zh");
            EXPECT_TRUE(shot.save(QDir(dir).filePath(QStringLiteral("%1-%2.png").arg(name, suffix))));
        }
        return shot;
    }

    ViewsEnglish english;
    std::unique_ptr<CameraWgtBox> grid;
};

TEST_P(ViewScreens, GridsOfOneToEightCamerasFillTheArea)
{
    for (int count : {1, 2, 4, 8}) {
        CameraWgtBox &box = build(count);
        host.state.screenMode = CameraViewState::ShowResult;
        host.state.stepPhase = CameraViewState::Detected;
        for (int c = 0; c < count; ++c)
            giveResult(c, c == 1);
        const QImage shot = shoot(QStringLiteral("grid-%1").arg(count));
        EXPECT_EQ(shot.size(), kCameraArea);
        const CameraWgt_DataWidget *last = box.dataWidget(count - 1);
        EXPECT_GT(last->view->width(), 200) << count;
        EXPECT_GT(last->view->height(), 150) << count;
        EXPECT_LE(last->mapTo(&box, QPoint(last->width(), last->height())).x(), kCameraArea.width() + 1) << count;
    }
}

TEST_P(ViewScreens, OneCameraAloneWithAnNgResult)
{
    CameraWgtBox &box = build(4);
    host.state.screenMode = CameraViewState::ShowResult;
    host.state.stepPhase = CameraViewState::Detected;
    for (int c = 0; c < 4; ++c)
        giveResult(c, c == 1);
    QTest::mouseClick(box.cammerWidget(1), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    ASSERT_EQ(host.state.shownCamera, 1);
    const QImage shot = shoot(QStringLiteral("single-ng"));
    const QRect view(box.cammerWidget(1)->mapTo(&box, QPoint(0, 0)), box.cammerWidget(1)->size());
    // The NG ROI's outline is red, an OK one's green.
    CammerWidget *camera = box.cammerWidget(1);
    const QPoint ngCorner(int(295 * camera->viewScaleX), int(200 * camera->viewScaleY));
    const QPoint okCorner(int(165 * camera->viewScaleX), int(200 * camera->viewScaleY));
    EXPECT_EQ(shot.pixelColor(view.topLeft() + ngCorner + QPoint(int(35 * camera->viewScaleX), 0)), QColor(Qt::red));
    EXPECT_EQ(shot.pixelColor(view.topLeft() + okCorner), QColor(Qt::green));

    // The NG hold shows the defect pixels while the alarm blinks.
    host.state.screenMode = CameraViewState::NgHold;
    ImageSource = SourceLive;
    camera->alarmBlink = 1;
    box.dataWidget(1)->changeTitleMode(CameraViewState::NgHold);
    box.dataWidget(1)->showSetRoiTitle()->setImageInfo(QStringLiteral("2026-12-12 10.15.02"));
    const QImage hold = shoot(QStringLiteral("single-nghold"));
    const QPoint defect(int(395 * camera->viewScaleX), int(230 * camera->viewScaleY));
    EXPECT_EQ(hold.pixelColor(view.topLeft() + defect), QColor(Qt::red));
}

// Camera 1 lost, camera 2 back at another frame size, beside two that work:
// each shows its fault in red over its last picture.
TEST_P(ViewScreens, LostCamerasAreShownSoOverTheirLastPicture)
{
    CameraWgtBox &box = build(4);
    host.state.stepPhase = CameraViewState::Shown;
    for (int c = 0; c < 4; ++c)
        giveResult(c, false);
    TestCamera *lost = cameras[0].get();
    lost->setConnectedDefault(false);
    for (int tick = 0; tick < 2 && box.cammerWidget(0)->connected; ++tick)
        box.cammerWidget(0)->TimerFPS();
    ASSERT_FALSE(box.cammerWidget(0)->connected);
    TestCamera *resized = cameras[1].get();
    resized->setConnectedDefault(false);
    for (int tick = 0; tick < 2 && box.cammerWidget(1)->connected; ++tick)
        box.cammerWidget(1)->TimerFPS();
    resized->setSensorSize(kFrameWidth * 2, kFrameHeight * 2);
    resized->setConnectedDefault(true);
    resized->scriptReconnect({true});
    box.cammerWidget(1)->TimerFPS();
    ASSERT_TRUE(box.cammerWidget(1)->connected);
    EXPECT_FALSE(box.cammerWidget(1)->GrabFrame());

    const QImage shot = shoot(QStringLiteral("cameras-lost"));
    for (int c : {0, 1}) {
        const CammerWidget *view = box.cammerWidget(c);
        const QPoint edge = view->mapTo(&box, QPoint(1, view->height() / 2));
        EXPECT_EQ(shot.pixelColor(edge), QColor(Qt::red)) << c;
        EXPECT_EQ(box.dataWidget(c)->report->model()->rows().value(0).ok, false) << c;
    }
    const CammerWidget *working = box.cammerWidget(2);
    EXPECT_NE(shot.pixelColor(working->mapTo(&box, QPoint(1, working->height() / 2))), QColor(Qt::red));
}

// The hold on camera 2's part is released by the door's re-check, which
// found the mould empty: the badge, the ROI labels and the table all say OK.
TEST_P(ViewScreens, AHoldReleasedByARecheckShowsItsVerdictEverywhere)
{
    CameraWgtBox &box = build(2);
    for (int c = 0; c < 2; ++c)
        giveResult(c, c == 1);
    host.state.screenMode = CameraViewState::NgHold;
    host.state.runState = CameraViewState::Stopped;
    ImageSource = SourceLive;
    for (int c = 0; c < 2; ++c)
        box.dataWidget(c)->changeTitleMode(CameraViewState::NgHold);
    shoot(QStringLiteral("hold-before-recheck"));
    ImageSource = SourceNone;

    // The re-check: the part is gone; detection starts again with the
    // results reset, and the verdict is shown for two seconds.
    static_cast<TestCamera *>(cameras[1].get())->pushFrame(mouldFrame(false));
    box.cammerWidget(1)->GrabFrame();
    for (int c = 0; c < 2; ++c) {
        CammerWidget *view = box.cammerWidget(c);
        view->resultOk = true;
        std::fill(std::begin(view->roiOk[kDetect]), std::end(view->roiOk[kDetect]), true);
        std::fill(std::begin(view->roiValue[kDetect]), std::end(view->roiValue[kDetect]), 0);
    }
    host.state.screenMode = CameraViewState::ShowResult;
    host.state.runState = CameraViewState::Detecting;
    host.state.stepPhase = CameraViewState::Detected;
    for (int c = 0; c < 2; ++c)
        box.dataWidget(c)->changeTitleMode(CameraViewState::ShowResult);
    const QImage shot = shoot(QStringLiteral("hold-released"));

    CammerWidget *view = box.cammerWidget(1);
    for (const CameraReportRow &row : box.dataWidget(1)->report->model()->rows())
        EXPECT_TRUE(row.ok) << row.number;
    // The left edge of the ROI over the second cavity.
    const QPoint corner = view->mapTo(&box, QPoint(int(330 * view->viewScaleX), int(200 * view->viewScaleY)));
    EXPECT_EQ(shot.pixelColor(corner), QColor(Qt::green)) << "the ROI that held the machine";
}

INSTANTIATE_TEST_SUITE_P(Languages, ViewScreens, ::testing::Values(int(LangSimplifiedChinese), int(LangEnglish)),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return std::string(info.param == LangEnglish ? "english" : "chinese");
                         });

}  // namespace
