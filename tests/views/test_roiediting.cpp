// Drawing and editing ROIs on a camera view and the parameter panel's rules.
#include "viewfixture.h"

#include "views/cammerwidget.h"
#include "detection/roi/clustomrect.h"
#include "detection/tools/detecttool.h"
#include "widgets/dialogs/dialogarea.h"
#include "views/roiteach.h"
#include "stations/templatefiles.h"
#include "base/texttable.h"

#include <QCoreApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

class RoiEditingTest : public ViewTest
{
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        SystemParam &p = *gpSystemParam;
        // Only the tools a test switches on are offered.
        p.defectAlgo = p.spotAlgo = p.ignoreAreaAlgo = p.manualLocateArea = 0;
        p.blackSpotArea = p.whiteSpotArea = p.whiteSpotCount = p.similarity = 0;
        p.tempAlarm = p.angleCorrection = 0;
        p.showAlgoDetail = 1;
        p.productNgPulse = 0;
        host.state.cameraCount = 1;
        host.state.shownCamera = 0;
        host.state.teachDetect = 0;
        host.state.imageSource = SourceTemplate;
    }

    CammerWidget &makeView(bool thermal = false)
    {
        TestCamera::Options options;
        options.width = kWidth;
        options.height = kHeight;
        view = std::make_unique<CammerWidget>(nullptr, makeStation(0, openCamera(options)));
        view->resize(kWidth, kHeight);  // one widget pixel per frame pixel
        view->station().thermal = thermal;
        // ResetRoiMasks sets up the edit masks as the start of teaching does, so that drawn ROIs
        // get masks.
        view->ResetRoiMasks();
        return *view;
    }

    // Mouse events straight to the view, as the finger gives them.
    void mouse(QEvent::Type type, QPoint at)
    {
        // A release reports no button held, while a press or a move reports the left button down,
        // matching what real mouse events carry.
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, view->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(view.get(), &event);
    }
    void press(QPoint at) { mouse(QEvent::MouseButtonPress, at); }
    void moveTo(QPoint at) { mouse(QEvent::MouseMove, at); }
    void release(QPoint at) { mouse(QEvent::MouseButtonRelease, at); }

    void drag(QPoint from, QPoint to)
    {
        press(from);
        moveTo(to);
        release(to);
    }

    void drawRect(QPoint from, QPoint to)
    {
        host.state.drawMode = DrawRect;
        drag(from, to);
    }

    // count and edit read editParams, the record that drawing changes, while params stays the
    // committed record.
    int count(int d = 0) const { return view->editParams->roiCount[d]; }
    const CammerSingleton &edit() const { return *view->editParams; }

    std::unique_ptr<CammerWidget> view;
};

// The selected ROI's label stays beside its ROI wherever the ROI is, and
// follows it when it is dragged, instead of going to the top of the view.
TEST_F(RoiEditingTest, TheSelectedRoisLabelStaysBesideItsRoi)
{
    gpSystemParam->spotAlgo = 1;
    makeView();
    drawRect({420, 300}, {520, 400});
    ASSERT_EQ(view->selectedRoi, 0);
    const auto besideItsRoi = [&](const QRect &roi) {
        const QVector<OverlayLabel> labels = view->overlayLabels();
        if (labels.size() != 1)
            return false;
        // near widens the ROI by two label heights above it and by two label widths to its right,
        // and the label must lie inside it.
        const QRect near = roi.adjusted(0, -2 * labels[0].rect.height(), 2 * labels[0].rect.width(), 0);
        return near.contains(labels[0].rect);
    };
    EXPECT_TRUE(besideItsRoi(QRect(QPoint(420, 300), QPoint(520, 400))));
    // The press lands inside the selected ROI, so the drag moves it by (-100, -100): its top left
    // goes from (420, 300) to (320, 200).
    drag({470, 350}, {370, 250});
    ASSERT_EQ(view->selectedRoi, 0);
    ASSERT_EQ(edit().roiShapes[0][0]->bounds.topLeft(), QPoint(320, 200));
    EXPECT_TRUE(besideItsRoi(QRect(QPoint(320, 200), QPoint(420, 300))));
}

