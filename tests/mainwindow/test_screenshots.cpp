#include "mainwindowfixture.h"

#include "views/cammerwidget.h"
#include "views/drawroiwidget.h"
#include "detection/roi/cammersingleton.h"
#include "detection/roi/roiinterface.h"
#include "detection/tools/detecttool.h"
#include "mainwindow/dottomdockwidget.h"
#include "mainwindow/iostatuswidget.h"
#include "mainwindow/menubtnwidget.h"
#include "mainwindow/noticedisplay.h"
#include "base/operatornotices.h"
#include "screentexts.h"
#include "widgets/dialogs/warnbox.h"

#include <QCoreApplication>
#include <QHash>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QPainter>
#include <QScreen>
#include <QTest>

#include <functional>
#include <optional>

// Renders the main window full screen in Chinese and English with frames in
// the simulated cameras and a few inputs on. With MOULD_SCREENSHOT_DIR set
// the pictures are written there for a person to look at (run under Xvfb at
// 1920 x 1080 for the panel's size).
namespace {

constexpr int kFrameWidth = 1920;
constexpr int kFrameHeight = 1080;
// A wait ends as soon as its condition holds; the bound only matters on a
// loaded machine (sanitizer builds, parallel runs on two cores).
constexpr int kWaitMs = 20000;

// A grey picture of a mould half: plate, cavities, ejector pins.
QImage mouldPicture(int variant)
{
    QImage image(kFrameWidth, kFrameHeight, QImage::Format_Grayscale8);
    image.fill(40);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(120, 120, 120));
    painter.drawRect(260, 140, 1400, 800);
    painter.setBrush(QColor(70, 70, 70));
    for (int i = 0; i < 4; ++i)
        painter.drawRoundedRect(360 + i * 320, 300, 240, 480, 30, 30);
    painter.setBrush(QColor(200, 200, 200));
    for (int i = 0; i < 4; ++i)
        painter.drawEllipse(QPoint(480 + i * 320, 540), 18, 18);
    if (variant == 1) {
        painter.setBrush(QColor(230, 230, 230));
        painter.drawEllipse(QPoint(800, 420), 60, 90);  // a part left in a cavity
    }
    return image;
}

// The simulated cameras' pictures, and the taught cavity's template.
void writeMouldPictures(const std::function<QString(const QString &)> &path)
{
    for (int camera = 0; camera < 2; ++camera) {
        for (int folder : {camera * 10 + 12, camera * 10 + 15}) {
            ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("cammer%1").arg(folder))));
            ASSERT_TRUE(mouldPicture(camera).save(path(QStringLiteral("cammer%1/template0.bmp").arg(folder))));
        }
    }
}

// The teaching page of camera 1 with a rectangle drawn over a cavity and
// selected, so that its parameter panel shows.
void teachARectangle(MoJuWizard &main)
{
    main.SlotAdjustArea();
    ASSERT_TRUE(main.pDrawROIWidget->isVisible());
    ASSERT_EQ(main.shownCamera, 0);
    CammerWidget *view = main.cameras[0];
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->isVisible() && view->width() > main.width() / 2; }, kWaitMs));

    QTest::mouseClick(main.pDrawROIWidget->findChild<QPushButton *>(QStringLiteral("pCButtonDrawRect")), Qt::LeftButton);
    const auto touch = [&](QEvent::Type type, QPoint frame) {
        const QPoint at(int(frame.x() * view->viewScaleX), int(frame.y() * view->viewScaleY));
        QMouseEvent event(type, at, view->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &event);
    };
    touch(QEvent::MouseButtonPress, QPoint(680, 300));
    touch(QEvent::MouseMove, QPoint(920, 560));
    touch(QEvent::MouseButtonRelease, QPoint(920, 560));
    ASSERT_EQ(view->selectedRoi, 0);
    main.repaint();
}

class MainWindowScreens : public MainWindowTest, public ::testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        useLanguage(GetParam());
    }
};

