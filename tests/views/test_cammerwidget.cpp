/*
 * Drives CammerWidget, one camera's view, against a scripted TestCamera and a fixture host that
 * records prompts, log records, pans and screen state. The tests cover the order of camera calls
 * at construction, loss and reconnection with their log records, and setters on a closed camera.
 * They also cover which picture each image source shows, overlay labels, result images and their
 * release line, alarm blinking, and how templates, ignore masks, recent NG frames and copied ROI
 * parameters are stored. Each test opens a camera, builds a station around it with makeView, then
 * reads the camera's call log, the station or the host. settleLink is called before checking the
 * effect of calls that go through the station's link.
 */
#include "viewfixture.h"

#include "views/cammerwidget.h"
#include "detection/roi/clustomrect.h"
#include "detection/tools/detecttool.h"

#include <QMutex>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <thread>

namespace {

// Names of every setter a full settings push uses; filtering the call log by them drops queries
// such as iid() or serial() before the log is compared with fullSettingsPush.
const QStringList kSettingCalls = {"setTrigger",    "setExposure", "setGain",      "setContrast",
                                   "setSharpness",  "setGamma",    "setAutoWDR",   "setAutoExposure",
                                   "stopGrab",      "setFrameRate", "startGrab",   "setMirror"};

class CammerWidgetTest : public ViewTest
{
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        // Camera 0 gets a distinct value for each setting, so each pushed call text shows which
        // field went to which setter.
        SystemParam &p = *gpSystemParam;
        p.exposeTime[0] = 1200;
        p.adjustPlus[0] = 3;
        p.contrast[0] = 4;
        p.sharp[0] = 5;
        p.gamma[0] = 6;
        p.autoWDR = 1;
        p.autoExposure = 0;
        p.captureSpeed = 7;
        p.mirrorH[0] = 1;
        p.mirrorV[0] = 0;
        p.externalTrigger = 0;
    }

    std::unique_ptr<CammerWidget> makeView(TestCamera *camera, int index = 0)
    {
        return std::make_unique<CammerWidget>(nullptr, makeStation(index, camera));
    }

    // The expected call texts of one full push, built from the SetUp values and in sending order:
    // grabbing is stopped around setFrameRate and restarted before the mirror is set.
    static QStringList fullSettingsPush()
    {
        return {"setTrigger(false)", "setExposure(1200)", "setGain(3)",          "setContrast(4)",
                "setSharpness(5)",   "setGamma(6)",       "setAutoWDR(true)",    "setAutoExposure(false)",
                "stopGrab()",        "setFrameRate(7)",   "startGrab()",         "setMirror(true, false)"};
    }

    // A ROI rectangle at (x, y, w, h) of position d in the committed record.
    static void addRect(CammerWidget &view, int d, const QRect &r, int tool = ToolSpot)
    {
        auto *shape = new ClustomRect;
        shape->bounds = r;
        // roiShapes may hold fewer than d + 1 positions, so empty lists are appended up to
        // position d.
        while (view.params->roiShapes.size() <= d)
            view.params->roiShapes.append(RoiShapeList());
        view.params->roiShapes[d].append(shape);
        // k is the count before the increment, so the new ROI's tool and limits land at the same
        // index as its shape in roiShapes[d].
        const int k = view.params->roiCount[d]++;
        view.params->toolType[d][k] = tool;
        view.params->lowerLimit[d][k] = 10;
        view.params->upperLimit[d][k] = 20;
    }
};

TEST_F(CammerWidgetTest, ConstructionAsksTheCameraThenPushesEverySettingThenGrabs)
{
    TestCamera *camera = openCamera();
    auto view = makeView(camera);
    QStringList expected = {"iid()", "serial()", "frameSize()", "isColor()", "cameraType()", "setDisplayWindow"};
    QStringList calls = camera->callTexts();
    // The setDisplayWindow argument depends on the window, so that call is reduced to its name
    // before comparing.
    calls.replaceInStrings(QRegularExpression("^setDisplayWindow\\(.*\\)$"), "setDisplayWindow");
    expected << fullSettingsPush() << "startGrab()";
    // Only the leading calls are compared: the queries, the window, one full push, then the grab
    // that starts the live picture.
    EXPECT_EQ(calls.mid(0, expected.size()), expected);
    EXPECT_TRUE(view->station().cameraOpen);
    EXPECT_TRUE(view->station().grabbing);
    EXPECT_STREQ(view->station().serial, "SN-TEST-0001");
    // A grey 64 x 48 frame takes one byte a pixel: 64 × 48 = 3072 bytes.
    EXPECT_EQ(view->station().frameBytes, 64 * 48);
}