TEST_F(RoiEditingTest, ARectangleDraggedTenPixelsIsDroppedElevenIsStoredWithTheToolDefaults)
{
    gpSystemParam->spotAlgo = 1;
    makeView();
    drawRect({100, 100}, {110, 150});
    // The x distance of 10 is too small even though y spans 50, so no ROI is stored, yet draw mode
    // still ends.
    EXPECT_EQ(count(), 0);
    EXPECT_EQ(host.state.drawMode, DrawNone);

    // 11 pixels on both axes is kept, and the new ROI gets the spot tool's defaults and becomes
    // selected.
    drawRect({100, 100}, {111, 111});
    ASSERT_EQ(count(), 1);
    EXPECT_EQ(edit().toolType[0][0], ToolSpot);
    EXPECT_EQ(edit().toolParam[0][0], 12800);
    EXPECT_EQ(edit().lowerLimit[0][0], 80);
    EXPECT_EQ(edit().upperLimit[0][0], 500);
    EXPECT_EQ(edit().roiShapes[0][0]->bounds, QRect(QPoint(100, 100), QPoint(111, 111)));
    EXPECT_EQ(view->selectedRoi, 0);
    EXPECT_FALSE(view->station().editRoiMasks[0][0].empty());
    EXPECT_EQ(view->params->roiCount[0], 0) << "only the edit record changes";
}

TEST_F(RoiEditingTest, ASmallFrameShownLargeTakesSmallRoisAndATooSmallOneIsRefusedAloud)
{
    gpSystemParam->tempAlarm = 1;
    // A thermal camera's 32 x 24 frame over a 1600 x 1200 view: 50 screen
    // pixels a frame pixel.
    TestCamera::Options options;
    options.width = 32;
    options.height = 24;
    view = std::make_unique<CammerWidget>(nullptr, makeStation(0, openCamera(options)));
    view->resize(1600, 1200);
    view->station().thermal = true;
    view->ResetRoiMasks();
    struct Case {
        const char *name;
        QPoint from, to;  // screen pixels
        bool made;
    };
    const Case cases[] = {
        {"8 x 6 frame pixels (400 x 300 on screen)", {400, 300}, {800, 600}, true},
        {"2 x 2 frame pixels", {100, 100}, {200, 200}, true},
        {"1 frame pixel wide", {100, 700}, {149, 1000}, false},
    };
    for (const Case &c : cases) {
        // Deselecting first makes the next press start a new shape instead of grabbing the ROI
        // just drawn.
        view->DeselectRoi();
        prompts.clear();
        const int before = count();
        drawRect(c.from, c.to);
        EXPECT_EQ(count(), before + (c.made ? 1 : 0)) << c.name;
        // A refused shape shows one warning with the too-small text, and an accepted one shows
        // none.
        EXPECT_EQ(prompts, c.made ? QStringList() : QStringList{QStringLiteral("Warnbox: ") + shapeTooSmallText()})
            << c.name;
    }
    // At 50 screen pixels a frame pixel, the first case's (400, 300)–(800, 600) becomes (8,
    // 6)–(16, 12) in frame pixels.
    EXPECT_EQ(edit().roiShapes[0][0]->bounds, QRect(QPoint(8, 6), QPoint(16, 12)));
    EXPECT_EQ(edit().toolType[0][0], ToolTemperature);
}

