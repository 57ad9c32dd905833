// What a saved teaching change sets off: the change log names every change
// of taught data, and a change that touches a target-location or
// angle-correction ROI retrains those models.
#include "teachingfixture.h"

#include "detection/engine/detectengine.h"
#include "detection/tools/detecttool.h"
#include "views/roichangelog.h"
#include "base/texttable.h"

#include <gtest/gtest.h>

namespace {

// Each shape is a 30x30 ClustomRect at (x, 10), so ROIs added with different x values have
// distinct bounds that a move or delete can be told apart by.
ROIInterface *rectAt(int x)
{
    auto *r = new ClustomRect;
    r->bounds = QRect(x, 10, 30, 30);
    return r;
}

// Appends the shape to position d and writes its tool, limits and parameter at the next free
// index. It first grows roiShapes so that a position past the end of the list can be used.
// roiCount[d] must still equal the number of shapes before the call, because its old value picks
// the index that the values are written to.
void addRoi(CammerSingleton &r, int d, int x, int tool, int lower, int upper, int param)
{
    while (r.roiShapes.size() <= d)
        r.roiShapes.append(RoiShapeList());
    r.roiShapes[d].append(rectAt(x));
    const int k = r.roiCount[d]++;
    r.toolType[d][k] = tool;
    r.shapeType[d][k] = RoiShapeRect;
    r.lowerLimit[d][k] = lower;
    r.upperLimit[d][k] = upper;
    r.toolParam[d][k] = param;
}

// Undoes the last addRoi: the shape is taken out of the list and deleted, and roiCount[d] drops
// with it, so the count and the list stay in step.
void removeLast(CammerSingleton &r, int d)
{
    delete r.roiShapes[d].takeLast();
    --r.roiCount[d];
}

class ChangeLogLines : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The expected lines are in simplified Chinese, so the text table is filled and that
        // language is chosen before any log is built.
        fillTextTable();
        Language = LangSimplifiedChinese;
    }
    // Copies before into after, applies one change and returns only the lines of the log. Each
    // case therefore sees its own change alone against the ROIs that the test set up in before.
    QStringList linesAfter(const std::function<void(CammerSingleton &)> &change)
    {
        after.copyFrom(before);
        change(after);
        return roiChangeLog(before, after, 0, MachineStandard, 2).lines;
    }
    CammerSingleton before{0};
    CammerSingleton after{0};
};

TEST_F(ChangeLogLines, EverySavedChangeOfTheAreaSimilarityAndCountToolsIsOneLineWithOldAndNewValues)
{
    // These are four ROIs on position 0, numbered 1 to 4 in the log in the order they are added.
    // Each case below changes one or two of their values.
    addRoi(before, 0, 10, ToolBlackSpotArea, 50, 100, 0);
    addRoi(before, 0, 50, ToolWhiteSpotArea, 200, 100, 0);
    addRoi(before, 0, 90, ToolSimilarity, 80, 0, 0);
    addRoi(before, 0, 130, ToolWhiteSpotCount, 128, 1, 5);
    struct Case {
        const char *name;
        std::function<void(CammerSingleton &)> change;
        const char *line;
    };
    const Case cases[] = {
        {"black area alarm area", [](CammerSingleton &r) { r.upperLimit[0][0] = 150; },
         "1号相机成品检测修改了矩形区域1，功能是黑斑面积，面积从100改为150"},
        {"black area grey", [](CammerSingleton &r) { r.lowerLimit[0][0] = 40; },
         "1号相机成品检测修改了矩形区域1，功能是黑斑面积，最大灰度从50改为40"},
        {"white area grey", [](CammerSingleton &r) { r.lowerLimit[0][1] = 210; },
         "1号相机成品检测修改了矩形区域2，功能是白斑面积，最小灰度从200改为210"},
        {"similarity score", [](CammerSingleton &r) { r.lowerLimit[0][2] = 85; },
         "1号相机成品检测修改了矩形区域3，功能是相似度，最小分数从80改为85"},
        {"count filter and alarm", [](CammerSingleton &r) { r.toolParam[0][3] = 7; r.upperLimit[0][3] = 2; },
         "1号相机成品检测修改了矩形区域4，功能是白斑个数，过滤尺寸从5改为7，报警个数从1改为2"},
        {"tool alone", [](CammerSingleton &r) { r.toolType[0][0] = ToolWhiteSpotArea; },
         "1号相机成品检测修改了矩形区域1，功能从黑斑面积改为白斑面积"},
        {"output", [](CammerSingleton &r) { r.outputIndex[1] = 2; },
         "1号相机成品检测修改了矩形区域2，功能是白斑面积，输出从N1改为N4"},
    };
    // Every change starts from a fresh copy of before, so the cases do not add up, and c.name
    // identifies a case whose line differs.
    for (const Case &c : cases)
        EXPECT_EQ(linesAfter(c.change), QStringList{QString::fromUtf8(c.line)}) << c.name;
}