TEST_F(CammerWidgetTest, SerialIsCutTo63Characters)
{
    TestCamera *camera = openCamera(TestCamera::Options(), false, QByteArray(80, 'x'));
    auto view = makeView(camera);
    // An 80-character serial comes back as its first 63 characters and nothing more.
    EXPECT_EQ(QByteArray(view->station().serial), QByteArray(63, 'x'));
}

TEST_F(CammerWidgetTest, ThermalCameraGetsItsRecordAtConstruction)
{
    TestCamera::Options thermal;
    thermal.cameraType = CameraTypeThermal;
    TestCamera *camera = openCamera(thermal);
    auto view = makeView(camera);
    EXPECT_TRUE(view->thermal);
    // The thermal measuring setup is sent exactly once during construction, after the camera has
    // reported its thermal type.
    EXPECT_EQ(camera->callCount("setMeasureConfig"), 1);
}

TEST_F(CammerWidgetTest, TwoLossesAreNumberedAndAReconnectPushesEverySettingAgain)
{
    TestCamera *camera = openCamera();
    auto view = makeView(camera);
    camera->setConnectedDefault(false);
    // From here connected() reports false unless a reconnection succeeds. Each reconnection
    // attempt takes the next scripted answer, so the watchLink calls below use false, true, false,
    // true in turn.
    camera->scriptReconnect({false, true, false, true});

    view->station().watchLink();  // lost; one reconnection tried and failed
    EXPECT_FALSE(view->station().connected);
    // The log is cleared so the comparison below sees only what the reconnection sent.
    camera->clearCalls();
    view->station().watchLink();  // reconnects
    EXPECT_TRUE(view->station().connected);
    // A reconnection repeats the whole settings push, in the same order as at construction, and
    // grabbing runs again afterwards.
    EXPECT_EQ(camera->callTexts(kSettingCalls), fullSettingsPush());
    EXPECT_TRUE(view->station().grabbing);

    view->station().watchLink();  // lost again, reconnection fails
    // This watch takes the fourth answer, true, and reconnects. The loss counter was not reset by
    // the first reconnection, so this loss is recorded as the second.
    view->station().watchLink();
    EXPECT_EQ(host.records, (QStringList{QStringLiteral("1号相机第1次掉线, SN-TEST-0001"),
                                         QStringLiteral("1号相机SN-TEST-0001，重连成功"),
                                         QStringLiteral("1号相机第2次掉线, SN-TEST-0001"),
                                         QStringLiteral("1号相机SN-TEST-0001，重连成功")}));
}

TEST_F(CammerWidgetTest, WhatAStationSaysOnTheCyclesThreadReachesTheScreenOnTheInterfaceThread)
{
    TestCamera *camera = openCamera();
    auto view = makeView(camera);
    camera->setConnectedDefault(false);
    camera->scriptReconnect({false});
    ASSERT_TRUE(camera->pushFrame(uchar(0x70)));
    // The cycle runs on a plain std::thread, so anything the station does to the screen or the log
    // has to be handed to the interface thread rather than done here.
    std::thread cycle([&] {
        view->station().GrabFrame();
        view->station().watchLink();  // the frame came
        view->station().watchLink();  // none since: lost
    });
    cycle.join();
    EXPECT_TRUE(host.records.isEmpty()) << "nothing of the screen is touched from the cycle's thread";
    // Right after join, neither the record nor the frame has reached the view; both wait for the
    // interface thread's event loop.
    EXPECT_NE(view->displayFrame.at<uchar>(3, 3), 0x70);

    // qWaitFor spins the event loop until the handed-over record and frame have both arrived, or
    // fails once its default timeout ends.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !host.records.isEmpty() && view->displayFrame.at<uchar>(3, 3) == 0x70; }));
    EXPECT_EQ(host.records, QStringList{QStringLiteral("1号相机第1次掉线, SN-TEST-0001")});
    // recordThreads shows the record was written on this thread, the interface thread, and only
    // once.
    EXPECT_EQ(host.recordThreads, QList<QThread *>{QThread::currentThread()});
}