TEST_F(RoiEditingTest, ShapesDraggedTowardsTheUpperLeftAreKeptTheRightWayRound)
{
    makeView();
    drawRect({200, 200}, {150, 140});
    ASSERT_EQ(count(), 1);
    // A rectangle dragged up and to the left is stored with its top left at (150, 140) and its
    // bottom right at (200, 200).
    EXPECT_EQ(edit().roiShapes[0][0]->bounds, QRect(QPoint(150, 140), QPoint(200, 200)));
    view->DeselectRoi();
    host.state.drawMode = DrawCircle;
    drag({300, 300}, {240, 240});
    ASSERT_EQ(count(), 2);
    EXPECT_EQ(edit().shapeType[0][1], RoiShapeCircle);
    EXPECT_EQ(edit().roiShapes[0][1]->bounds.topLeft(), QPoint(240, 240));
    // For the circle only the top left corner and a width above 50 are fixed here.
    EXPECT_GT(edit().roiShapes[0][1]->bounds.width(), 50);
}

TEST_F(RoiEditingTest, TheSecondRoiCopiesTheFirstOnesParametersWhateverItsTool)
{
    gpSystemParam->defectAlgo = 1;
    makeView();
    drawRect({10, 10}, {60, 60});
    view->editParams->toolParam[0][0] = 7;
    view->editParams->lowerLimit[0][0] = 31;
    view->editParams->upperLimit[0][0] = 444;
    view->DeselectRoi();
    drawRect({200, 200}, {260, 260});
    ASSERT_EQ(count(), 2);
    // The hand-set values of ROI 0 (7, 31, 444) carry over to ROI 1, not the tool defaults.
    EXPECT_EQ(edit().toolParam[0][1], 7);
    EXPECT_EQ(edit().lowerLimit[0][1], 31);
    EXPECT_EQ(edit().upperLimit[0][1], 444);
}

TEST_F(RoiEditingTest, TheFiftyFirstRoiIsRefusedWithTheLimitMessage)
{
    makeView();
    for (int k = 0; k < kMaxRois; ++k) {
        view->DeselectRoi();
        // Each 15 x 25 rectangle starts 12 pixels right of the previous one and so inside it,
        // which is why each draw deselects first.
        drawRect({5 + k * 12, 5}, {20 + k * 12, 30});
    }
    ASSERT_EQ(count(), kMaxRois);
    prompts.clear();
    view->DeselectRoi();
    drawRect({100, 300}, {200, 400});
    EXPECT_EQ(count(), kMaxRois);
    // The refusal shows row 36 of the text table as a warning, and the count stays at kMaxRois.
    EXPECT_EQ(prompts, QStringList{QStringLiteral("Warnbox: ") + textRow(36)});
}

TEST_F(RoiEditingTest, DeletingRoiZeroShiftsTheOutputsAndClearsTheIgnoreMaskOnlyWhenSaved)
{
    makeView();
    for (int k = 0; k < 3; ++k) {
        view->DeselectRoi();
        drawRect({10 + 100 * k, 10}, {60 + 100 * k, 60});
        // ROIs 0, 1 and 2 get outputs 3, 4 and 5.
        view->editParams->outputIndex[k] = k + 3;
    }
    cv::Mat &mask = view->IgnoreMaskForEdit(0);
    mask.setTo(255);
    view->SaveIgnoreMask(0);

    view->DeleteSelectedRoi(0);
    ASSERT_EQ(count(), 2);
    // The outputs shift down with the ROIs: 3, 4, 5 become 4, 5 once ROI 0 is gone.
    EXPECT_EQ(edit().outputIndex[0], 4);
    EXPECT_EQ(edit().outputIndex[1], 5);
    EXPECT_EQ(edit().roiShapes[0][0]->bounds.left(), 110);
    // (30, 30) lies inside the deleted ROI 0 (10..60), so its ignore area is cleared; (200, 200)
    // lies outside every ROI and keeps 255.
    EXPECT_EQ(view->ShownIgnoreMask(0).at<uchar>(30, 30), 0) << "cleared in memory";
    EXPECT_EQ(view->ShownIgnoreMask(0).at<uchar>(200, 200), 255);
    const FrameFormat format{kWidth, kHeight, false};
    EXPECT_EQ(readMaskFile(ignoreMaskPath(0, 0), format).at<uchar>(30, 30), 255) << "the file waits for the save";

    view->CommitRoiMasks();
    // CommitRoiMasks writes the cleared area to the file and to the station's committed mask.
    EXPECT_EQ(readMaskFile(ignoreMaskPath(0, 0), format).at<uchar>(30, 30), 0);
    EXPECT_EQ(view->station().ignoreMask[0].at<uchar>(30, 30), 0);
}