TEST_F(ChangeLogLines, AddedAndDeletedRoisOfEveryToolNameTheTool)
{
    struct Case {
        int tool;
        int lower, upper, param;
        const char *added;
        const char *deleted;
    };
    const Case cases[] = {
        {ToolBlackSpotArea, 50, 100, 0, "增加了矩形区域1，功能是黑斑面积，最大灰度为50，报警面积为100",
         "删除了矩形区域1，功能是黑斑面积"},
        {ToolWhiteSpotArea, 200, 100, 0, "增加了矩形区域1，功能是白斑面积，最小灰度为200，报警面积为100",
         "删除了矩形区域1，功能是白斑面积"},
        {ToolSimilarity, 80, 0, 0, "增加了矩形区域1，功能是相似度，最小分数为80", "删除了矩形区域1，功能是相似度"},
        {ToolWhiteSpotCount, 128, 1, 5, "增加了矩形区域1，功能是白斑个数，过滤尺寸为5，最小灰度为128，报警个数为1",
         "删除了矩形区域1，功能是白斑个数"},
    };
    // Both the added line and the deleted line start with this camera and position prefix, which
    // the cases leave out.
    const QString prefix = QStringLiteral("1号相机成品检测");
    // For each tool, the same single ROI is logged once as added (empty to one) and once as
    // deleted (one to empty), with fresh objects each round.
    for (const Case &c : cases) {
        CammerSingleton empty(0);
        CammerSingleton one(0);
        addRoi(one, 0, 10, c.tool, c.lower, c.upper, c.param);
        EXPECT_EQ(roiChangeLog(empty, one, 0, MachineStandard, 2).lines, QStringList{prefix + QString::fromUtf8(c.added)})
            << c.tool;
        EXPECT_EQ(roiChangeLog(one, empty, 0, MachineStandard, 2).lines,
                  QStringList{prefix + QString::fromUtf8(c.deleted)})
            << c.tool;
    }
}

TEST(LocationRetrain, AnyChangeTouchingALocationOrAngleRoiRetrainsThoseModels)
{
    // Only the locationChanged flag is checked here, but building the log still reads the text
    // table.
    fillTextTable();
    struct Case {
        const char *name;
        std::function<void(CammerSingleton &before, CammerSingleton &after)> make;
        bool retrain;
    };
    // retrain is true whenever a target-location or angle-correction ROI is added, deleted, moved
    // or switched to. A defect ROI that changes only its sensitivity does not retrain.
    const Case cases[] = {
        {"location drawn, then its tool switched",
         [](CammerSingleton &, CammerSingleton &a) { addRoi(a, 0, 10, ToolTargetLocation, 10, 10, 10); }, true},
        {"location deleted",
         [](CammerSingleton &b, CammerSingleton &a) {
             addRoi(b, 0, 10, ToolDefect, 25, 500, 3);
             addRoi(b, 0, 50, ToolTargetLocation, 10, 10, 10);
             // after starts as a full copy of before and then loses the location ROI, which was
             // the last one added.
             a.copyFrom(b);
             removeLast(a, 0);
         },
         true},
        {"saved ROI switched to angle correction",
         [](CammerSingleton &b, CammerSingleton &a) {
             addRoi(b, 1, 10, ToolDefect, 25, 500, 3);
             a.copyFrom(b);
             a.toolType[1][0] = ToolAngleCorrection;
         },
         true},
        {"angle correction ROI moved",
         [](CammerSingleton &b, CammerSingleton &a) {
             addRoi(b, 0, 10, ToolAngleCorrection, 1, 1, 1);
             a.copyFrom(b);
             // Only the shape moves, by 5 pixels in x; the tool and the limits stay as they were.
             a.roiShapes[0][0]->bounds.translate(5, 0);
         },
         true},
        {"angle correction added",
         [](CammerSingleton &, CammerSingleton &a) { addRoi(a, 0, 10, ToolAngleCorrection, 1, 1, 1); }, true},
        {"defect sensitivity only",
         [](CammerSingleton &b, CammerSingleton &a) {
             addRoi(b, 0, 10, ToolDefect, 25, 500, 3);
             a.copyFrom(b);
             a.lowerLimit[0][0] = 30;
         },
         false},
    };
    // before and after are fresh for each case, and each make lambda fills both of them itself.
    for (const Case &c : cases) {
        CammerSingleton before(0);
        CammerSingleton after(0);
        c.make(before, after);
        EXPECT_EQ(roiChangeLog(before, after, 0, MachineStandard, 2).locationChanged, c.retrain) << c.name;
    }
}