TEST_F(CammerWidgetTest, SettersAreSkippedOnAClosedCamera)
{
    TestCamera *camera = openCamera();
    auto view = makeView(camera);
    view->CloseCamera();
    // CloseCamera goes through the link, and settleLink lets it finish before cameraOpen is read.
    view->station().settleLink();
    EXPECT_FALSE(view->station().cameraOpen);
    camera->clearCalls();
    view->ApplyCameraSettings();
    view->SetExposure(false);
    view->SetMirror(false);
    view->SetTrigger(true);
    view->RestartGrab();
    view->StopGrab();
    view->station().watchLink();
    view->station().settleLink();
    EXPECT_FALSE(view->GrabFrame());
    // The call log must stay empty: each of these calls returns before reaching a camera that is
    // no longer open.
    EXPECT_TRUE(camera->callTexts().isEmpty()) << camera->callTexts().join(", ").toStdString();
    view->station().ReadCameraDefaults(*gpSystemParamEdit, [](const SystemParam &) {});
    view->station().settleLink();
    // Reading the camera's defaults is the one call that still reaches the camera while it is
    // closed.
    EXPECT_EQ(camera->callCount("loadDefaultsAndRead"), 1) << "defaults are read even from a closed camera";
}

TEST_F(CammerWidgetTest, EditCopySettingsAreUsedWhileEditing)
{
    TestCamera *camera = openCamera();
    auto view = makeView(camera);
    gpSystemParamEdit->exposeTime[0] = 4321;
    camera->clearCalls();
    view->SetExposure(true);
    view->SetExposure(false);
    view->station().settleLink();
    // SetExposure(true) reads gpSystemParamEdit, the copy being edited, and SetExposure(false)
    // reads gpSystemParam, which gives 4321 and then 1200.
    EXPECT_EQ(camera->callTexts({"setExposure"}), (QStringList{"setExposure(4321)", "setExposure(1200)"}));
}

TEST_F(CammerWidgetTest, WhiteBalanceOnlyOnColourCameras)
{
    TestCamera *grey = openCamera();
    auto greyView = makeView(grey);
    greyView->WhiteBalanceOnce();
    greyView->station().settleLink();
    EXPECT_EQ(grey->callCount("whiteBalanceOnce"), 0);
    // The second argument of openCamera makes this camera a colour one.
    TestCamera *colour = openCamera(TestCamera::Options(), true);
    auto colourView = makeView(colour);
    colourView->WhiteBalanceOnce();
    colourView->station().settleLink();
    EXPECT_EQ(colour->callCount("whiteBalanceOnce"), 1);
}

TEST_F(CammerWidgetTest, TemperatureQueryReturnsTheCamerasReply)
{
    TestCamera *camera = openCamera();
    auto view = makeView(camera);
    camera->scriptMeasure(1, 2, QJsonObject{{"value", 61.5}});
    EXPECT_EQ(view->QueryTemperature(1, 2).value("value").toDouble(), 61.5);
    EXPECT_TRUE(view->QueryTemperature(0, 0).isEmpty());
    // Only point (1, 2) has a scripted reply. Point (0, 0) gives an empty object from the widget
    // and no value at all from the station.
    EXPECT_FALSE(view->station().queryTemperature(0, 0).has_value());
}