TEST_F(RoiEditingTest, ADeclinedSaveLeavesTheIgnoreMaskAsItWas)
{
    makeView();
    drawRect({10, 10}, {60, 60});
    view->IgnoreMaskForEdit(0).setTo(255);
    view->DeleteSelectedRoi(0);
    view->ResetRoiMasks();  // the next teaching start
    // Without a commit, the clearing done by the deletion does not survive the reset, and the
    // point inside the deleted ROI reads 255 again.
    EXPECT_EQ(view->ShownIgnoreMask(0).at<uchar>(30, 30), 255);
}

TEST_F(RoiEditingTest, AFreeHandOutlineOfFivePointsIsDroppedSixAreStored)
{
    makeView();
    const auto freeHand = [&](int points) {
        host.state.drawMode = DrawPolygon;
        host.state.freeHand = true;
        press(QPoint(100, 100));
        for (int i = 0; i < points; ++i)
            moveTo(QPoint(100 + 20 * i, 100 + (i % 2) * 40));
        release(QPoint(100 + 20 * points, 100));
    };
    freeHand(5);
    EXPECT_EQ(count(), 0);
    EXPECT_EQ(host.state.drawMode, DrawNone);
    EXPECT_TRUE(view->polygonPoints.isEmpty());
    freeHand(6);
    ASSERT_EQ(count(), 1);
    EXPECT_EQ(edit().shapeType[0][0], RoiShapePolygon);
}

TEST_F(RoiEditingTest, ATemperaturePolygonRefusesTheEleventhPoint)
{
    gpSystemParam->tempAlarm = 1;
    makeView(true);
    host.state.drawMode = DrawPolygon;
    host.state.freeHand = false;
    for (int i = 0; i < 11; ++i) {
        const QPoint p(50 + 30 * i, 100 + (i % 3) * 50);
        press(p);
        release(p);
    }
    // Each press and release adds a vertex, but the eleventh is refused, so the list stays at 10
    // and exactly one prompt is shown.
    EXPECT_EQ(view->polygonPoints.size(), 10);
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_TRUE(prompts[0].contains(QStringLiteral("10个顶点")));
    // SavePolygon stores the ten vertices as one temperature ROI.
    view->SavePolygon();
    ASSERT_EQ(count(), 1);
    EXPECT_EQ(edit().toolType[0][0], ToolTemperature);
}

TEST_F(RoiEditingTest, TemperatureRoisBeyondWhatTheThermalDriversMeasureAreRefused)
{
    gpSystemParam->tempAlarm = 1;
    makeView(true);
    for (int k = 0; k < 10; ++k) {
        view->DeselectRoi();
        drawRect({5 + k * 30, 5}, {30 + k * 30, 30});
    }
    ASSERT_EQ(count(), 10);
    prompts.clear();
    view->DeselectRoi();
    drawRect({100, 300}, {200, 400});
    EXPECT_EQ(count(), 10);
    // Ten temperature ROIs are as many as this position takes; the eleventh is refused with the
    // temperature limit text.
    EXPECT_EQ(prompts, QStringList{QStringLiteral("Warnbox: ") + temperatureLimitText()});
}