TEST_P(MainWindowScreens, fillTheScreenWithGridMenuAndStatusBar)
{
    const int language = GetParam();
    for (int camera = 0; camera < 2; ++camera) {
        ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("cammer%1").arg(camera * 10 + 15))));
        ASSERT_TRUE(mouldPicture(camera).save(path(QStringLiteral("cammer%1/template0.bmp").arg(camera * 10 + 15))));
    }

    // A board that answers, with inputs 1 and 3 on.
    ASSERT_NE(buildOnBoard(), nullptr);
    MoJuWizard &main = *window;
    board.command("inputs 0x005");
    main.setGeometry(QGuiApplication::primaryScreen()->geometry());
    main.showFullScreen();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    main.SlotManualTrig(1);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const IOWidget_Item *lamp = main.pWgtDottomDock->lamps()->inputLamps().at(2);
            return lamp->isKnown() && lamp->isOn();
        },
        kWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return main.cameras[1]->frameImage().pixelColor(800, 420).red() > 200; }, kWaitMs));
    engineState(main).cycleTime = 125;

    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(main.size(), screen.size());
    EXPECT_EQ(main.pMenuBtnWidget->geometry().right(), screen.width() - 1);
    EXPECT_EQ(main.pMenuBtnWidget->width(), MenuBtnWidget::kWidthPx);
    EXPECT_EQ(main.pWgtDottomDock->geometry().bottom(), screen.height() - 1);
    EXPECT_LT(main.cameras[0]->mapTo(&main, QPoint(0, 0)).x(), main.cameras[1]->mapTo(&main, QPoint(0, 0)).x())
        << "two cameras stand side by side";

    const QString dir = qEnvironmentVariable("MOULD_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        const QString suffix = QLatin1String(language == LangEnglish ? "en" : "zh");
        EXPECT_TRUE(main.grab().save(QDir(dir).filePath(QStringLiteral("mainwindow-%1.png").arg(suffix))));
        EXPECT_TRUE(main.pWgtDottomDock->grab().save(QDir(dir).filePath(QStringLiteral("statusbar-%1.png").arg(suffix))));
        EXPECT_TRUE(main.pMenuBtnWidget->grab().save(QDir(dir).filePath(QStringLiteral("menu-%1.png").arg(suffix))));
    }
}

// The teaching page with a ROI drawn over a cavity and its parameter panel.
TEST_P(MainWindowScreens, teachingPanelAndParameterPanelFitTheScreen)
{
    const int language = GetParam();
    gpSystemParam->showAlgoDetail = 1;
    gpSystemParam->productNgPulse = 1;
    writeMouldPictures([this](const QString &relative) { return path(relative); });
    ASSERT_NE(buildOnBoard(), nullptr);
    MoJuWizard &main = *window;
    main.setGeometry(QGuiApplication::primaryScreen()->geometry());
    main.showFullScreen();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    teachARectangle(main);
    CammerWidget *view = main.cameras[0];

    // Every visible control of the parameter panel lies inside the view and
    // none overlaps another; the panel is laid out for the panel PC's
    // screen, so this holds on a screen of that size (Xvfb at 1920 x 1080;
    // the offscreen platform's screen is smaller).
    const QSize panelScreen(kFrameWidth, kFrameHeight);
    const bool panelSized = QGuiApplication::primaryScreen()->geometry().size() == panelScreen;
    QList<QRect> placed;
    for (QWidget *child : view->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!child->isVisible() || !panelSized)
            continue;
        EXPECT_TRUE(view->rect().contains(child->geometry())) << child->metaObject()->className();
        for (const QRect &other : qAsConst(placed))
            EXPECT_FALSE(other.intersects(child->geometry())) << child->metaObject()->className();
        placed << child->geometry();
    }
    if (panelSized) {
        EXPECT_GE(placed.size(), 10);
    }

    const QString dir = qEnvironmentVariable("MOULD_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        const QString suffix = QLatin1String(language == LangEnglish ? "en" : "zh");
        EXPECT_TRUE(main.grab().save(QDir(dir).filePath(QStringLiteral("teaching-%1.png").arg(suffix))));
        EXPECT_TRUE(main.pDrawROIWidget->grab().save(QDir(dir).filePath(QStringLiteral("teachingpanel-%1.png").arg(suffix))));
    }
}