TEST_F(CammerWidgetTest, ExternalTriggerTakesFramesButKeepsThePicture)
{
    TestCamera *camera = openCamera();
    auto view = makeView(camera);
    ASSERT_TRUE(camera->pushFrame(uchar(0x40)));
    ASSERT_TRUE(view->GrabFrame());
    EXPECT_EQ(view->displayFrame.at<uchar>(3, 3), 0x40);

    gpSystemParam->externalTrigger = 1;
    ASSERT_TRUE(camera->pushFrame(uchar(0x90)));
    // With externalTrigger set, GrabFrame still takes the frame into rawFrame and returns true,
    // but displayFrame keeps the previous picture 0x40.
    EXPECT_TRUE(view->GrabFrame());
    EXPECT_EQ(view->station().rawFrame.at<uchar>(3, 3), 0x90);
    EXPECT_EQ(view->displayFrame.at<uchar>(3, 3), 0x40);
}

TEST_F(CammerWidgetTest, TeachingPictureIsNotOverwrittenByLiveFrames)
{
    TestCamera *camera = openCamera();
    auto view = makeView(camera);
    host.state.imageSource = SourceTemplate;
    ASSERT_TRUE(camera->pushFrame(uchar(0x90)));
    EXPECT_TRUE(view->GrabFrame());
    // While the template is the image source, the live frame is taken but not shown, so the
    // display pixel stays 0.
    EXPECT_EQ(view->displayFrame.at<uchar>(3, 3), 0);
    host.state.imageSource = SourceLive;
    EXPECT_FALSE(view->GrabFrame()) << "no new frame";
    // On switching back to live, the frame already taken (0x90) is shown even though this
    // GrabFrame found nothing new and returned false.
    EXPECT_EQ(view->displayFrame.at<uchar>(3, 3), 0x90) << "the live picture returns at once";
}

TEST_F(CammerWidgetTest, PressInTheGridAsksToShowThisCameraAlone)
{
    TestCamera *camera = openCamera();
    auto view = makeView(camera, 0);
    host.state.cameraCount = 2;
    // With shownCamera equal to cameraCount the cameras are shown together, so a click asks for
    // this station alone by emitting its index 0.
    host.state.shownCamera = 2;
    QSignalSpy clicks(view.get(), &CammerWidget::click);
    QTest::mouseClick(view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 6));
    ASSERT_EQ(clicks.count(), 1);
    EXPECT_EQ(clicks.at(0).at(0).toInt(), 0);

    // shownCamera 0 is this camera alone, so a press starts a pan at the press point instead of
    // emitting click.
    host.state.shownCamera = 0;
    QTest::mousePress(view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(7, 8));
    EXPECT_EQ(clicks.count(), 1) << "shown alone: no click";
    EXPECT_EQ(host.lastMouse, QPoint(7, 8)) << "the start of a pan";
}

TEST_F(CammerWidgetTest, RecordSourceWithoutAPicturePaintsAnEmptyView)
{
    TestCamera *camera = openCamera();
    auto view = makeView(camera);
    view->resize(64, 48);
    ASSERT_TRUE(camera->pushFrame(uchar(0xC0)));
    view->GrabFrame();
    host.state.imageSource = SourceNgRecords;
    const QImage shot = view->grab().toImage();
    // An NG-record source with no record loaded paints black rather than the last live frame.
    EXPECT_EQ(shot.pixelColor(10, 10), QColor(Qt::black));
    host.state.imageSource = SourceNone;
    // Back on SourceNone, the grabbed grey frame 0xC0 shows again across the view.
    EXPECT_EQ(view->grab().toImage().pixelColor(10, 10), QColor(0xC0, 0xC0, 0xC0));
}