TEST_F(RoiEditingTest, TheToolButtonSkipsTheTemperatureToolWhereItCannotBeMeasuredAndSaysSo)
{
    gpSystemParam->defectAlgo = 1;
    gpSystemParam->tempAlarm = 1;
    gpSystemParam->spotAlgo = 1;
    makeView(true);
    host.state.teachDetect = 2;  // no thermal driver measures position 3
    drawRect({10, 10}, {60, 60});
    ASSERT_EQ(edit().toolType[2][0], ToolSpot);
    view->SlotChangeFunc();
    // The cycle passes over the temperature tool because no thermal driver measures this position,
    // and goes on to the next enabled tool.
    EXPECT_EQ(edit().toolType[2][0], ToolDefect) << "from the blob past the temperature tool";
}

TEST_F(RoiEditingTest, MovesWithinTwoPixelsAreIgnoredAndLargerOnesMoveTheSelectedRoi)
{
    makeView();
    drawRect({100, 100}, {150, 150});
    // A move of (2, 2) is within the two-pixel dead zone, so the ROI stays put.
    drag({120, 120}, {122, 122});
    EXPECT_EQ(edit().roiShapes[0][0]->bounds.topLeft(), QPoint(100, 100));
    drag({120, 120}, {130, 125});
    // A move of (10, 5) shifts the top left from (100, 100) to (110, 105).
    EXPECT_EQ(edit().roiShapes[0][0]->bounds.topLeft(), QPoint(110, 105));
    // The panel follows to the ROI's new top left, lifted by kPanelAnchorLiftPx.
    EXPECT_EQ(view->panelPos, QPoint(110, 105 - CammerWidget::kPanelAnchorLiftPx));
}

TEST_F(RoiEditingTest, OnABlobRoiTheOtherHalfEditsOnlyTheHighByte)
{
    gpSystemParam->spotAlgo = 1;
    makeView();
    drawRect({100, 100}, {150, 150});
    view->editParams->toolParam[0][0] = 0x3200;
    view->LayoutRoiPanel();
    // The first SlotChangeParaShow switches the panel to the high byte, so 200 (0xC8) replaces
    // 0x32 and the low 0x00 stays: 0xC800.
    view->SlotChangeParaShow();
    view->SlotMinWH(200);
    EXPECT_EQ(edit().toolParam[0][0], 0xC800);
    view->SlotChangeParaShow();
    // The second switch goes back to the low byte, so 7 replaces 0x00 and the high 0xC8 stays:
    // 0xC807.
    view->SlotMinWH(7);
    EXPECT_EQ(edit().toolParam[0][0], 0xC807);
}

TEST_F(RoiEditingTest, ATemperatureLowHalfOfMinusFortyKeepsTheTypeInTheHighHalf)
{
    gpSystemParam->tempAlarm = 1;
    makeView(true);
    drawRect({100, 100}, {150, 150});
    // 65616 is 1 × 65536 + 80: high half 1 and low half 80.
    ASSERT_EQ(edit().lowerLimit[0][0], 65616);
    view->SlotSensitivity(-40);
    EXPECT_EQ(lowHalf(edit().lowerLimit[0][0]), -40);
    // Writing -40 sign-extends within the low half and leaves the high half at 1.
    EXPECT_EQ(highHalf(edit().lowerLimit[0][0]), 1);
    view->SlotChangeParaShow();
    view->SlotMinWH(-100);  // temperature compensation
    EXPECT_EQ(highHalf(edit().toolParam[0][0]), -100);
    // The compensation goes into toolParam's high half, and the low half keeps its 90.
    EXPECT_EQ(lowHalf(edit().toolParam[0][0]), 90);
}

TEST_F(RoiEditingTest, SelectingARoiDoesNotWriteItsValuesBack)
{
    gpSystemParam->defectAlgo = 1;
    gpSystemParam->alarmArea = 5000;  // beyond the slider's range
    makeView();
    drawRect({100, 100}, {150, 150});
    EXPECT_EQ(edit().upperLimit[0][0], 5000);
    view->DeselectRoi();
    // A zero-length drag inside the ROI only selects it, and selecting must not pull the slider's
    // clamped value back into upperLimit.
    drag({120, 120}, {120, 120});
    EXPECT_EQ(view->selectedRoi, 0);
    EXPECT_EQ(edit().upperLimit[0][0], 5000);
}