// A white-spot ROI taught over a cavity and saved: the teaching page with its
// parameter panel, then the main screen after the teaching, in both
// languages, for a person to look at.
TEST_P(MainWindowScreens, aWhiteSpotRoiTaughtAndSaved)
{
    const int language = GetParam();
    gpSystemParam->showAlgoDetail = 1;
    gpSystemParam->whiteSpotArea = 1;
    writeMouldPictures([this](const QString &relative) { return path(relative); });
    ASSERT_NE(buildOnBoard(), nullptr);
    MoJuWizard &main = *window;
    main.setGeometry(QGuiApplication::primaryScreen()->geometry());
    main.showFullScreen();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    teachARectangle(main);
    CammerWidget *view = main.cameras[0];
    for (int step = 0; step < 12 && view->editParams->toolType[main.teachDetect][0] != ToolWhiteSpotArea; ++step)
        view->SlotChangeFunc();
    ASSERT_EQ(view->editParams->toolType[main.teachDetect][0], ToolWhiteSpotArea);
    main.repaint();
    const QString dir = qEnvironmentVariable("MOULD_SCREENSHOT_DIR");
    const QString suffix = QLatin1String(language == LangEnglish ? "en" : "zh");
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        EXPECT_TRUE(main.grab().save(QDir(dir).filePath(QStringLiteral("teaching-whitespot-%1.png").arg(suffix))));
        EXPECT_TRUE(main.pDrawROIWidget->grab().save(
            QDir(dir).filePath(QStringLiteral("teachingpanel-whitespot-%1.png").arg(suffix))));
    }
    main.pDrawROIWidget->SlotReturn();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !main.pDrawROIWidget->isVisible(); }, kWaitMs));
    ASSERT_EQ(view->params->toolType[main.teachDetect][0], ToolWhiteSpotArea) << "the teaching was saved";
    main.repaint();
    if (!dir.isEmpty())
        EXPECT_TRUE(main.grab().save(QDir(dir).filePath(QStringLiteral("after-teaching-%1.png").arg(suffix))));
}

// The teaching page with two ROIs drawn over one cavity, their labels apart.
TEST_P(MainWindowScreens, teachingPageWithRoisOverOneCavity)
{
    const int language = GetParam();
    Language = language;
    setIoLabels(language);
    gpSystemParam->showAlgoDetail = 1;
    for (int camera = 0; camera < 2; ++camera) {
        for (int folder : {camera * 10 + 12, camera * 10 + 15}) {
            ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("cammer%1").arg(folder))));
            ASSERT_TRUE(mouldPicture(camera).save(path(QStringLiteral("cammer%1/template0.bmp").arg(folder))));
        }
    }
    ASSERT_NE(buildOnBoard(), nullptr);
    MoJuWizard &main = *window;
    main.setGeometry(QGuiApplication::primaryScreen()->geometry());
    main.showFullScreen();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    main.SlotAdjustArea();
    ASSERT_TRUE(main.pDrawROIWidget->isVisible());
    CammerWidget *view = main.cameras[0];
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->isVisible() && view->width() > main.width() / 2; }, kWaitMs));

    const auto touch = [&](QEvent::Type type, QPoint frame) {
        const QPoint at(int(frame.x() * view->viewScaleX), int(frame.y() * view->viewScaleY));
        QMouseEvent event(type, at, view->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &event);
    };
    for (const QRect &r : {QRect(QPoint(680, 300), QPoint(920, 780)), QRect(QPoint(690, 310), QPoint(900, 560))}) {
        QTest::mouseClick(main.pDrawROIWidget->findChild<QPushButton *>(QStringLiteral("pCButtonDrawRect")),
                          Qt::LeftButton);
        touch(QEvent::MouseButtonPress, r.topLeft());
        touch(QEvent::MouseMove, r.bottomRight());
        touch(QEvent::MouseButtonRelease, r.bottomRight());
        view->DeselectRoi();
    }
    ASSERT_EQ(view->editParams->roiCount[main.teachDetect], 2);
    view->LayoutRoiPanel();
    main.repaint();
    const QVector<OverlayLabel> labels = view->overlayLabels();
    ASSERT_EQ(labels.size(), 2);
    EXPECT_FALSE(labels[0].rect.intersects(labels[1].rect));

    const QString dir = qEnvironmentVariable("MOULD_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        const QString suffix = QLatin1String(language == LangEnglish ? "en" : "zh");
        EXPECT_TRUE(main.grab().save(QDir(dir).filePath(QStringLiteral("teaching-close-rois-%1.png").arg(suffix))));
    }
}

