/*
 * Renders the camera grid widgets from drawn mould frames and checks the pictures and label
 * geometry, each test once per language. build() opens test cameras, makes a station per camera
 * and lays out a CameraWgtBox. giveResult() then fills the ROI record, verdicts and report rows of
 * a camera, and the shared host.state fields pick the screen mode, image source and phase the
 * widgets paint. shoot() refreshes the titles, runs pending events and grabs the grid. Tests read
 * pixel colours at frame points scaled by viewScaleX and viewScaleY, and read the overlayLabels of
 * a view. Those fields must be set before changeTitleMode and shoot, and tests reset imageSource
 * and heldCameras afterwards.
 */
#include "viewfixture.h"

#include "views/camerareportform.h"
#include "views/camerawgtbox.h"
#include "views/camerawgtdatawidget.h"
#include "views/camerawgttitle.h"
#include "views/cammerwidget.h"
#include "detection/roi/clustomrect.h"
#include "detection/tools/detecttool.h"
#include "views/imagepickform.h"
#include "stations/roilabels.h"
#include "screentexts.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QTest>

#include <opencv2/imgproc.hpp>

#include <optional>

// Renders the camera area (1753 x 1017, the part of the screen left of the
// menu and above the status bar) with 1, 2, 4 and 8 cameras, and one camera
// shown alone with an NG result, in Chinese and English. With
// MOULD_SCREENSHOT_DIR set the pictures are written there for a person to
// look at.
namespace {

// Every test camera delivers 960 x 540 frames, and the ROI coordinates below are given in these
// frame pixels.
constexpr int kFrameWidth = 960;
constexpr int kFrameHeight = 540;
const QSize kCameraArea(1753, 1017);
// The detect index under which all ROIs, limits and results are stored.
constexpr int kDetect = 1;

// A colour picture of a mould half: plate, four cavities, ejector pins; a
// part left in the second cavity when `leftover`.
QByteArray mouldFrame(bool leftover)
{
    // Four bytes per pixel with the fourth byte zero, the layout pushFrame is fed.
    cv::Mat frame(kFrameHeight, kFrameWidth, CV_8UC4, cv::Scalar(52, 48, 44, 0));
    // The plate spans x 120..840 and y 60..480.
    cv::rectangle(frame, cv::Rect(120, 60, 720, 420), cv::Scalar(150, 146, 140, 0), cv::FILLED);
    for (int i = 0; i < 4; ++i) {
        // Cavity i starts at x = 170 + 165 * i and is 120 wide, so the cavities span 170..290,
        // 335..455, 500..620 and 665..785, all over y 140..400.
        cv::rectangle(frame, cv::Rect(170 + i * 165, 140, 120, 260), cv::Scalar(88, 84, 80, 0), cv::FILLED);
        // Each pin sits at the centre of its cavity, (230 + 165 * i, 270).
        cv::circle(frame, cv::Point(230 + i * 165, 270), 10, cv::Scalar(220, 220, 215, 0), cv::FILLED);
    }
    if (leftover)
        cv::ellipse(frame, cv::Point(395, 230), cv::Size(34, 52), 0, 0, 360, cv::Scalar(60, 160, 230, 0), cv::FILLED);
    // The raw bytes are copied out: 960 * 540 * 4 = 2073600 bytes per frame.
    return QByteArray(reinterpret_cast<const char *>(frame.data), int(frame.total() * frame.elemSize()));
}

class ViewScreenTest : public ViewTest
{
protected:
    void TearDown() override
    {
        // The grid is destroyed first, so no widget is alive when the language global is put back
        // to Chinese for the next test.
        grid.reset();
        english.reset();
        Language = LangSimplifiedChinese;
        ViewTest::TearDown();
    }

    void useLanguage(int language)
    {
        // The grid is dropped before the switch, so every widget built afterwards takes its texts
        // in the new language. The english holder exists only while English is chosen.
        grid.reset();
        Language = language;
        if (language == LangEnglish)
            english.emplace();
        else
            english.reset();
    }

