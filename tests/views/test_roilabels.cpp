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
    struct Case {
        int tool;
        bool detail;
        int lower;
        int upper;
        const char *text;
    };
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
    const RoiLabelInput roi{3, ToolSpot, 10, 20, 15};
    EXPECT_EQ(overlayLabel(roi, 10, false, 50), "3: 10--20 / 15 ");
    EXPECT_EQ(overlayLabel(roi, 11, false, 50), "3: 15");
}

TEST(RoiLabels, ResultImageUsesTheShortLabelNearTheRightEdgeOrPastTenRois)
{
    const RoiLabelInput roi{2, ToolSpot, 10, 20, 15};
    EXPECT_EQ(resultImageLabel(roi, 10, 1920 - 165, 1920, false, 50), "2:10--20/15");
    EXPECT_EQ(resultImageLabel(roi, 10, 1920 - 164, 1920, false, 50), "2:15");
    EXPECT_EQ(resultImageLabel(roi, 11, 0, 1920, false, 50), "2:15");
}

TEST(RoiLabels, LabelSitsAboveItsAnchorUnlessAtTheTop)
{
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
        if (area.contains(c.wanted.first())) {
            EXPECT_EQ(placed.first(), c.wanted.first()) << c.name << ": the first label keeps its place";
        }
        for (int i = 0; i < placed.size(); ++i) {
            EXPECT_TRUE(area.contains(placed[i])) << c.name << " label " << i;
            EXPECT_EQ(placed[i].size(), c.wanted[i].size()) << c.name << " label " << i;
            for (int j = 0; j < i; ++j)
                EXPECT_FALSE(placed[i].intersects(placed[j])) << c.name << " labels " << j << " and " << i;
        }
    }
}

TEST(RoiLabels, AnNgRoiInTheHoldIsNamedWithItsToolValueAndLimit)
{
    fillTextTable();
    EXPECT_EQ(holdNgLabel(RoiLabelInput{2, ToolSpot, 10, 20, 300}, true, 77), QStringLiteral("NG 2 斑点检测：值 300，限值 10--20"));
    EXPECT_EQ(holdNgLabel(RoiLabelInput{1, ToolDefect, 25, 500, 120}, false, 100),
              QStringLiteral("NG 1 缺陷检测：值 120，限值 100"));
}

TEST(RoiLabels, ResultLetteringIsSmallUpTo640Pixels)
{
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
    EXPECT_EQ(titleStatus(state, 1, MachineStandard).text, QStringLiteral("2号相机  停止中"));
    state.runState = CameraViewState::Learning;
    EXPECT_EQ(titleStatus(state, 0, MachineStandard).colour, "#00ffff");
}

TEST(TitleStatus, DelayOfAtMostTwoHundredthsIsNotShown)
{
    EXPECT_EQ(delayText(0.02), QString());
    EXPECT_EQ(delayText(0), QString());
    EXPECT_EQ(delayText(0.03), "0.03");
    EXPECT_EQ(delayText(12.345), "12.3");
}

}  // namespace