// The main screen and the teaching page with a ROI's parameter panel,
// built in Chinese and then in English with the shipped translation file:
// no English text is left in Chinese, none is lost.
// A snapshot taken while detection is stopped on camera 1, taught to locate
// its second cavity: the view shows where location found it, with the
// location ROI's label, and the stop holds.
TEST_P(MainWindowScreens, aSnapshotWhileStoppedShowsWhereLocationFoundTheCavity)
{
    const int language = GetParam();
    gpSystemParam->motionCorrection = 0;  // location on
    gpSystemParam->rotationCorrection = 0;
    gpSystemParam->maxOffset = 60;
    writeMouldPictures([this](const QString &name) { return path(name); });
    {
        CammerSingleton record(0);
        for (int t = 0; t < kDetectPositions; ++t)
            record.roiShapes.append(RoiShapeList());
        ROIInterface *shape = createRoiShape(RoiShapeRect);
        shape->bounds = QRect(660, 280, 280, 520);  // around the second cavity
        const int k = record.roiCount[1]++;
        record.toolType[1][k] = ToolTargetLocation;
        record.shapeType[1][k] = RoiShapeRect;
        record.roiShapes[1].append(shape);
        ASSERT_TRUE(record.saveToDb(ParameterManager::GetInstance()->paramQuery()));
    }
    ASSERT_NE(buildOnBoard(), nullptr);
    MoJuWizard &main = *window;
    main.setGeometry(QGuiApplication::primaryScreen()->geometry());
    main.showFullScreen();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return main.pWgtDottomDock->lamps()->inputLamps().at(0)->isKnown(); }, kWaitMs));
    main.SlotStartStop();  // the stop is confirmed
    ASSERT_TRUE(QTest::qWaitFor([&] { return main.cycleHere().runState == RunStopped; }, kWaitMs));

    main.SlotManualTrig(1);
    CammerWidget *view = main.cameras[0];
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->station().snapshot().located[1].searched; }, kWaitMs));
    const LocateResult located = view->station().snapshot().located[1];
    EXPECT_TRUE(located.found);
    EXPECT_EQ(located.foundCentre, cv::Point(800, 540));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (const OverlayLabel &label : view->overlayLabels()) {
                if (label.roi == 0)
                    return true;
            }
            return false;
        },
        kWaitMs))
        << "the location ROI's label is shown";
    EXPECT_EQ(main.cycleHere().runState, int(RunStopped));
    EXPECT_NE(main.cycleHere().screenMode, int(ScreenNgHold));

    const QString dir = qEnvironmentVariable("MOULD_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        const QString suffix = QLatin1String(language == LangEnglish ? "en" : "zh");
        EXPECT_TRUE(main.grab().save(QDir(dir).filePath(QStringLiteral("stopped-snapshot-%1.png").arg(suffix))));
    }
}

TEST_F(MainWindowTest, theMainScreensSpeakEnglishFromTheShippedTranslation)
{
    gpSystemParam->showAlgoDetail = 1;
    gpSystemParam->productNgPulse = 1;
    // Every tool offered, so the parameter panel shows each tool's name.
    for (int32_t *toolSwitch : {&gpSystemParam->defectAlgo, &gpSystemParam->spotAlgo, &gpSystemParam->ignoreAreaAlgo,
                                &gpSystemParam->manualLocateArea, &gpSystemParam->blackSpotArea,
                                &gpSystemParam->whiteSpotArea, &gpSystemParam->whiteSpotCount,
                                &gpSystemParam->similarity, &gpSystemParam->angleCorrection})
        *toolSwitch = 1;
    writeMouldPictures([this](const QString &relative) { return path(relative); });
    ScreenTexts texts[2];
    for (const int language : {LangSimplifiedChinese, LangEnglish}) {
        ASSERT_NE(showAgainIn(language), nullptr);
        MoJuWizard &main = *window;
        // The same screen in both languages: the IO link is up.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return main.pWgtDottomDock->lamps()->inputLamps().at(0)->isKnown(); }, kWaitMs));
        collectTexts(&texts[language], QStringLiteral("main window"), &main);
        teachARectangle(main);
        collectTexts(&texts[language], QStringLiteral("teaching"), &main);
        // The tool button through every tool, back to the first.
        CammerWidget *view = main.cameras[0];
        const int firstTool = view->editParams->toolType[main.teachDetect][0];
        for (int step = 1;; ++step) {
            view->SlotChangeFunc();
            const int tool = view->editParams->toolType[main.teachDetect][0];
            if (tool == firstTool || step > 12)
                break;
            collectTexts(&texts[language], QStringLiteral("teaching tool %1").arg(tool), &main);
        }
        window.reset();
    }
    expectEnglishOnly(texts[LangEnglish]);
    expectNoneEmptied(texts[LangSimplifiedChinese], texts[LangEnglish]);
}

