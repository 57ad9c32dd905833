/*
 * Pins the text and placement helpers behind the camera views with table-driven expectations. It
 * covers ROI limit and overlay labels, label positions that avoid overlap, hold NG captions,
 * result font sizes, a state-step table, and the title status line with its delay text. Each test
 * calls free functions on plain inputs, so no widget is built; the only shared setup is the text
 * table, which some tests fill first.
 */
#include "detection/tools/detecttool.h"
#include "base/failimagestate.h"
#include "stations/roilabels.h"
#include "base/texttable.h"
#include "params/systemparam.h"
#include "views/titlestatus.h"

#include <gtest/gtest.h>

namespace {

TEST(RoiLabels, LimitFollowsTheTool)
{
    // One row per tool: `detail` picks the detailed limit text, and `text` is the string expected
    // with 77 passed as the third argument.
    struct Case {
        int tool;
        bool detail;
        int lower;
        int upper;
        const char *text;
    };
    // A defect ROI without detail shows the passed 77 rather than its own limits. The temperature
    // rows expect only the low 16 bits, read as signed, so 0xFFF6 appears as -10 and the high flag
    // bits are never printed.
    const Case cases[] = {
        {ToolDefect, false, 1, 2, "77"},          // the global alarm area
        {ToolDefect, true, 1, 2, "2"},
        {ToolSimilarity, false, 80, 100, "80"},
        {ToolSpot, false, 10, 20, "10--20"},
        {ToolTemperature, false, 0x10000 | 40, 0x20000 | 90, "40--90"},
        {ToolTemperature, false, 0xFFF6, 5, "-10--5"},
        {ToolWhiteSpotCount, false, 1, 3, "3"},
    };
    for (const Case &c : cases) {
        const RoiLabelInput roi{1, c.tool, c.lower, c.upper, 0};
        EXPECT_EQ(roiLimitText(roi, c.detail, 77), QString::fromLatin1(c.text)) << c.tool;
    }
}

TEST(RoiLabels, ElevenRoisDropTheLimitsOnScreen)
{
    // Up to ten ROIs the overlay carries limits and value with a trailing space; at eleven only
    // the index and value are left.
    const RoiLabelInput roi{3, ToolSpot, 10, 20, 15};
    EXPECT_EQ(overlayLabel(roi, 10, false, 50), "3: 10--20 / 15 ");
    EXPECT_EQ(overlayLabel(roi, 11, false, 50), "3: 15");
}

TEST(RoiLabels, ResultImageUsesTheShortLabelNearTheRightEdgeOrPastTenRois)
{
    // Near the right edge the short form is chosen: x = 1920-165 still fits the long label, while
    // 1920-164 does not. Eleven ROIs force the short form even at x = 0.
    const RoiLabelInput roi{2, ToolSpot, 10, 20, 15};
    EXPECT_EQ(resultImageLabel(roi, 10, 1920 - 165, 1920, false, 50), "2:10--20/15");
    EXPECT_EQ(resultImageLabel(roi, 10, 1920 - 164, 1920, false, 50), "2:15");
    EXPECT_EQ(resultImageLabel(roi, 11, 0, 1920, false, 50), "2:15");
}

TEST(RoiLabels, LabelSitsAboveItsAnchorUnlessAtTheTop)
{
    // A label moves 26 pixels above its anchor unless that would leave the picture: 100 gives 74
    // and 27 gives 1, but 26 stays at 26.
    EXPECT_EQ(labelTop(26), 26);
    EXPECT_EQ(labelTop(27), 1);
    EXPECT_EQ(labelTop(100), 74);
}

TEST(RoiLabels, PlacedLabelsNeverOverlapAndStayInThePicture)
{
    const QRect area(0, 0, 800, 300);
    struct Case {
        const char *name;
        QVector<QRect> wanted;
    };
    const Case cases[] = {
        {"nearly the same anchor", {QRect(100, 100, 180, 34), QRect(102, 103, 180, 34)}},
        {"one on top of the other at the bottom edge", {QRect(100, 266, 180, 34), QRect(100, 266, 180, 34)}},
        {"side by side, overlapping", {QRect(100, 50, 180, 34), QRect(200, 50, 180, 34), QRect(300, 50, 180, 34)}},
        {"past the right edge", {QRect(700, 10, 180, 34), QRect(690, 12, 180, 34)}},
        {"a column full of labels", QVector<QRect>(12, QRect(300, 150, 150, 34))},
    };
    for (const Case &c : cases) {
        const QVector<QRect> placed = placeLabels(c.wanted, area);
        ASSERT_EQ(placed.size(), c.wanted.size()) << c.name;
        // The first label must keep its spot only when it already fits; the past-the-right-edge
        // case starts outside and may move.
        if (area.contains(c.wanted.first())) {
            EXPECT_EQ(placed.first(), c.wanted.first()) << c.name << ": the first label keeps its place";
        }
        for (int i = 0; i < placed.size(); ++i) {
            EXPECT_TRUE(area.contains(placed[i])) << c.name << " label " << i;
            EXPECT_EQ(placed[i].size(), c.wanted[i].size()) << c.name << " label " << i;
            // Checks each pair once, so any overlap between two placed labels fails.
            for (int j = 0; j < i; ++j)
                EXPECT_FALSE(placed[i].intersects(placed[j])) << c.name << " labels " << j << " and " << i;
        }
    }
}

// ROI 2 just below ROI 1: its label, above it, would lie over ROI 1's
// bottom; it moves into its own ROI, clear of ROI 1. ROIs nested in one
// another leave no such place: the labels only keep apart.
TEST(RoiLabels, ALabelKeepsClearOfOtherRoisWhereItCanNearItsOwn)
{
    const QRect area(0, 0, 800, 500);
    const QVector<QRect> rois = {QRect(600, 100, 150, 120), QRect(604, 230, 150, 120)};
    const QVector<QRect> wanted = {QRect(610, 70, 180, 34), QRect(614, 200, 180, 34)};
    // Passing the ROI rectangles as a third argument makes placement avoid covering other ROIs as
    // well as other labels.
    const QVector<QRect> placed = placeLabels(wanted, area, rois);
    ASSERT_EQ(placed.size(), 2);
    EXPECT_FALSE(placed[1].intersects(rois[0])) << "ROI 1 stays readable";
    // The ROI is stretched upward by one label height, so "near" means touching the ROI or the
    // strip just above it.
    EXPECT_TRUE(placed[1].intersects(rois[1].adjusted(0, -placed[1].height(), 0, 0))) << "near its own ROI";
    EXPECT_FALSE(placed[0].intersects(placed[1]));
    for (const QRect &r : placed)
        EXPECT_TRUE(area.contains(r));

    const QVector<QRect> nested = {QRect(100, 100, 400, 300), QRect(110, 110, 300, 200)};
    const QVector<QRect> inner = placeLabels({QRect(110, 74, 180, 34), QRect(120, 84, 180, 34)}, area, nested);
    EXPECT_FALSE(inner[0].intersects(inner[1]));
    // Nested ROIs have no clear spot, so only a bound is checked: the label stays within three
    // rows of 36 pixels of its wanted top.
    EXPECT_LE(qAbs(inner[1].top() - 84), 3 * 36) << "stays near its ROI";
}

TEST(RoiLabels, AnNgRoiInTheHoldIsNamedWithItsToolValueAndLimits)
{
    fillTextTable();
    struct Case {
        RoiLabelInput roi;
        bool detail;
        const char *text;
    };
    // With detail off, a defect ROI names the passed 100 as its upper limit; with detail on it
    // names its own 500.
    const Case cases[] = {
        // Both limits where the value must lie between.
        {{2, ToolSpot, 10, 20, 300}, true, "NG 2 斑点检测：值 300（10..20）"},
        {{4, ToolTemperature, 0x10000 | 40, 0x20000 | 90, 120}, true, "NG 4 温度报警：值 120（40..90）"},
        // One limit, named as the lower or the upper.
        {{1, ToolDefect, 25, 500, 120}, false, "NG 1 缺陷检测：值 120（上限 100）"},
        {{1, ToolDefect, 25, 500, 620}, true, "NG 1 缺陷检测：值 620（上限 500）"},
        {{3, ToolSimilarity, 80, 100, 61}, true, "NG 3 相似度：值 61（下限 80）"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(holdNgLabel(c.roi, c.detail, 100), QString::fromUtf8(c.text)) << c.text;
}

TEST(RoiLabels, ResultLetteringIsSmallUpTo640Pixels)
{
    // 640 is the last width with small lettering: 16 points on baseline 25, against 26 points on
    // baseline 80 from 641 on.
    EXPECT_EQ(resultFontPointSize(640), 16);
    EXPECT_EQ(resultBaseLine(640), 25);
    EXPECT_EQ(resultFontPointSize(641), 26);
    EXPECT_EQ(resultBaseLine(641), 80);
}

TEST(RoiLabels, ReleaseLineStateTable)
{
    struct Case {
        int state;
        int prefix;
        int method;
        int next;
    };
    // States 4 to 8 give rows and a next state, and 7 and 8 step to a state other than 9. Any
    // other state gives -1 for both rows and maps to itself.
    const Case cases[] = {
        {4, 120, 47, 9}, {5, 120, 48, 9}, {6, 120, 338, 9}, {7, 120, 61, 8},
        {8, 143, -1, 10}, {0, -1, -1, 0}, {3, -1, -1, 3}, {9, -1, -1, 9},
    };
    for (const Case &c : cases) {
        const FailImageUpdate step = failImageUpdate(c.state);
        EXPECT_EQ(step.prefixRow, c.prefix) << c.state;
        EXPECT_EQ(step.methodRow, c.method) << c.state;
        EXPECT_EQ(step.nextState, c.next) << c.state;
    }
}

TEST(TitleStatus, RunningCameraWithADelay)
{
    fillTextTable();
    CameraViewState state;
    state.runState = CameraViewState::Detecting;
    state.stepPhase = CameraViewState::Delaying;
    state.currentDetect = 0;
    state.runningDelay = 1.5;
    const TitleStatus status = titleStatus(state, 0, MachineStandard);
    EXPECT_EQ(status.text, QStringLiteral("1号相机 成品 检测中 1.5"));
    EXPECT_EQ(status.colour, "#00FF00");
}

TEST(TitleStatus, StateColourAndPositionNames)
{
    CameraViewState state;
    state.runState = CameraViewState::Stopped;
    state.currentDetect = 3;
    EXPECT_EQ(titleStatus(state, 1, MachineTwoColour).text, QStringLiteral("2号相机 右模腔 停止中"));
    EXPECT_EQ(titleStatus(state, 1, MachineTwoColour).colour, "#FF0000");
    // A standard machine has no position name, which leaves two spaces between camera and state.
    EXPECT_EQ(titleStatus(state, 1, MachineStandard).text, QStringLiteral("2号相机  停止中"));
    state.runState = CameraViewState::Learning;
    EXPECT_EQ(titleStatus(state, 0, MachineStandard).colour, "#00ffff");
}

// A hold of camera 1's NG: its header says it holds the press, in red; a
// camera that passed says so in green, never "stopped".
TEST(TitleStatus, InAnNgHoldOnlyTheNgCameraSaysItHolds)
{
    CameraViewState state;
    state.runState = CameraViewState::Stopped;
    state.screenMode = CameraViewState::NgHold;
    state.currentDetect = 1;
    // Bit 0 marks camera index 0 as the held one; index 1 is not held, so it shows its own pass.
    state.heldCameras = 0x1;
    const TitleStatus held = titleStatus(state, 0, MachineStandard);
    EXPECT_EQ(held.text, QStringLiteral("1号相机 模腔 NG，停机保持"));
    EXPECT_EQ(held.colour, "#FF0000");
    const TitleStatus passed = titleStatus(state, 1, MachineStandard);
    EXPECT_EQ(passed.text, QStringLiteral("2号相机 模腔 合格"));
    EXPECT_EQ(passed.colour, "#00FF00");
    // Given a fault text as the fourth argument, the colour turns red even for a camera that
    // passed the hold.
    EXPECT_EQ(titleStatus(state, 1, MachineStandard, QStringLiteral("相机断开")).colour, "#FF0000")
        << "a camera fault still shows first";
}

TEST(TitleStatus, DelayOfAtMostTwoHundredthsIsNotShown)
{
    // The limit is inclusive: 0.02 shows nothing while 0.03 shows. Larger delays are shortened, so
    // 12.345 becomes "12.3".
    EXPECT_EQ(delayText(0.02), QString());
    EXPECT_EQ(delayText(0), QString());
    EXPECT_EQ(delayText(0.03), "0.03");
    EXPECT_EQ(delayText(12.345), "12.3");
}

}  // namespace
