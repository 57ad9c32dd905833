// A camera that cannot be inspected (lost, silent, back at another frame
// size, every ROI in error) is NG with its result row at once, nothing waits
// for it to come back, and each camera panel shows one verdict.
#include "cyclefixture.h"

#include "camerareportform.h"
#include "camerawgtbox.h"
#include "camerawgtdatawidget.h"
#include "camerawgttitle.h"
#include "drawroiwidget.h"
#include "modbusregistermap.h"
#include "warnbox.h"

#include <QLabel>
#include <QStackedWidget>

#include <functional>

namespace {

constexpr int kProduct = 0;
constexpr int kCavity = 1;
constexpr int kCameraUnavailableRow = 39;  // "警告：相机丢失，请检查连线！"
// A delay the test never lets run out: the position stays owed.
constexpr int kLongDelayTenths = 6000;

// The camera stops delivering and says its link is lost; the view's
// one-second watch notices within two ticks.
void loseCamera(CammerWidget &view, TestCamera &camera)
{
    camera.setConnectedDefault(false);
    for (int tick = 0; tick < 2 && view.station().connected; ++tick)
        view.TimerFPS();
    ASSERT_FALSE(view.station().connected);
}

// The camera is found again, opened at the size its sensor has now.
void bringCameraBack(CammerWidget &view, TestCamera &camera)
{
    camera.setConnectedDefault(true);
    camera.scriptReconnect({true});
    view.TimerFPS();
    ASSERT_TRUE(view.station().connected);
}

class CameraLossTest : public CycleTest
{
protected:
    void SetUp() override
    {
        CycleTest::SetUp();
        TemperatureChartData::GetInstance()->clearTodayRoiResults();
    }

    void loseCamera(int c) { ::loseCamera(*view(c), *camera(c)); }
    void bringCameraBack(int c) { ::bringCameraBack(*view(c), *camera(c)); }

    // The result entries of camera c at position d that the statistics
    // screen counts today: 1 OK, 0 NG.
    static QList<int> todayResults(int c, int d)
    {
        QList<int> results;
        const RoiResultMap all = TemperatureChartData::GetInstance()->todayRoiResults();
        for (auto it = all.cbegin(); it != all.cend(); ++it) {
            if (it.key().camera == c && it.key().detect == d)
                results << it.value().ok;
        }
        return results;
    }