// A damaged file found while loading is told in a box that holds nothing:
// the window runs, the cycle and the IO link go on while it is up.
TEST_P(MainWindowScreens, aDamagedFileIsToldInABoxThatBlocksNothing)
{
    const int language = GetParam();
    Language = language;
    setIoLabels(language);
    OperatorNotices::instance().take();
    const QString notice = textRow(0) + QStringLiteral("\n") + QStringLiteral("1 (cammer0):\nROI1-0");
    OperatorNotices::post(notice);
    MoJuWizard &main = build();
    main.show();
    auto *display = main.findChild<NoticeDisplay *>();
    ASSERT_NE(display, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return display->box() && display->box()->isVisible(); }, kWaitMs));
    EXPECT_EQ(display->box()->text(), notice);
    EXPECT_FALSE(display->box()->isModal());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    const QString dir = qEnvironmentVariable("MOULD_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        const QString suffix = QLatin1String(language == LangEnglish ? "en" : "zh");
        EXPECT_TRUE(display->box()->grab().save(QDir(dir).filePath(QStringLiteral("damagedfilenotice-%1.png").arg(suffix))));
    }
}

// Counts the paints of the widgets it watches.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(const QList<QWidget *> &watched)
    {
        for (QWidget *widget : watched)
            widget->installEventFilter(this);
    }
    int paintsOf(QObject *widget) const { return paints.value(widget); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints[watched];
        return false;
    }

private:
    QHash<QObject *, int> paints;
};

// The cycle's passes and the cameras' frames repaint the views; the menu and
// the status bar around them repaint only for a change of their own (the
// link's or a lamp's coming in late on a loaded machine), not with the views.
TEST_F(MainWindowTest, passesAndFramesRepaintTheViewsAndNothingAroundThem)
{
    constexpr int kViewPaints = 20;
    constexpr int kOwnChanges = 2;
    writeMouldPictures([this](const QString &name) { return path(name); });
    ASSERT_NE(buildOnBoard(), nullptr);
    MoJuWizard &main = *window;
    main.setGeometry(QGuiApplication::primaryScreen()->geometry());
    main.showFullScreen();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return main.pWgtDottomDock->lamps()->inputLamps().at(0)->isKnown(); }, kWaitMs));
    main.SlotManualTrig(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return main.cameras[1]->frameImage().pixelColor(800, 420).red() > 200; }, kWaitMs));

    QPushButton *startStop = main.pMenuBtnWidget->mainMenu()->startStopButton();
    QWidget *clock = main.findChild<QWidget *>(QStringLiteral("DottomDock_Describe_part1"));
    ASSERT_NE(clock, nullptr);
    const PaintCounter counter({main.cameras[0], main.cameras[1], startStop, clock});
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return counter.paintsOf(main.cameras[0]) >= kViewPaints && counter.paintsOf(main.cameras[1]) >= kViewPaints; },
        kWaitMs));
    EXPECT_LE(counter.paintsOf(startStop), kOwnChanges);
    EXPECT_LE(counter.paintsOf(clock), kOwnChanges);
}

INSTANTIATE_TEST_SUITE_P(Languages, MainWindowScreens, ::testing::Values(int(LangSimplifiedChinese), int(LangEnglish)),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return std::string(info.param == LangEnglish ? "english" : "chinese");
                         });

}  // namespace