    CameraWgtBox &build(int count)
    {
        // A new grid replaces any earlier one, so a loop over counts can call build again.
        grid.reset();
        QList<CameraStation *> list;
        QList<TestCamera *> shotCameras;
        TestCamera::Options options;
        options.width = kFrameWidth;
        options.height = kFrameHeight;
        for (int i = 0; i < count; ++i) {
            // Serials run SN-SCREEN-00 to SN-SCREEN-07 for the counts used here. Only the second
            // camera's frame has the leftover part.
            shotCameras << openCamera(options, true, "SN-SCREEN-0" + QByteArray::number(i));
            list << &makeStation(i, shotCameras.last());
        }
        // The state is set before the grid is made, so the grid starts with all cameras shown and
        // with the detect index of the ROIs.
        host.state.cameraCount = count;
        host.state.shownCamera = count;
        host.state.currentDetect = kDetect;
        grid = std::make_unique<CameraWgtBox>(list, nullptr);
        // The grid's choice of a single camera is written back into host.state, which the later
        // tests read to confirm that a click showed one camera alone.
        QObject::connect(grid.get(), &CameraWgtBox::shownCameraChanged,
                         [this](int shown) { host.state.shownCamera = shown; });
        // The grid is sized to the camera area before layout, so the splitters are computed for
        // 1753 x 1017.
        grid->resize(kCameraArea);
        grid->relayoutGrid();
        grid->resetSplitterSizes(true);
        grid->slotChangeCameraLayout(-1);
        grid->show();
        for (int i = 0; i < count; ++i) {
            // A frame is pushed before each grab so every view holds a picture. The totals and NG
            // counts are 1250 + i, with 3 NGs only for the second camera.
            shotCameras.at(i)->pushFrame(mouldFrame(i == 1));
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
        // Makes sure a shape list exists at the detect index before appending to it.
        while (record.roiShapes.size() <= kDetect)
            record.roiShapes.append(RoiShapeList());
        QList<CameraReportRow> rows;
        for (int k = 0; k < 4; ++k) {
            auto *shape = new ClustomRect;
            // ROI k spans x 165 + 165 * k to 295 + 165 * k, which is the cavity with 5 pixels to
            // spare on each side, over y 135..405.
            shape->bounds = QRect(165 + k * 165, 135, 130, 270);
            record.roiShapes[kDetect].append(shape);
            // ROI 4 is a similarity tool with limits 80..100 and value 97. The others are spot
            // tools with limits 0..200 and values 12 + k, and the NG ROI 2 gets 3610.
            record.toolType[kDetect][k] = k == 3 ? ToolSimilarity : ToolSpot;
            record.lowerLimit[kDetect][k] = k == 3 ? 80 : 0;
            record.upperLimit[kDetect][k] = k == 3 ? 100 : 200;
            const bool roiNg = ng && k == 1;
            view->roiOk[kDetect][k] = !roiNg;
            view->roiValue[kDetect][k] = k == 3 ? 97 : (roiNg ? 3610 : 12 + k);
            if (roiNg) {
                view->ngBoxes[kDetect][k][0] = {1, 0, 0, 0};
                // A box around the leftover ellipse: x 361..429 and y 178..282 lie inside 360..430
                // and 176..284.
                view->ngBoxes[kDetect][k][1] = {360, 176, 430, 284};
                // The same ellipse is painted into the defect map, which the NG hold shows in red.
                cv::ellipse(view->station().defectMap, cv::Point(395, 230), cv::Size(34, 52), 0, 0, 360, cv::Scalar(255),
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
        // The count is set after the shapes and limits, so all four entries exist when it is read.
        record.roiCount[kDetect] = 4;
        view->station().resultOk = !ng;
        view->station().verdictDetect = kDetect;
        // The verdict is published before the rows are given to the report, which therefore shows
        // exactly these rows.
        view->station().publishResults();
        grid->dataWidget(c)->report->setReportRows(rows);
    }

    QImage shoot(const QString &name)
    {
        // A data widget may have no current title, and such widgets are skipped.
        for (CameraWgt_DataWidget *panel : grid->dataWidgets()) {
            if (CameraWgt_DataWidget_Title *title = panel->currentTitle())
                title->updateInfo();
        }
        // Pending layout and paint events run first, so the grab shows the updated titles.
        QCoreApplication::processEvents();
        const QImage shot = grid->grab().toImage();
        keep(shot, name);
        return shot;
    }

    static void keep(const QImage &shot, const QString &name)
    {
        // Nothing is written unless MOULD_SCREENSHOT_DIR is set. Otherwise files are named
        // name-zh.png or name-en.png in that folder.
        const QString dir = qEnvironmentVariable("MOULD_SCREENSHOT_DIR");
        if (dir.isEmpty())
            return;
        QDir().mkpath(dir);
        const QString suffix = QLatin1String(Language == LangEnglish ? "en" : "zh");
        EXPECT_TRUE(shot.save(QDir(dir).filePath(QStringLiteral("%1-%2.png").arg(name, suffix))));
    }

    // Four cameras with results, camera 2 NG, as a grid.
    CameraWgtBox &showResults()
    {
        // Camera 2 (index 1) is NG, the others are OK.
        CameraWgtBox &box = build(4);
        host.state.screenMode = CameraViewState::ShowResult;
        host.state.stepPhase = CameraViewState::Detected;
        for (int c = 0; c < 4; ++c)
            giveResult(c, c == 1);
        return box;
    }

    // Camera 2 alone in its NG hold.
    void holdCameraTwo(CameraWgtBox &box)
    {
        // A click on the second view shows it alone. The test that reads host.state afterwards
        // expects camera index 1.
        QTest::mouseClick(box.cammerWidget(1), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
        host.state.screenMode = CameraViewState::NgHold;
        host.state.imageSource = SourceLive;
        // The alarm is set on, so the hold paints the defect pixels.
        box.cammerWidget(1)->alarmBlink = 1;
        box.dataWidget(1)->changeTitleMode(CameraViewState::NgHold);
        box.dataWidget(1)->showSetRoiTitle()->setImageInfo(QStringLiteral("2026-12-12 10.15.02"));
    }

    std::optional<ShippedEnglish> english;
    std::unique_ptr<CameraWgtBox> grid;
};

class ViewScreens : public ViewScreenTest, public ::testing::WithParamInterface<int>
{
protected:
    // Each instance of the test switches to its parameter's language before building anything.
    void SetUp() override
    {
        ViewScreenTest::SetUp();
        useLanguage(GetParam());
    }
};

TEST_P(ViewScreens, GridsOfOneToEightCamerasFillTheArea)
{
    // Each count rebuilds the grid with camera 2 NG. The last camera's view must be at least 200 x
    // 150, and its right edge must end within one pixel of the area's width.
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
    CameraWgtBox &box = showResults();
    QTest::mouseClick(box.cammerWidget(1), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    ASSERT_EQ(host.state.shownCamera, 1);
    const QImage shot = shoot(QStringLiteral("single-ng"));
    const QRect view(box.cammerWidget(1)->mapTo(&box, QPoint(0, 0)), box.cammerWidget(1)->size());
    // The NG ROI's outline is red, an OK one's green.
    CammerWidget *camera = box.cammerWidget(1);
    // 295 + 35 = 330 frame pixels is the left edge of the ROI over the second cavity, which is NG.
    // 165 is the left edge of ROI 1, which is OK. Both are taken at y 200.
    const QPoint ngCorner(int(295 * camera->viewScaleX), int(200 * camera->viewScaleY));
    const QPoint okCorner(int(165 * camera->viewScaleX), int(200 * camera->viewScaleY));
    EXPECT_EQ(shot.pixelColor(view.topLeft() + ngCorner + QPoint(int(35 * camera->viewScaleX), 0)), QColor(Qt::red));
    EXPECT_EQ(shot.pixelColor(view.topLeft() + okCorner), QColor(Qt::green));

    // The NG hold shows the defect pixels while the alarm blinks.
    holdCameraTwo(box);
    const QImage hold = shoot(QStringLiteral("single-nghold"));
    // The centre of the leftover ellipse, painted into the defect map.
    const QPoint defect(int(395 * camera->viewScaleX), int(230 * camera->viewScaleY));
    EXPECT_EQ(hold.pixelColor(view.topLeft() + defect), QColor(Qt::red));
}

// Two ROIs over one cavity whose labels would sit on each other, the second
// NG: in the result, in the NG hold and while teaching.
TEST_P(ViewScreens, LabelsOfRoisOverOneCavityStandApart)
{
    CameraWgtBox &box = build(1);
    CammerWidget *camera = box.cammerWidget(0);
    CammerSingleton &record = *camera->params;
    while (record.roiShapes.size() <= kDetect)
        record.roiShapes.append(RoiShapeList());
    // The second rectangle lies 4 and 3 pixels inside the first, so both labels would be placed at
    // almost the same point. ROI 2 is NG, with 3610 over its limit of 300.
    const QRect bounds[] = {QRect(330, 135, 130, 270), QRect(334, 138, 122, 262)};
    for (int k = 0; k < 2; ++k) {
        auto *shape = new ClustomRect;
        shape->bounds = bounds[k];
        record.roiShapes[kDetect].append(shape);
        record.toolType[kDetect][k] = ToolSpot;
        record.lowerLimit[kDetect][k] = 0;
        record.upperLimit[kDetect][k] = k == 0 ? 100 : 300;
        camera->roiOk[kDetect][k] = k == 0;
        camera->roiValue[kDetect][k] = k == 0 ? 12 : 3610;
    }
    record.roiCount[kDetect] = 2;
    camera->station().resultOk = false;
    camera->station().publishResults();
    host.state.stepPhase = CameraViewState::Detected;

    struct Scene {
        const char *name;
        int screenMode;
        int source;
    };
    const Scene scenes[] = {
        {"close-rois-result", CameraViewState::ShowResult, SourceNone},
        {"close-rois-nghold", CameraViewState::NgHold, SourceLive},
        {"close-rois-teaching", CameraViewState::EditPage, SourceTemplate},
    };
    for (const Scene &scene : scenes) {
        host.state.screenMode = scene.screenMode;
        host.state.teachDetect = kDetect;
        host.state.imageSource = scene.source;
        // The teaching page draws editParams, so the record is copied there before the teaching
        // scene.
        if (scene.source == SourceTemplate)
            camera->editParams->copyFrom(record);
        box.dataWidget(0)->changeTitleMode(scene.screenMode);
        const QVector<OverlayLabel> labels = camera->overlayLabels();
        ASSERT_EQ(labels.size(), 2) << scene.name;
        EXPECT_FALSE(labels[0].rect.intersects(labels[1].rect)) << scene.name;
        if (scene.screenMode == CameraViewState::NgHold)
            EXPECT_TRUE(labels[1].text.startsWith(QStringLiteral("NG 2 "))) << labels[1].text.toStdString();
        shoot(QString::fromLatin1(scene.name));
    }
    // The image source is put back, because later tests share host.state.
    host.state.imageSource = SourceNone;
}

// An NG hold of camera 1 beside a passing camera 2: two ROIs over the last
// cavity, near each other and near the view's right edge, both NG. Their
// labels (the long ones of the hold) cover neither each other nor leave the
// view, in either language; only camera 1's header says it holds the press.
TEST_P(ViewScreens, HoldLabelsOfTwoNgRoisNearTheEdgeStandApartInsideTheView)
{
    CameraWgtBox &box = build(2);
    giveResult(1, false);
    CammerWidget *camera = box.cammerWidget(0);
    CammerSingleton &record = *camera->params;
    while (record.roiShapes.size() <= kDetect)
        record.roiShapes.append(RoiShapeList());
    // Both ROIs end at x 786 of a 960-wide frame, over the last cavity, so long hold labels would
    // run past the right edge unless moved inward.
    const QRect bounds[] = {QRect(668, 140, 118, 120), QRect(672, 270, 114, 126)};
    for (int k = 0; k < 2; ++k) {
        auto *shape = new ClustomRect;
        shape->bounds = bounds[k];
        record.roiShapes[kDetect].append(shape);
        record.toolType[kDetect][k] = k == 0 ? ToolSpot : ToolDefect;
        record.lowerLimit[kDetect][k] = k == 0 ? 10 : 25;
        record.upperLimit[kDetect][k] = k == 0 ? 300 : 500;
        camera->roiOk[kDetect][k] = false;
        camera->roiValue[kDetect][k] = k == 0 ? 3610 : 1234;
        // Defect rectangles at x 690..750, y 160..240 and x 694..754, y 290..370, one inside each
        // ROI.
        cv::rectangle(camera->station().defectMap, cv::Rect(690 + 4 * k, 160 + 130 * k, 60, 80), cv::Scalar(255),
                      cv::FILLED);
    }
    record.roiCount[kDetect] = 2;
    camera->station().resultOk = false;
    camera->station().verdictDetect = kDetect;
    camera->station().publishResults();
    host.state.screenMode = CameraViewState::NgHold;
    host.state.runState = CameraViewState::Stopped;
    host.state.stepPhase = CameraViewState::Detected;
    host.state.imageSource = SourceLive;
    // Bit 0 marks camera 1 (index 0) as the one holding the press.
    host.state.heldCameras = 0x1;
    camera->alarmBlink = 1;
    for (int c = 0; c < 2; ++c)
        box.dataWidget(c)->changeTitleMode(CameraViewState::NgHold);

    const QImage shot = shoot(QStringLiteral("nghold-two-ng-rois"));
    const QVector<OverlayLabel> labels = camera->overlayLabels();
    ASSERT_EQ(labels.size(), 2);
    for (const OverlayLabel &label : labels) {
        EXPECT_TRUE(label.ng);
        EXPECT_TRUE(camera->rect().contains(label.rect)) << label.text.toStdString() << " leaves the view";
        // What the painter really needs for the text fits the rectangle.
        const QRect needed = QFontMetrics(CammerWidget::overlayLabelFont())
                                 .boundingRect(label.rect, label.flags, label.text);
        EXPECT_TRUE(camera->rect().contains(needed)) << label.text.toStdString() << " is cut";
    }
    EXPECT_FALSE(labels[0].rect.intersects(labels[1].rect));
    // ROI 1's limits are 10..300, and the hold label shows them in that form.
    EXPECT_TRUE(labels[0].text.contains(QStringLiteral("10..300"))) << labels[0].text.toStdString();

    QString headers[2];
    for (int c = 0; c < 2; ++c) {
        auto *status = box.dataWidget(c)->currentTitle()->findChild<QLabel *>(QStringLiteral("_lab_runstatus"));
        ASSERT_NE(status, nullptr);
        headers[c] = status->text();
    }
    // Only the held camera's run status carries the red colour code.
    EXPECT_TRUE(headers[0].contains(QStringLiteral("#FF0000"), Qt::CaseInsensitive)) << headers[0].toStdString();
    EXPECT_FALSE(headers[1].contains(QStringLiteral("#FF0000"), Qt::CaseInsensitive)) << headers[1].toStdString();
    host.state.imageSource = SourceNone;
    host.state.heldCameras = 0;
}

// The grid with results, one camera alone in its NG hold and the image
// browser, built in Chinese and then in English with the shipped
// translation file: no English text is left in Chinese, none is lost.
TEST_F(ViewScreenTest, TheViewsSpeakEnglishFromTheShippedTranslation)
{
    // The texts of each language are collected into their own slot, and the slots are compared
    // after both passes.
    ScreenTexts texts[2];
    for (const int language : {LangSimplifiedChinese, LangEnglish}) {
        useLanguage(language);
        CameraWgtBox &box = showResults();
        shoot(QStringLiteral("grid-4"));
        collectTexts(&texts[language], QStringLiteral("grid"), &box);
        holdCameraTwo(box);
        shoot(QStringLiteral("single-nghold"));
        collectTexts(&texts[language], QStringLiteral("ng hold"), &box);

        // The image browser is built on its own and collected as a third screen.
        ImagePickForm browser(*gpSystemParam);
        browser.show();
        keep(browser.grab().toImage(), QStringLiteral("imagebrowser"));
        collectTexts(&texts[language], QStringLiteral("image browser"), &browser);
    }
    expectEnglishOnly(texts[LangEnglish]);
    expectNoneEmptied(texts[LangSimplifiedChinese], texts[LangEnglish]);
}

// Camera 1 lost, camera 2 back at another frame size, beside two that work:
// each shows its fault in red over its last picture.
TEST_P(ViewScreens, LostCamerasAreShownSoOverTheirLastPicture)
{
    CameraWgtBox &box = build(4);
    host.state.stepPhase = CameraViewState::Shown;
    for (int c = 0; c < 4; ++c)
        giveResult(c, false);
    // cameras holds the opened test cameras in order, so entry 0 is the first grid camera.
    TestCamera *lost = cameras[0].get();
    lost->setConnectedDefault(false);
    // watchLink is called at most twice, stopping as soon as the station sees the link drop.
    for (int tick = 0; tick < 2 && box.cammerWidget(0)->station().connected; ++tick)
        box.cammerWidget(0)->station().watchLink();
    ASSERT_FALSE(box.cammerWidget(0)->station().connected);
    TestCamera *resized = cameras[1].get();
    resized->setConnectedDefault(false);
    for (int tick = 0; tick < 2 && box.cammerWidget(1)->station().connected; ++tick)
        box.cammerWidget(1)->station().watchLink();
    // The camera comes back at 1920 x 1080, double the size the view was set up for.
    resized->setSensorSize(kFrameWidth * 2, kFrameHeight * 2);
    resized->setConnectedDefault(true);
    resized->scriptReconnect({true});
    box.cammerWidget(1)->station().watchLink();
    ASSERT_TRUE(box.cammerWidget(1)->station().connected);
    // The reconnected camera's frame is refused, so the view keeps its last picture.
    EXPECT_FALSE(box.cammerWidget(1)->GrabFrame());

    const QImage shot = shoot(QStringLiteral("cameras-lost"));
    for (int c : {0, 1}) {
        const CammerWidget *view = box.cammerWidget(c);
        // One pixel in from the left edge, halfway down, the lost and resized views are painted
        // red, and their first report row is not OK.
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
    host.state.imageSource = SourceLive;
    for (int c = 0; c < 2; ++c)
        box.dataWidget(c)->changeTitleMode(CameraViewState::NgHold);
    shoot(QStringLiteral("hold-before-recheck"));
    host.state.imageSource = SourceNone;

    // The re-check: the part is gone; detection starts again with the
    // results reset, and the verdict is shown for two seconds.
    static_cast<TestCamera *>(cameras[1].get())->pushFrame(mouldFrame(false));
    box.cammerWidget(1)->GrabFrame();
    for (int c = 0; c < 2; ++c) {
        CammerWidget *view = box.cammerWidget(c);
        view->station().resultOk = true;
        // All ROI flags of the detect index are set OK and all values to 0 before publishing.
        std::fill(std::begin(view->roiOk[kDetect]), std::end(view->roiOk[kDetect]), true);
        std::fill(std::begin(view->roiValue[kDetect]), std::end(view->roiValue[kDetect]), 0);
        view->station().publishResults();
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

// A pixel of `colour` at `point` of the shot or right beside it (a line two
// pixels wide lies on either side of a scaled coordinate).
bool colourNear(const QImage &shot, QPoint point, const QColor &colour)
{
    // The 3 x 3 pixels around the point are searched, so a scaled coordinate that falls next to a
    // line still counts.
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            if (shot.pixelColor(point + QPoint(dx, dy)) == colour)
                return true;
        }
    }
    return false;
}

// A snapshot's result with the target located: the location ROI is shown
// with what location found, and the taught target's outline and centre
// where location found it; without a result shown neither is; a target
// not found is marked yellow where it was taught.
TEST_P(ViewScreens, ASnapshotShowsWhereLocationFoundTheTarget)
{
    CameraWgtBox &box = build(1);
    giveResult(0, true);
    CammerWidget *view = box.cammerWidget(0);
    CammerSingleton &record = *view->params;
    auto *shape = new ClustomRect;
    // The taught centre is the centre of these bounds: 380 + 100 = 480 and 70 + 30 = 100.
    shape->bounds = QRect(380, 70, 200, 60);  // the plate's upper edge
    record.roiShapes[kDetect].append(shape);
    // giveResult left four ROIs, so the location ROI gets index 4 and its label number is 5.
    const int location = record.roiCount[kDetect]++;
    record.toolType[kDetect][location] = ToolTargetLocation;
    view->roiOk[kDetect][location] = true;  // a location ROI is never judged
    LocateResult found;
    found.searched = true;
    found.found = true;
    found.taughtCentre = cv::Point(480, 100);
    // The found centre is 12 pixels right of and 6 pixels below the taught one.
    found.foundCentre = cv::Point(492, 106);
    found.size = cv::Size(200, 60);
    found.angle = 1.5;
    found.scorePercent = 87;
    view->station().located[kDetect] = found;
    view->station().publishResults();
    host.state.screenMode = CameraViewState::ShowResult;
    host.state.runState = CameraViewState::Stopped;
    host.state.stepPhase = CameraViewState::Detected;
    box.dataWidget(0)->changeTitleMode(CameraViewState::ShowResult);

    const auto labelOf = [&]() -> std::optional<OverlayLabel> {
        for (const OverlayLabel &label : view->overlayLabels()) {
            if (label.roi == location)
                return label;
        }
        return std::nullopt;
    };
    const auto at = [&](cv::Point p) {
        return view->mapTo(&box, QPoint(int(p.x * view->viewScaleX), int(p.y * view->viewScaleY)));
    };
    const int crossArm = 8;  // frame pixels above the centre, on the cross's upright
    // 8 view pixels are converted to frame pixels through viewScaleY, so the point lands on the
    // cross's upright above the centre.
    const cv::Point above(0, -int(crossArm / view->viewScaleY));

    const QImage shot = shoot(QStringLiteral("snapshot-location"));
    const std::optional<OverlayLabel> label = labelOf();
    ASSERT_TRUE(label.has_value()) << "the location ROI's label is shown with the result";
    EXPECT_EQ(label->text, locationLabel(location + 1, found));
    EXPECT_FALSE(label->ng);
    EXPECT_TRUE(label->text.contains(QStringLiteral("87"))) << qPrintable(label->text);
    EXPECT_TRUE(colourNear(shot, at(found.foundCentre + above), QColor(Qt::green))) << "the found centre is marked";
    // The taught centre lies 12 and 6 pixels off, and nothing green is drawn there.
    EXPECT_FALSE(colourNear(shot, at(found.taughtCentre + above), QColor(Qt::green)))
        << "not the taught one: the live picture has the target where it was found";
    if (Language == LangEnglish)
        EXPECT_TRUE(label->text.startsWith(QStringLiteral("5: located 87"))) << qPrintable(label->text);

    // In Normal mode no result is shown, so neither the label nor the cross appears.
    host.state.screenMode = CameraViewState::Normal;
    box.dataWidget(0)->changeTitleMode(CameraViewState::Normal);
    const QImage normal = shoot(QStringLiteral("snapshot-location-over"));
    EXPECT_FALSE(labelOf().has_value()) << "no result shown, no location";
    EXPECT_FALSE(colourNear(normal, at(found.foundCentre + above), QColor(Qt::green)));

    LocateResult missed = found;
    missed.found = false;
    // A target that was not found is reported at its taught centre. Its label is NG, and the mark
    // there is yellow.
    missed.foundCentre = missed.taughtCentre;
    missed.angle = 0.0;
    missed.scorePercent = 4;
    view->station().located[kDetect] = missed;
    view->station().publishResults();
    host.state.screenMode = CameraViewState::ShowResult;
    box.dataWidget(0)->changeTitleMode(CameraViewState::ShowResult);
    const QImage notFound = shoot(QStringLiteral("snapshot-location-missed"));
    const std::optional<OverlayLabel> missedLabel = labelOf();
    ASSERT_TRUE(missedLabel.has_value());
    EXPECT_EQ(missedLabel->text, locationLabel(location + 1, missed));
    EXPECT_TRUE(missedLabel->ng);
    EXPECT_TRUE(colourNear(notFound, at(missed.taughtCentre + above), QColor(Qt::yellow)));
}

// Instance names are chinese and english, so filters can pick one language.
INSTANTIATE_TEST_SUITE_P(Languages, ViewScreens, ::testing::Values(int(LangSimplifiedChinese), int(LangEnglish)),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return std::string(info.param == LangEnglish ? "english" : "chinese");
                         });

}  // namespace