class LocationSave : public TeachingTest
{
protected:
    void SetUp() override
    {
        // The base setup runs first, so the views and the panel below are built on top of it.
        TeachingTest::SetUp();
        gpSystemParam->motionCorrection = 0;  // target location on
        makeViews(1, 160, 120);
        panel->InitTeaching();
    }
    // Reads the centre trained for position 0 from the first view's engine; the tests compare it
    // across saves.
    cv::Point centre() const { return viewObjects.front()->station().engine->taughtCentre[0]; }
};

TEST_F(LocationSave, ANewlyTaughtLocationRoiIsUsedAfterTheSaveAndADeletedOneNoMore)
{
    // This is the centre the engine holds with no location ROI taught, kept so the test can check
    // that deleting the ROI brings it back.
    const cv::Point defaultCentre = centre();
    // Drawn as a defect ROI, then switched to the location tool.
    addRect(*view().editParams, 0, QRect(10, 10, 40, 40), ToolDefect, 25, 500, 3);
    view().editParams->toolType[0][0] = ToolTargetLocation;
    panel->SlotSaveData();
    // The centre of QRect(10, 10, 40, 40) is (10 + 40/2, 10 + 40/2) = (30, 30), so the save
    // trained on the ROI that was drawn.
    EXPECT_EQ(centre(), cv::Point(30, 30));

    // The position being taught is set to 0, where the ROI was drawn, before it is deleted.
    host.state.teachDetect = 0;
    view().DeleteSelectedRoi(0);
    panel->SlotSaveData();
    EXPECT_EQ(centre(), defaultCentre);
}

// Moving the taught location ROI: the log says where it was and where it is
// now, the location is trained on its new place at once, and the log says
// so too.
TEST_F(LocationSave, AMovedLocationRoiIsLoggedWithItsOldAndNewPlaceAndRetrained)
{
    addRect(*view().editParams, 0, QRect(10, 10, 40, 40), ToolTargetLocation, 10, 10, 10);
    panel->SlotSaveData();
    ASSERT_EQ(centre(), cv::Point(30, 30));
    // Records from the first save are cleared, so the checks below see only the lines written for
    // the move.
    teaching.records.clear();

    // Moves the ROI to (30, 40, 40x40), whose centre is (30 + 20, 40 + 20) = (50, 60).
    view().editParams->roiShapes[0][0]->bounds.translate(20, 30);
    panel->SlotSaveData();
    EXPECT_EQ(centre(), cv::Point(50, 60)) << "trained on the moved ROI";
    const QString moved = QStringLiteral("1号相机成品检测修改了矩形区域1，功能是目标定位，检测位置被修改，从(10, 10, 40x40)改为(30, 40, 40x40)");
    EXPECT_TRUE(teaching.records.contains(moved)) << teaching.records.join(QLatin1Char('\n')).toStdString();
    // The retrain line is matched by its start only, so any text after that start does not matter.
    bool retrainTold = false;
    for (const QString &line : qAsConst(teaching.records))
        retrainTold |= line.startsWith(QStringLiteral("1号相机：目标定位和角度矫正已按修改的区域重新训练"));
    EXPECT_TRUE(retrainTold) << teaching.records.join(QLatin1Char('\n')).toStdString();
}

}  // namespace