TEST_F(CammerWidgetTest, RoiLabelsWithNearlyTheSameAnchorNeverOverlapAndTheHoldNamesTheNgRoi)
{
    TestCamera::Options options;
    options.width = 640;
    options.height = 480;
    auto view = makeView(openCamera(options));
    view->resize(640, 480);
    addRect(*view, 0, QRect(100, 100, 80, 80));
    // The second anchor is only 2 and 1 pixels from the first, so the labels would cover each
    // other unless one is moved.
    addRect(*view, 0, QRect(102, 101, 60, 60));
    view->roiValue[0][0] = 12;
    view->roiValue[0][1] = 300;
    view->roiOk[0][0] = true;
    view->roiOk[0][1] = false;
    view->station().resultOk = false;
    view->station().publishResults();
    host.state.cameraCount = 1;
    host.state.shownCamera = 0;
    host.state.currentDetect = 0;

    struct Case {
        const char *name;
        int screenMode;
        int source;
        const char *ngText;
    };
    // Both modes must give two labels; only the NG ROI's text differs, being the short live form
    // in one and the NG hold's longer form in the other, with its number, tool name, value 300 and
    // range 10..20.
    const Case cases[] = {
        {"live result", CameraViewState::ShowResult, SourceNone, "2: 10--20 / 300 "},
        {"NG hold", CameraViewState::NgHold, SourceLive, "NG 2 斑点检测：值 300（10..20）"},
    };
    for (const Case &c : cases) {
        host.state.screenMode = c.screenMode;
        host.state.imageSource = c.source;
        const QVector<OverlayLabel> labels = view->overlayLabels();
        ASSERT_EQ(labels.size(), 2) << c.name;
        EXPECT_FALSE(labels[0].rect.intersects(labels[1].rect)) << c.name;
        // Live label text is the 1-based ROI number, the limits and the ROI's value, so ROI 0 with
        // 10..20 and value 12 reads "1: 10--20 / 12 ".
        EXPECT_EQ(labels[0].text, QStringLiteral("1: 10--20 / 12 ")) << c.name;
        EXPECT_FALSE(labels[0].ng) << c.name;
        EXPECT_EQ(labels[1].text, QString::fromUtf8(c.ngText)) << c.name;
        EXPECT_TRUE(labels[1].ng) << c.name;
        // The moved NG label must still lie wholly inside the widget.
        EXPECT_TRUE(view->rect().contains(labels[1].rect)) << c.name;
    }
    // The image source is set back so later painting uses the default source.
    host.state.imageSource = SourceNone;
}

TEST_F(CammerWidgetTest, ResultImageIsPaintedIntoItsSlotAndNamesTheFirstNgRoi)
{
    TestCamera::Options wide;
    wide.width = 700;
    wide.height = 200;
    TestCamera *camera = openCamera(wide);
    auto view = makeView(camera, 1);
    view->detectFrame.setTo(0x20);
    addRect(*view, 0, QRect(20, 100, 40, 40));
    addRect(*view, 0, QRect(100, 100, 40, 40));
    addRect(*view, 0, QRect(200, 100, 40, 40));
    view->roiOk[0][0] = true;
    view->roiOk[0][1] = false;
    view->roiOk[0][2] = false;
    view->ngBoxes[0][1][0] = {1, 0, 0, 0};
    view->ngBoxes[0][1][1] = {105, 105, 120, 120};

    // ngSlot refers to the stored NG entry of position 0, so it shows what the calls below write.
    ResultImageStage::Entry &ngSlot = *view->station().resultImages.find(0, false);
    // A second argument of 1 makes the OK image, and neither entry then names an NG ROI, even
    // though two ROIs are NG.
    view->SaveFailImage(0, 1);  // an OK image of NG ROIs names none
    EXPECT_EQ(ngSlot.firstNgRoi, 0);
    EXPECT_EQ(view->station().resultImages.find(0, true)->firstNgRoi, 0);
    view->SaveFailImage(0, 0);
    // firstNgRoi counts from 1 and 0 means none: ROI index 1 is the first NG, so the entry reads
    // 2.
    EXPECT_EQ(ngSlot.firstNgRoi, 2);
    ngSlot.firstNgRoi = 3;
    view->SaveFailImage(0, 0);
    EXPECT_EQ(ngSlot.firstNgRoi, 3) << "a recorded first NG ROI stays";

    ASSERT_EQ(ngSlot.picture.width(), 700);
    // The picture covers the whole 700 x 200 frame at 4 bytes a pixel: 700 × 200 × 4 = 560000
    // bytes.
    ASSERT_EQ(ngSlot.picture.sizeInBytes(), 700 * 200 * 4);
    const QImage &image = ngSlot.picture;
    // (300, 20) lies outside all three ROIs, so it shows the 0x20 grey of the detection frame.
    EXPECT_EQ(image.pixelColor(300, 20), QColor(0x20, 0x20, 0x20)) << "the detection frame";
    // x = 105 is the left edge of the NG box that spans 105..120, so it is drawn in red.
    EXPECT_EQ(image.pixelColor(105, 112), QColor(Qt::red)) << "the NG box";
    // x = 20 is the left edge of ROI 0 at (20, 100, 40, 40), which is OK and outlined in green.
    EXPECT_EQ(image.pixelColor(20, 120), QColor(Qt::green)) << "an OK ROI's outline";
    bool redMark = false;  // "NG" at the top left
    // Any red pixel in this top-left area counts as the drawn NG mark; the exact glyph shape is
    // not checked.
    for (int x = 5; x < 60 && !redMark; ++x)
        for (int y = 40; y < 85 && !redMark; ++y)
            redMark = image.pixelColor(x, y) == QColor(Qt::red);
    EXPECT_TRUE(redMark);
    // Position 1's NG entry was never saved, so its picture is still null.
    EXPECT_TRUE(view->station().resultImages.find(1, false)->picture.isNull()) << "untouched slots hold nothing";
}