    CameraWgt_DataWidget *panel(int c) const { return main->pCameraBox->dataWidget(c); }
    // The status refresh of the application, every 100 ms.
    void refresh(int c) const { panel(c)->currentTitle()->updateInfo(); }
    QString badge(int c) const
    {
        return qobject_cast<CameraWgt_DataWidget_Title_Normal *>(panel(c)->titleStack->widget(0))->result->text();
    }
    QList<bool> tableOk(int c) const
    {
        QList<bool> ok;
        for (const CameraReportRow &row : panel(c)->report->model()->rows())
            ok << row.ok;
        return ok;
    }
};

struct OwedCase {
    const char *name;
    bool productDetect;
    int heldKind;  // -1: nothing owed, no hold
};

class CameraLostWhileOwed : public CameraLossTest, public ::testing::WithParamInterface<OwedCase>
{
};

// Two cameras; camera 2 is lost while the cycle still owes its positions.
TEST_P(CameraLostWhileOwed, TheOwedPositionIsNgAtOnceWithTheLostCamerasRowAndNoneForTheOther)
{
    const OwedCase &c = GetParam();
    useCameras(2);
    gpSystemParam->productDetect = c.productDetect ? 1 : 0;
    gpSystemParam->trigInDelay[kProduct] = kLongDelayTenths;
    gpSystemParam->trigInDelay[kCavity] = kLongDelayTenths;
    teachPart(0, {kProduct, kCavity});
    teachPart(1, {kProduct, kCavity});
    ASSERT_NE(start(), nullptr);
    if (c.heldKind >= 0) {
        ASSERT_TRUE(press(1));
        ASSERT_TRUE(main->pTimerDelay[c.heldKind]->isActive()) << "the position is owed";
    }

    loseCamera(1);
    pass();

    EXPECT_TRUE(output(1)) << "mould close blocked";
    ASSERT_NE(gpNoticeBox, nullptr);
    EXPECT_TRUE(gpNoticeBox->isVisible());
    EXPECT_EQ(gpNoticeBox->text(), textRow(kCameraUnavailableRow));
    if (c.heldKind < 0) {
        EXPECT_NE(main->screenMode, int(ScreenNgHold));
        EXPECT_TRUE(todayResults(1, kCavity).isEmpty()) << "nothing was owed";
        return;
    }
    EXPECT_EQ(main->screenMode, int(ScreenNgHold)) << "not when the delay runs out, nor when the camera returns";
    EXPECT_FALSE(main->pTimerDelay[c.heldKind]->isActive());
    EXPECT_EQ(reg(ModbusRegisterMap::kNgHoldRegister), c.heldKind + 1);
    EXPECT_TRUE(output(3)) << "the alarm";
    if (c.heldKind == kProduct) {
        EXPECT_TRUE(output(2)) << "ejection blocked";
    }
    EXPECT_EQ(todayResults(1, c.heldKind), QList<int>({0})) << "the lost camera's NG row";
    EXPECT_TRUE(todayResults(0, c.heldKind).isEmpty()) << "the other camera was not asked before its time";
    EXPECT_TRUE(QTest::qWaitFor([&] { return recorded(QStringLiteral("2号相机 报警")); }, kWaitMs));
    if (c.heldKind == kCavity) {
        EXPECT_EQ(Counters.cameraNg[1], 1);
        EXPECT_EQ(Counters.cameraNg[0], 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Cycle, CameraLostWhileOwed,
                         ::testing::Values(OwedCase{"cavityDuringItsDelay", false, kCavity},
                                           OwedCase{"productBeforeTheCavity", true, kProduct},
                                           OwedCase{"nothingOwed", false, -1}),
                         [](const ::testing::TestParamInfo<OwedCase> &info) { return std::string(info.param.name); });

// In a hold, the door's re-check of a lost camera answers NG at once; the
// door opened meanwhile is not kept to release the hold when the camera
// returns: the operator opens it again, on pictures the camera has taken.
TEST_F(CameraLossTest, TheDoorsRecheckOfALostCameraAnswersAtOnceAndIsNotKeptForItsReturn)
{
    ASSERT_NE(startHeldOnCavity(), nullptr);
    TemperatureChartData::GetInstance()->clearTodayRoiResults();  // the hold's own row
    loseCamera(0);
    pass();
    ASSERT_EQ(main->screenMode, int(ScreenNgHold));

    ASSERT_TRUE(press(2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !todayResults(0, kCavity).isEmpty(); }, kWaitMs))
        << "the re-check ran while the camera is gone";
    EXPECT_EQ(todayResults(0, kCavity), QList<int>({0}));
    EXPECT_EQ(main->screenMode, int(ScreenNgHold));
    EXPECT_TRUE(output(1));

    bringCameraBack(0);
    showEmptyMould(0);
    pass();
    pass();
    EXPECT_EQ(main->screenMode, int(ScreenNgHold)) << "no release left over from the loss";
    EXPECT_FALSE(gpNoticeBox->isVisible()) << "the camera is back";

    ASSERT_TRUE(release(2));
    showEmptyMould(0);
    ASSERT_TRUE(press(2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return main->screenMode != ScreenNgHold; }, kWaitMs));
    EXPECT_FALSE(output(1));
}

// With the door triggering the cavity detection, the door opened while the
// camera is gone is that detection, NG at once, not one kept for later.
TEST_F(CameraLossTest, TheDoorsDetectionOfALostCameraIsNgAtOnce)
{
    gpSystemParam->doorTriggersDetect = 1;
    teachPart(0, {kCavity});
    ASSERT_NE(start(), nullptr);
    loseCamera(0);
    pass();
    ASSERT_NE(main->screenMode, int(ScreenNgHold));

    ASSERT_TRUE(press(2));
    EXPECT_EQ(main->screenMode, int(ScreenNgHold));
    EXPECT_EQ(todayResults(0, kCavity), QList<int>({0}));
    EXPECT_TRUE(output(1));
}

struct UninspectedCase {
    const char *name;
    std::function<void(MoJuWizard &, TestCamera &)> fault;
};

class JudgedWithoutInspection : public CameraLossTest, public ::testing::WithParamInterface<UninspectedCase>
{
};

TEST_P(JudgedWithoutInspection, WritesItsNgRowSoTheStatisticsCountTheCycleNgLikeTheCounters)
{
    teachPart(0, {kCavity});
    ASSERT_NE(start(), nullptr);
    showEmptyMould(0);
    pass();
    GetParam().fault(*main, *camera(0));

    main->delayLeft[kCavity] = 0;
    main->TimerUp(kCavity);  // the delay tick that ends the cavity delay

    EXPECT_EQ(main->screenMode, int(ScreenNgHold));
    EXPECT_EQ(Counters.cameraNg[0], 1);
    EXPECT_EQ(todayResults(0, kCavity), QList<int>({0}));
    EXPECT_FALSE(view(0)->roiOk[kCavity][0]) << "its ROI is NG on screen too";
}

INSTANTIATE_TEST_SUITE_P(
    Faults, JudgedWithoutInspection,
    ::testing::Values(
        UninspectedCase{"lost", [](MoJuWizard &main, TestCamera &camera) { loseCamera(*main.cameras[0], camera); }},
        UninspectedCase{"staleFrame", [](MoJuWizard &main, TestCamera &) { main.staleFrameMs = -1; }},
        UninspectedCase{"everyRoiInError",
                        [](MoJuWizard &main, TestCamera &) { main.cameras[0]->station().roiMasks[kCavity][0] = cv::Mat(); }},
        UninspectedCase{"backAtAnotherFrameSize",
                        [](MoJuWizard &main, TestCamera &camera) {
                            CammerWidget &view = *main.cameras[0];
                            loseCamera(view, camera);
                            camera.setSensorSize(view.frameWidth / 2, view.frameHeight / 2);
                            bringCameraBack(view, camera);
                        }}),
    [](const ::testing::TestParamInfo<UninspectedCase> &info) { return std::string(info.param.name); });

struct ReleaseCase {
    const char *name;
    bool temperature;
};

class ReleasedHold : public CameraLossTest, public ::testing::WithParamInterface<ReleaseCase>
{
};

// After a hold ends, the badge, the labels and the table show the verdict
// that ended it, not the NG that began it.
TEST_P(ReleasedHold, LeavesNoNgRowBesideAGreenBadge)
{
    gpSystemParam->pswSkipMould = 0;
    gpSystemParam->doorClearsAlarm = 0;
    if (GetParam().temperature) {
        teachTemperature(0, kCavity);
        ASSERT_NE(start(), nullptr);
        camera(0)->scriptMeasure(kCavity, 0, {{QStringLiteral("value"), kTemperatureHigh + 36}});
        showEmptyMould(0);
        ASSERT_TRUE(press(1));
        ASSERT_EQ(main->screenMode, int(ScreenNgHold));
    } else {
        ASSERT_NE(startHeldOnCavity(), nullptr);
    }
    EXPECT_EQ(tableOk(0), QList<bool>({false})) << "the hold's NG";

    if (GetParam().temperature) {
        main->pDrawROIWidget->SlotNoCheckCur();  // "不检测此模"
    } else {
        showEmptyMould(0);
        ASSERT_TRUE(press(2));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return main->screenMode != ScreenNgHold; }, kWaitMs));
    refresh(0);

    EXPECT_EQ(badge(0), "OK");
    EXPECT_TRUE(view(0)->station().resultOk);
    EXPECT_TRUE(view(0)->roiOk[kCavity][0]) << "the label is green";
    EXPECT_EQ(tableOk(0), QList<bool>({true}));
    EXPECT_EQ(panel(0)->report->model()->rows().value(0).value, view(0)->roiValue[kCavity][0]);
}

INSTANTIATE_TEST_SUITE_P(Screen, ReleasedHold,
                         ::testing::Values(ReleaseCase{"byTheDoorsRecheck", false},
                                           ReleaseCase{"bySkippingTheMouldOnATemperatureAlarm", true}),
                         [](const ::testing::TestParamInfo<ReleaseCase> &info) { return std::string(info.param.name); });

}  // namespace