TEST_F(RoiEditingTest, TheOutputChoiceChangesOnlyTeachingPositionZero)
{
    makeView();
    host.state.teachDetect = 1;
    drawRect({100, 100}, {150, 150});
    view->SlotOutN(4);
    // outputIndex has one entry per ROI number and no position index; at teaching position 1,
    // SlotOutN leaves it alone.
    EXPECT_EQ(edit().outputIndex[0], 0);
    host.state.teachDetect = 0;
    view->DeselectRoi();
    drawRect({200, 200}, {250, 250});
    view->SlotOutN(4);
    EXPECT_EQ(edit().outputIndex[0], 4);
}

TEST_F(RoiEditingTest, WithNoRoiSelectedThePanelIsHiddenAndTheMoveModeReadsHideSet)
{
    makeView();
    drawRect({100, 100}, {150, 150});
    view->SlotMoveAll();
    // SlotMoveAll puts the panel into move mode 1.
    EXPECT_EQ(view->panelMoveMode, 1);
    view->DeselectRoi();
    view->LayoutRoiPanel();
    // With nothing selected, laying out the panel resets move mode to 0 and hides every direct
    // child.
    EXPECT_EQ(view->panelMoveMode, 0);
    for (QWidget *child : view->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        EXPECT_TRUE(child->isHidden()) << child->metaObject()->className();
}

TEST_F(RoiEditingTest, CopyingWithNothingSelectedDuplicatesThePreviouslySelectedRoi)
{
    gpSystemParam->defectAlgo = 1;
    makeView();
    drawRect({10, 10}, {60, 60});
    view->DeselectRoi();
    drawRect({200, 200}, {240, 240});
    drag({20, 20}, {20, 20});      // misses the selected ROI 1: deselected
    drag({20, 20}, {20, 20});      // picks ROI 0
    drag({400, 400}, {400, 400});  // misses it: ROI 0 becomes the previous one
    ASSERT_EQ(view->selectedRoi, -1);
    // With nothing selected, the copy takes ROI 0's size, is centred on the given point and
    // becomes the selected ROI 2.
    view->SlotCopyArea(QPoint(300, 100));
    ASSERT_EQ(count(), 3);
    EXPECT_EQ(edit().roiShapes[0][2]->bounds.size(), edit().roiShapes[0][0]->bounds.size());
    EXPECT_EQ(edit().roiShapes[0][2]->bounds.center(), QPoint(300, 100));
    EXPECT_EQ(view->selectedRoi, 2);
}

TEST_F(RoiEditingTest, OutsideTheTemplateOnlyADragPansThePicture)
{
    makeView();
    host.state.imageSource = SourceLive;
    QMouseEvent hover(QEvent::MouseMove, QPoint(50, 50), view->mapToGlobal(QPoint(50, 50)), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(view.get(), &hover);
    // A hover with no button held pans nothing.
    EXPECT_TRUE(host.pans.isEmpty());
    drag({50, 50}, {80, 60});
    // A drag outside the template records one pan, at the release point.
    EXPECT_EQ(host.pans, QList<QPoint>{QPoint(80, 60)});
    EXPECT_EQ(count(), 0);
}

// --- rules without a widget ---

TEST(RoiPanelPlacement, BelowAboveOrAtTheLimit)
{
    struct Case {
        QRect bounds;
        bool detail;
        int top;
    };
    const int height = 1017;
    // The limit is 1017 - 170 = 847. The panel is 102 high, or 204 with details. It goes 5 below
    // the ROI unless its bottom passes the limit, then above, and if that has no room, with its
    // bottom at the limit: for example 100 + 700 = 800, and 800 + 102 > 847, so the top is 700 -
    // 102.
    const int limit = height - 170;
    const Case cases[] = {
        {QRect(10, 100, 50, 100), false, 205},                 // below: 200 + 5
        {QRect(10, 100, 50, 100), true, 205},
        {QRect(10, 700, 50, 100), false, 700 - 102},           // bottom + H reaches the limit: above
        {QRect(10, 700, 50, 100), true, 700 - 204},
        {QRect(10, 50, 50, 900), false, limit - 102},          // taller than the room: at the limit
        {QRect(10, 150, 50, 800), true, limit - 204},
    };
    for (const Case &c : cases)
        EXPECT_EQ(roiPanelTop(c.bounds, 1.0f, height, c.detail), c.top) << c.bounds.y() << " " << c.detail;
}

TEST(RoiToolCycle, TheToolButtonCyclesInToolOrderOverTheEnabledTools)
{
    SystemParam s = makeDefaultSystemParam();
    s.defectAlgo = s.spotAlgo = s.ignoreAreaAlgo = s.manualLocateArea = s.blackSpotArea = 0;
    s.whiteSpotArea = s.similarity = s.whiteSpotCount = s.tempAlarm = s.angleCorrection = 0;
    // With no tool enabled, the tool stays as it was.
    EXPECT_EQ(nextEnabledTool(ToolSpot, s, false), ToolSpot) << "none enabled: unchanged";
    s.defectAlgo = 1;
    // From the white spot count tool the cycle wraps around to the first enabled tool, the defect
    // tool.
    EXPECT_EQ(nextEnabledTool(ToolWhiteSpotCount, s, false), ToolDefect);
    s.spotAlgo = s.similarity = s.tempAlarm = s.angleCorrection = 1;
    // On a thermal camera the enabled tools follow in tool order and wrap from angle correction
    // back to defect.
    const int thermalOrder[] = {ToolDefect, ToolSpot, ToolSimilarity, ToolTemperature, ToolAngleCorrection, ToolDefect};
    for (int i = 0; i + 1 < 6; ++i)
        EXPECT_EQ(nextEnabledTool(thermalOrder[i], s, true), thermalOrder[i + 1]);
    EXPECT_EQ(nextEnabledTool(ToolSimilarity, s, false), ToolAngleCorrection) << "no temperature without a thermal camera";
    EXPECT_EQ(nextEnabledTool(ToolDefectUnmeasured, s, false), ToolAngleCorrection) << "tool 8 is never offered";

    // Switching to the defect tool takes filterSize and alarmArea from the system settings.
    const RoiToolValues fromCount = switchedToolDefaults(ToolDefect, s);
    EXPECT_EQ(fromCount.param, s.filterSize);
    EXPECT_EQ(fromCount.upper, s.alarmArea);
    const RoiToolValues count = switchedToolDefaults(ToolWhiteSpotCount, s);
    // The white spot count tool gets the fixed values 1, 128 and 100.
    EXPECT_EQ(count.param, 1);
    EXPECT_EQ(count.lower, 128);
    EXPECT_EQ(count.upper, 100);
}

TEST(RoiPackedValues, HalvesAreMaskedAndSignExtended)
{
    // Byte 1 of 0x3200 is replaced by 200 (0xC8), which gives 0xC800.
    EXPECT_EQ(withByte(0x3200, 1, 200), 0xC800);
    EXPECT_EQ(byteOf(0xC807, 0), 7);
    // The low half of 65616 becomes -40, read back sign-extended, and the high half stays 1.
    const int word = withLowHalf(65616, -40);
    EXPECT_EQ(lowHalf(word), -40);
    EXPECT_EQ(highHalf(word), 1);
    EXPECT_EQ(highHalf(withHighHalf(word, -100)), -100);
    // Replacing the high half with -100 leaves the low half at -40.
    EXPECT_EQ(lowHalf(withHighHalf(word, -100)), -40);
}

}  // namespace