TEST_F(CammerWidgetTest, ReleaseLineIsAddedAndTheStateMoves)
{
    TestCamera::Options wide;
    wide.width = 800;
    wide.height = 200;
    TestCamera *camera = openCamera(wide);
    auto view = makeView(camera);
    view->detectFrame.setTo(0);
    view->SaveFailImage(1, 0);
    const QImage &slot = view->station().resultImages.find(1, false)->picture;
    // slot is a reference to the stored picture and follows later drawing, while before is a deep
    // copy kept for comparison.
    const QImage before = slot.copy();

    host.failStates[0][1] = 0;
    view->UpdateFailImage(1, 0);
    // State 0 draws nothing and stays 0.
    EXPECT_EQ(slot, before) << "state 0 writes nothing";
    EXPECT_EQ(host.failStates[0][1], 0);

    host.failStates[0][1] = 8;
    view->UpdateFailImage(1, 0);
    // State 8 draws the release line into the picture and becomes 10.
    EXPECT_EQ(host.failStates[0][1], 10);
    EXPECT_NE(slot, before);

    host.failStates[0][1] = 7;
    view->UpdateFailImage(1, 0);
    // State 7 becomes 8.
    EXPECT_EQ(host.failStates[0][1], 8);
}

TEST_F(CammerWidgetTest, AlarmBlinksOnlyWhileTheCameraIsNg)
{
    TestCamera *camera = openCamera();
    auto view = makeView(camera);
    view->station().resultOk = false;
    view->station().publishResults();
    view->alarmTimer->start(1000);
    view->TimerShowAlarm();
    // While the camera is NG, each tick flips alarmBlink: 1, then 0, then 1 on the third tick.
    EXPECT_EQ(view->alarmBlink, 1);
    view->TimerShowAlarm();
    EXPECT_EQ(view->alarmBlink, 0);
    view->TimerShowAlarm();
    view->station().resultOk = true;
    view->station().publishResults();
    view->TimerShowAlarm();
    // Once the result is OK, the next tick leaves alarmBlink at 0 and stops alarmTimer.
    EXPECT_EQ(view->alarmBlink, 0);
    EXPECT_FALSE(view->alarmTimer->isActive());
}

TEST_F(CammerWidgetTest, RetrainImageBecomesSampleZeroAndItsFile)
{
    TestCamera *camera = openCamera();
    auto view = makeView(camera);
    ASSERT_TRUE(camera->pushFrame(uchar(0x55)));
    view->GrabFrame();
    view->SaveReTrainImage(1);
    // SaveReTrainImage(1) puts the grabbed frame in as sample 0 of position 1, in memory and in
    // that sample's template file.
    EXPECT_EQ(view->station().templateSamples[1].samples[0].unpack().at<uchar>(0, 0), 0x55);
    const cv::Mat file = readFrameFile(templatePath(0, 1, 0), view->frameFormat());
    ASSERT_FALSE(file.empty());
    // (47, 63) is the last row and column of the 64 x 48 frame, so the file holds the whole frame.
    EXPECT_EQ(file.at<uchar>(47, 63), 0x55);
}

TEST_F(CammerWidgetTest, IgnoreMaskExistsOnlyOnceTaughtAndIsStoredAtItsWidth)
{
    TestCamera::Options odd;
    // 642 is not a multiple of 4, so the file has to keep exactly 642 columns a row for the single
    // set pixel to come back in place.
    odd.width = 642;
    odd.height = 10;
    TestCamera *camera = openCamera(odd);
    auto view = makeView(camera);
    EXPECT_TRUE(view->station().ignoreMask[0].empty()) << "no file, no buffer";
    view->SaveIgnoreMask(0);
    // Saving before any mask exists still writes a file, and that file is all zero.
    EXPECT_EQ(cv::countNonZero(readMaskFile(ignoreMaskPath(0, 0), view->frameFormat())), 0);

    cv::Mat &mask = view->IgnoreMaskForEdit(0);
    // IgnoreMaskForEdit makes a buffer at the frame's width when none is loaded.
    ASSERT_EQ(mask.cols, 642);
    mask.at<uchar>(9, 641) = 255;
    view->SaveIgnoreMask(0);
    view->LoadIgnoreMasks();
    ASSERT_FALSE(view->station().ignoreMask[0].empty());
    EXPECT_EQ(view->station().ignoreMask[0].at<uchar>(9, 641), 255);
    // After the save and reload, the one set pixel is back at (9, 641) and appears nowhere else.
    EXPECT_EQ(cv::countNonZero(view->station().ignoreMask[0]), 1);
}

TEST_F(CammerWidgetTest, RecentNgFramesAreAllocatedOnlyWhenStored)
{
    TestCamera *camera = openCamera();
    auto view = makeView(camera);
    // Before any store, recent NG frames take no memory.
    EXPECT_TRUE(view->station().recentNg.frames[0][0].empty());
    view->detectFrame.setTo(9);
    for (int i = 0; i < 4; ++i)
        view->StoreRecentNg(0);
    EXPECT_EQ(view->station().recentNg.counter[0], 4);
    // After four stores the counter reads 4, and frame slot 2 holds the 9-valued detection frame.
    EXPECT_EQ(view->station().recentNg.frames[0][2].unpack().at<uchar>(0, 0), 9);
    // Position 1 was never stored to, so its frames stay empty.
    EXPECT_TRUE(view->station().recentNg.frames[1][0].empty());
}

TEST_F(CammerWidgetTest, CopyParaMakesIndependentCopiesOnTwoStationMachines)
{
    gpSystemParam->machineType = MachineTwoColour;
    TestCamera *camera = openCamera();
    auto view = makeView(camera);
    addRect(*view, 0, QRect(1, 2, 10, 10));
    addRect(*view, 1, QRect(5, 5, 20, 8), ToolSimilarity);
    view->station().roiMasks[0][0] = cv::Mat(10, 10, CV_8UC1, cv::Scalar(255));
    // On a two-colour machine CopyPara copies positions 0 and 1 into 2 and 3: the counts, tools
    // and shapes, and the ROI masks.
    view->CopyPara();
    ASSERT_EQ(view->params->roiCount[2], 1);
    ASSERT_EQ(view->params->roiCount[3], 1);
    EXPECT_EQ(view->params->toolType[3][0], ToolSimilarity);
    // The copy is a new shape object that is equal in value to the original, not a second pointer
    // to it.
    EXPECT_NE(view->params->roiShapes[2][0], view->params->roiShapes[0][0]);
    EXPECT_TRUE(view->params->roiShapes[2][0]->equals(view->params->roiShapes[0][0]));
    EXPECT_EQ(cv::countNonZero(view->station().roiMasks[2][0]), 100);
    view->station().roiMasks[0][0].setTo(0);
    // Clearing the source mask leaves all 100 set pixels of the copy, so the masks are deep
    // copies.
    EXPECT_EQ(cv::countNonZero(view->station().roiMasks[2][0]), 100) << "masks are copies";
}

}  // namespace
