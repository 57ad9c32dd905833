/*
 * Tests evaluateRoiTool, applyRoiOutcome and previewRoiTool, plus the helpers toolGreyRange,
 * greyRangeMask, toolElementSize and detectToolName. RoiToolTest builds a 200 by 160 DetectionView
 * with a committed record and an edit copy, a working image of grey 10 and a valid mask that lets
 * every pixel count. addRoi writes a ROI's rows into the record and its mask into the view.
 * evaluate runs that ROI's step, appends any temperature to registerList and applies the outcome
 * to the view only when there is no error code. Each tool type is traced: spot, black and white
 * spot area, white spot count, defect, similarity and temperature, plus skipped tools, error codes
 * and preview.
 */
#include "detection/roi/cammersingleton.h"
#include "detection/roi/clustomrect.h"
#include "detection/tools/defectmodel.h"
#include "detection/engine/detectoutcome.h"
#include "detection/roi/detectionview.h"
#include "messagecapture.h"
#include "detection/roi/repolygon.h"
#include "detection/tools/roistep.h"
#include "detection/tools/roitools.h"
#include "detection/tools/similaritymodel.h"
#include "detection/tools/temperatureprobe.h"

#include <gtest/gtest.h>

#include <QJsonArray>

#include <opencv2/imgproc.hpp>

#include <limits>
#include <memory>
#include <vector>

namespace {

constexpr int kWidth = 200;
constexpr int kHeight = 160;
constexpr int kPos = 1;  // detection position used throughout

// Answers temperature queries from a script; records what was asked.
class ScriptedProbe : public TemperatureProbe
{
public:
    // Every query's (detect, roi) pair is recorded and the scripted reply returned. An empty
    // optional means the camera gave no answer.
    std::optional<QJsonObject> queryTemperature(int detect, int roi) override
    {
        asked.append(QPair<int, int>(detect, roi));
        return reply;
    }
    std::optional<QJsonObject> reply;
    QList<QPair<int, int>> asked;
};

// Bounds are set as x, y, width, height. The caller passes the raw pointer on to addRoi or
// addEditRoi.
ROIInterface *rect(int x, int y, int w, int h)
{
    auto *shape = new ClustomRect();
    shape->bounds = QRect(x, y, w, h);
    return shape;
}

// One camera view with a committed record, all pixels valid, a dark
// working plane the tests paint on.
class RoiToolTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        view = std::make_unique<DetectionView>();
        view->cameraIndex = 2;
        view->frameWidth = kWidth;
        view->frameHeight = kHeight;
        // Each detection position gets a shape list in both the record and the edit copy, so
        // indexing them by kPos is valid.
        for (int t = 0; t < kDetectPositions; ++t) {
            record.roiShapes.append(RoiShapeList());
            edit.roiShapes.append(RoiShapeList());
        }
        // The preview reads its ROIs from the edit copy through editParams.
        view->editParams = &edit;
        work = cv::Mat(kHeight, kWidth, CV_8UC1, cv::Scalar(10));
        context.record = &record;
        context.view = view.get();
        context.validMask = cv::Mat(kHeight, kWidth, CV_8UC1, cv::Scalar(255));
        // With showAlgoDetail 1 the defect tool takes its element size from the ROI's own
        // parameter, not from filterSize.
        context.settings.showAlgoDetail = 1;
        context.settings.minSpot = 1;
        context.settings.filterSize = 1;
    }

    // Adds a ROI to the committed record (and its mask to the view).
    int addRoi(ROIInterface *shape, int tool, int param, int lower, int upper)
    {
        // k is the count before the increment, so ROIs take indices 0, 1, 2 in order. The mask is
        // taken from the shape now; a later change to its bounds needs the view's mask set again
        // by hand.
        const int k = record.roiCount[kPos]++;
        record.toolType[kPos][k] = tool;
        record.toolParam[kPos][k] = param;
        record.lowerLimit[kPos][k] = lower;
        record.upperLimit[kPos][k] = upper;
        record.shapeType[kPos][k] = shape->type();
        record.roiShapes[kPos].append(shape);
        view->roiMasks[kPos][k] = shape->mask();
        return k;
    }

    int addEditRoi(ROIInterface *shape, int tool, int param, int lower, int upper)
    {
        const int k = edit.roiCount[kPos]++;
        edit.toolType[kPos][k] = tool;
        edit.toolParam[kPos][k] = param;
        edit.lowerLimit[kPos][k] = lower;
        edit.upperLimit[kPos][k] = upper;
        edit.roiShapes[kPos].append(shape);
        view->editRoiMasks[kPos][k] = shape->mask();
        return k;
    }

    // The ROI's step as a run makes it: its pixels into the view's defect
    // map, a temperature into the register list, and what it found shown in
    // the view (a ROI in error leaves the view as it was).
    RoiEvaluation evaluate(int k, const DefectModel *defect = nullptr, const SimilarityModel *similarity = nullptr)
    {
        // The copy keeps this call's defect and similarity models out of the shared context.
        RoiStepContext c = context;
        c.defect = defect;
        c.similarity = similarity;
        // The map is zeroed only the first time. Every later call writes into the same buffer, so
        // one ROI's marks stay until another ROI's rectangle covers them.
        if (view->defectMap.size() != cv::Size(kWidth, kHeight))
            view->defectMap = cv::Mat::zeros(kHeight, kWidth, CV_8UC1);
        c.defectMap = view->defectMap;
        const RoiEvaluation e = evaluateRoiTool(kPos, k, work, c);
        if (e.registerValue)
            registerList << *e.registerValue;
        if (e.errorCode == RoiNoError)
            applyRoiOutcome(RoiOutcome{e.ok, e.evaluated ? e.result.value : 0, e.boxes, e.spot}, *view, kPos, k);
        return e;
    }

    void paint(const cv::Rect &area, int grey) { work(area).setTo(grey); }

    // The first entry of cell 0 holds the box count, and boxes start at cell 1. For a temperature
    // ROI, cell 0 holds the spot's position instead, -1, -1 when there is none.
    int boxCount(int k) const { return view->ngBoxes[kPos][k][0][0]; }
    NgBoxCell box(int k, int n) const { return view->ngBoxes[kPos][k][static_cast<size_t>(n)]; }

    CammerSingleton record{2};
    CammerSingleton edit{2};
    std::unique_ptr<DetectionView> view;
    cv::Mat work;
    RoiStepContext context;
    QList<int> registerList;
};

TEST_F(RoiToolTest, filledBlockMeasures361AsContourArea)
{
    // Grey 150 lies within the range packed in the parameter: the low byte 200 is the top and the
    // next byte 50 the bottom.
    paint(cv::Rect(40, 30, 20, 20), 150);
    const int k = addRoi(rect(20, 20, 100, 80), ToolSpot, 200 | (50 << 8), 0, 1000);
    const RoiEvaluation e = evaluate(k);
    ASSERT_TRUE(e.evaluated);
    // A filled 20 by 20 block has a contour area of 19 x 19 = 361, measured through pixel centres.
    // The defect map still marks all 400 pixels.
    EXPECT_EQ(e.result.value, 361);
    EXPECT_EQ(view->roiValue[kPos][k], 361);
    EXPECT_EQ(boxCount(k), 1);
    // Box cells are left, top, right, bottom with right = x + width: 40 + 20 = 60.
    EXPECT_EQ(box(k, 1), (NgBoxCell{40, 30, 60, 50}));
    EXPECT_EQ(cv::countNonZero(view->defectMap), 400);
}

TEST_F(RoiToolTest, spotRangeIsSortedButTheRowKeepsTheStoredOrder)
{
    paint(cv::Rect(40, 30, 20, 20), 150);
    paint(cv::Rect(80, 30, 20, 20), 220);  // outside 50..200
    const int param = 200 | (50 << 8);
    struct Case {
        int lower, upper;
        bool ok;
    };
    for (const Case &c : {Case{361, 361, true}, Case{362, 1000, false}, Case{0, 360, false}, Case{0, 361, true}}) {
        record.roiCount[kPos] = 0;
        CammerSingleton::clearRoiList(record.roiShapes[kPos]);
        const int k = addRoi(rect(20, 20, 100, 80), ToolSpot, param, c.lower, c.upper);
        const RoiEvaluation e = evaluate(k);
        EXPECT_EQ(e.ok, c.ok) << c.lower << ".." << c.upper;
        EXPECT_EQ(view->roiOk[kPos][k], c.ok);
        // The detail row holds the tool, the value, both limits as stored and the two grey bounds,
        // 200 then 50.
        EXPECT_EQ(e.detail, (RoiDetailRow{ToolSpot, 361, c.lower, c.upper, 200, 50}));
        EXPECT_EQ(e.result.lower, c.lower);
        EXPECT_EQ(e.result.upper, c.upper);
        // The spot tool reports its parameter as -1 in the result.
        EXPECT_EQ(e.result.param, -1);
    }
}

TEST_F(RoiToolTest, blackSpotBoundIsTheLowByteOfTheLowerLimit)
{
    paint(cv::Rect(30, 30, 20, 20), 40);  // dark enough: 40 <= 300 & 255 = 44
    paint(cv::Rect(70, 30, 20, 20), 50);  // not dark enough
    int lo = 0, hi = 0;
    // For a black spot area the range starts at 0 and ends at the lower limit's low byte.
    toolGreyRange(RoiTool{ToolBlackSpotArea, 0, 300, 0}, &lo, &hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 44);
    work.setTo(100, work == 10);  // background out of range too
    paint(cv::Rect(30, 30, 20, 20), 40);
    paint(cv::Rect(70, 30, 20, 20), 50);
    for (const auto &[upper, ok] : {std::pair<int, bool>{361, true}, {360, false}}) {
        record.roiCount[kPos] = 0;
        CammerSingleton::clearRoiList(record.roiShapes[kPos]);
        const int k = addRoi(rect(10, 10, 150, 100), ToolBlackSpotArea, 0, 300, upper);
        const RoiEvaluation e = evaluate(k);
        EXPECT_EQ(e.result.value, 361);
        EXPECT_EQ(e.ok, ok) << upper;
        // The black spot area tool gives no detail row.
        EXPECT_TRUE(e.detail.isEmpty());
        EXPECT_EQ(e.result.lower, 0);
        EXPECT_EQ(e.result.upper, upper);
        EXPECT_EQ(e.result.param, -1);
    }
}

TEST_F(RoiToolTest, whiteSpotAreaCountsFromTheBoundUp)
{
    paint(cv::Rect(30, 30, 20, 20), 200);
    paint(cv::Rect(70, 30, 10, 10), 99);  // below the bound of 100
    for (const auto &[upper, ok] : {std::pair<int, bool>{361, true}, {360, false}}) {
        record.roiCount[kPos] = 0;
        CammerSingleton::clearRoiList(record.roiShapes[kPos]);
        // Only the lower limit's low byte, 100, sets where the white range starts. The block at
        // 200 counts; the one at 99 does not.
        const int k = addRoi(rect(10, 10, 150, 100), ToolWhiteSpotArea, 0, 100 + 256 * 3, upper);
        const RoiEvaluation e = evaluate(k);
        EXPECT_EQ(e.result.value, 361);
        EXPECT_EQ(e.ok, ok) << upper;
    }
}

TEST_F(RoiToolTest, unknownToolIsMeasuredLikeWhiteAreaAndJudgedLikeDefect)
{
    paint(cv::Rect(30, 30, 20, 20), 200);
    context.settings.showAlgoDetail = 0;
    context.settings.alarmArea = 400;
    // Tool 42 has no type of its own. It measures like white area, counting grey 100 and up from
    // the lower limit, and is judged like the defect tool. With showAlgoDetail 0 the alarm area of
    // 400 replaces the stored upper limit of 0, so 361 passes.
    const int k = addRoi(rect(10, 10, 150, 100), 42, 7, 100, 0);
    const RoiEvaluation e = evaluate(k);
    EXPECT_EQ(e.result.value, 361);
    EXPECT_TRUE(e.ok);
    EXPECT_EQ(e.detail, (RoiDetailRow{42, 361, 100, 400, 7}));
    EXPECT_EQ(e.result.param, 7);
}

// 150 separate white spots of 2 by 2 pixels.
void paintSpots(cv::Mat &image)
{
    // 15 spots per row, 12 pixels apart, over 10 rows. The last one sits at (180, 120), inside the
    // ROI 5..194 by 5..154.
    for (int i = 0; i < 150; ++i)
        image(cv::Rect(12 + (i % 15) * 12, 12 + (i / 15) * 12, 2, 2)).setTo(230);
}

TEST_F(RoiToolTest, whiteSpotCountCountsEverySpotButStoresAtMost99Boxes)
{
    paintSpots(work);
    struct Case {
        int upper;
        bool ok;
    };
    for (const Case &c : {Case{120, false}, Case{149, false}, Case{150, true}}) {
        record.roiCount[kPos] = 0;
        CammerSingleton::clearRoiList(record.roiShapes[kPos]);
        const int k = addRoi(rect(5, 5, 190, 150), ToolWhiteSpotCount, 1, 128, c.upper);
        const RoiEvaluation e = evaluate(k);
        EXPECT_EQ(e.result.value, 150);
        EXPECT_EQ(view->roiValue[kPos][k], 150);
        // All 150 spots are counted, but only 99 boxes are stored.
        EXPECT_EQ(boxCount(k), 99);
        // The count passes only when the upper limit is at least 150.
        EXPECT_EQ(e.ok, c.ok) << c.upper;
        EXPECT_TRUE(e.detail.isEmpty());
    }
}

TEST_F(RoiToolTest, whiteSpotCountWithElementSizeZeroUsesOnePixel)
{
    work.at<uchar>(50, 50) = 255;
    work.at<uchar>(50, 80) = 255;
    // A parameter of 0 gives a one-pixel element, so the two single pixels remain two spots.
    const int k = addRoi(rect(5, 5, 190, 150), ToolWhiteSpotCount, 0, 128, 5);
    EXPECT_EQ(evaluate(k).result.value, 2);
}

TEST_F(RoiToolTest, whiteSpotCountClosesBeforeCounting)
{
    // Two halves one pixel apart close into one spot with a 3 by 3 element.
    paint(cv::Rect(40, 40, 6, 6), 240);
    // The halves cover columns 40..45 and 47..52, leaving column 46 between them.
    paint(cv::Rect(47, 40, 6, 6), 240);
    const int k = addRoi(rect(5, 5, 190, 150), ToolWhiteSpotCount, 3, 128, 5);
    EXPECT_EQ(evaluate(k).result.value, 1);
}

class DefectToolTest : public RoiToolTest
{
protected:
    void SetUp() override
    {
        RoiToolTest::SetUp();
        // The model is trained on two samples of the plain background. The block at 250 is painted
        // only after training, so it is the defect.
        roi = addRoi(rect(20, 20, 100, 80), ToolDefect, 1, 5, 361);
        model.init(100, 80, view->roiMasks[kPos][roi], DefectModel::PixelBounds);
        model.addSample(work(cv::Rect(20, 20, 100, 80)));
        model.addSample(work(cv::Rect(20, 20, 100, 80)));
        model.build(5, 1, 100, 150);
        paint(cv::Rect(40, 30, 20, 20), 250);  // the defect
    }
    int roi = 0;
    DefectModel model;
};

TEST_F(DefectToolTest, areaAboveTheLimitIsNg)
{
    struct Case {
        int upper;
        int templateIsNg;
        bool ok;
    };
    // With templateIsNg 0 the ROI passes when the area is at most the upper limit, so 361 passes
    // at 361 but not at 360. With templateIsNg 1 it passes when the area reaches the limit: 361
    // passes at 360 and 361 but fails at 362.
    const Case cases[] = {{361, 0, true}, {360, 0, false}, {361, 1, true}, {362, 1, false}, {360, 1, true}};
    for (const Case &c : cases) {
        record.upperLimit[kPos][roi] = c.upper;
        context.settings.templateIsNg = c.templateIsNg;
        const RoiEvaluation e = evaluate(roi, &model);
        EXPECT_EQ(e.result.value, 361);
        EXPECT_EQ(e.ok, c.ok) << c.upper << " templateIsNg " << c.templateIsNg;
        EXPECT_EQ(e.detail, (RoiDetailRow{ToolDefect, 361, 5, c.upper, 1}));
        EXPECT_EQ(e.result.lower, 5);
        EXPECT_EQ(e.result.upper, c.upper);
        EXPECT_EQ(e.result.param, 1);
    }
    EXPECT_EQ(box(roi, 1), (NgBoxCell{40, 30, 60, 50}));
}

TEST_F(DefectToolTest, withoutDetailTheGlobalFilterAndAlarmAreaApply)
{
    // The 20 by 20 defect is painted back to background, leaving an 8 by 8 defect with contour
    // area 7 x 7 = 49.
    paint(cv::Rect(40, 30, 20, 20), 10);
    paint(cv::Rect(40, 30, 8, 8), 250);  // a smaller defect
    context.settings.showAlgoDetail = 0;
    context.settings.alarmArea = 40;
    context.settings.filterSize = 10;  // larger than the defect: opened away
    RoiEvaluation e = evaluate(roi, &model);
    EXPECT_EQ(e.result.value, 0);
    EXPECT_TRUE(e.ok);
    // Without detail, the alarm area of 40 stands in for the upper limit in the row. The ROI's
    // parameter 1 is still listed there.
    EXPECT_EQ(e.detail, (RoiDetailRow{ToolDefect, 0, 5, 40, 1}));
    context.settings.filterSize = 0;  // read as 1
    e = evaluate(roi, &model);
    // With a one-pixel element the 8 by 8 defect survives: 49 exceeds 40, so it is NG.
    EXPECT_EQ(e.result.value, 49);
    EXPECT_FALSE(e.ok);
}

TEST_F(DefectToolTest, modelThatCannotBeUsedIsNotTrainedInsteadOfMeasuringNothing)
{
    DefectModel untrained;
    DefectModel withoutSamples;
    withoutSamples.init(100, 80, view->roiMasks[kPos][roi], DefectModel::PixelBounds);
    withoutSamples.build(5, 1, 100, 150);
    DefectModel bestWithoutSamples;
    bestWithoutSamples.init(100, 80, view->roiMasks[kPos][roi], DefectModel::PixelBounds);
    bestWithoutSamples.build(5, DefectModel::kBestSampleFactor, 100, 150);
    DefectModel otherSize;
    otherSize.init(50, 40, cv::Mat(40, 50, CV_8UC1, cv::Scalar(255)), DefectModel::PixelBounds);
    otherSize.addSample(work(cv::Rect(20, 20, 50, 40)));
    otherSize.build(5, 1, 100, 150);
    const std::pair<const char *, const DefectModel *> cases[] = {
        {"untrained", &untrained},
        {"no model", nullptr},
        {"trained without a sample", &withoutSamples},
        {"best-sample mode without a sample", &bestWithoutSamples},
        {"trained for another ROI size", &otherSize},
    };
    for (const auto &c : cases) {
        // The 77 left in place shows that an untrained ROI leaves the view's value untouched,
        // because evaluate applies no outcome on an error.
        view->roiValue[kPos][roi] = 77;
        const RoiEvaluation e = evaluate(roi, c.second);
        EXPECT_EQ(e.errorCode, RoiPositionUntrained) << c.first;
        EXPECT_FALSE(e.evaluated) << c.first;
        EXPECT_EQ(view->roiValue[kPos][roi], 77) << c.first;
    }
}

TEST_F(RoiToolTest, unmeasuredDefectTypeIsJudgedLikeTheDefectTool)
{
    paint(cv::Rect(30, 30, 20, 20), 250);
    context.settings.templateIsNg = 1;
    // This type reports 0 whatever lies in the ROI. With templateIsNg, 0 falls short of the limit
    // of 10, so it is NG.
    const int k = addRoi(rect(10, 10, 100, 100), ToolDefectUnmeasured, 0, 0, 10);
    const RoiEvaluation e = evaluate(k);
    EXPECT_EQ(e.result.value, 0);
    EXPECT_FALSE(e.ok) << "0 is below the limit of 10 with templateIsNg";
    EXPECT_EQ(e.detail, (RoiDetailRow{ToolDefectUnmeasured, 0, 0, 10, 0}));
}

TEST_F(RoiToolTest, similarityIsTheBestCorrelationInPercent)
{
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            work.at<uchar>(y, x) = static_cast<uchar>((x * 7 + y * 3) % 200);
    // For similarity the lower limit is the minimum percentage; the result reports upper and param
    // as -1.
    const int k = addRoi(rect(20, 20, 60, 40), ToolSimilarity, 0, 90, 0);
    SimilarityModel model;
    model.init(60, 40, view->roiMasks[kPos][k]);
    model.addSample(work(cv::Rect(20, 20, 60, 40)).clone());
    model.build();

    RoiEvaluation e = evaluate(k, nullptr, &model);
    EXPECT_EQ(e.result.value, 100);
    EXPECT_TRUE(e.ok);
    EXPECT_EQ(e.result.lower, 90);
    EXPECT_EQ(e.result.upper, -1);
    EXPECT_EQ(e.result.param, -1);
    EXPECT_TRUE(e.detail.isEmpty());
    EXPECT_EQ(boxCount(k), 0);

    record.lowerLimit[kPos][k] = 100;
    EXPECT_TRUE(evaluate(k, nullptr, &model).ok);
    record.lowerLimit[kPos][k] = 101;
    EXPECT_FALSE(evaluate(k, nullptr, &model).ok);

    // The inverted pattern scores 0, not a negative number, and fails the minimum.
    work = 255 - work;
    e = evaluate(k, nullptr, &model);
    EXPECT_EQ(e.result.value, 0);
    EXPECT_FALSE(e.ok);
}

TEST_F(RoiToolTest, temperatureIsAskedOfTheCameraAndJudgedAgainstEitherBoundOrder)
{
    ScriptedProbe probe;
    probe.reply = QJsonObject{{"value", 85.7}, {"point_x", 0.5}, {"point_y", 0.25}};
    context.temperatureProbe = &probe;
    // The lower limit's low 16 bits read as a signed value, 0xFFD8 = -40. The parameter's low
    // half, 2, is what the detail row shows.
    const int packed = (3 << 16) | 0xFFD8;  // low half -40, camera settings above
    const int k = addRoi(rect(10, 10, 30, 30), ToolTemperature, (7 << 16) | 2, packed, 600);
    RoiEvaluation e = evaluate(k);
    EXPECT_EQ(probe.asked, (QList<QPair<int, int>>{{kPos, k}}));
    // 85.7 is truncated to 85.
    EXPECT_EQ(e.result.value, 85);
    EXPECT_TRUE(e.ok);
    EXPECT_TRUE(e.measured);
    EXPECT_EQ(e.detail, (RoiDetailRow{ToolTemperature, 85, -40, 600, 2}));
    EXPECT_EQ(e.result.lower, -1);
    EXPECT_EQ(e.result.upper, -1);
    EXPECT_EQ(e.result.param, -1);
    EXPECT_EQ(registerList, (QList<int>{85}));
    // The spot's fractions are scaled by the frame size: 0.5 x 200 = 100 and 0.25 x 160 = 40.
    EXPECT_EQ(box(k, 0), (NgBoxCell{100, 40, 0, 0}));

    record.lowerLimit[kPos][k] = 600;
    record.upperLimit[kPos][k] = packed;
    EXPECT_TRUE(evaluate(k).ok) << "bounds stored the other way round give the same range";

    probe.reply = QJsonObject{{"value", 600.9}};
    e = evaluate(k);
    EXPECT_TRUE(e.ok) << "600.9 truncates to 600";
    // A reply without point_x or point_y places no spot.
    EXPECT_EQ(box(k, 0), (NgBoxCell{-1, -1, 0, 0}));
    probe.reply = QJsonObject{{"value", -41.0}};
    EXPECT_FALSE(evaluate(k).ok);
}

TEST_F(RoiToolTest, temperatureWithoutReplyIsNgAndLogged)
{
    ScriptedProbe probe;
    context.temperatureProbe = &probe;
    const int k = addRoi(rect(10, 10, 30, 30), ToolTemperature, 0, -40, 600);  // 0 degrees would be OK

    // No reply and an empty object are each tried once. Both still count as evaluated, but they
    // are NG and not measured.
    for (const std::optional<QJsonObject> &reply : {std::optional<QJsonObject>(), std::optional(QJsonObject())}) {
        probe.reply = reply;
        MessageCapture log;
        const RoiEvaluation e = evaluate(k);
        EXPECT_TRUE(e.evaluated);
        EXPECT_FALSE(e.ok);
        EXPECT_FALSE(e.measured);
        EXPECT_FALSE(view->roiOk[kPos][k]);
        EXPECT_EQ(box(k, 0), (NgBoxCell{-1, -1, 0, 0}));
        EXPECT_TRUE(log.contains("gave no temperature")) << log.all().join("\n").toStdString();
    }
    // The register list is positional: each unanswered query still takes its
    // place, as 0, so later temperatures stay in their registers.
    EXPECT_EQ(registerList, (QList<int>{0, 0}));

    context.temperatureProbe = nullptr;
    // Without a probe the ROI is NG as well.
    EXPECT_FALSE(evaluate(k).ok);
}

TEST_F(RoiToolTest, similarityWithoutAVectorOfTheRoisSizeIsNotTrained)
{
    const int k = addRoi(rect(20, 20, 60, 40), ToolSimilarity, 0, 0, 0);  // a minimum of 0 passes anything
    SimilarityModel empty;
    empty.init(60, 40, view->roiMasks[kPos][k]);
    empty.build();
    SimilarityModel otherSize;
    otherSize.init(30, 30, cv::Mat(30, 30, CV_8UC1, cv::Scalar(255)));
    otherSize.addSample(work(cv::Rect(0, 0, 30, 30)).clone());
    otherSize.build();
    const std::pair<const char *, const SimilarityModel *> cases[] = {
        {"no model", nullptr}, {"no vector", &empty}, {"trained for another ROI size", &otherSize}};
    for (const auto &c : cases)
        EXPECT_EQ(evaluate(k, nullptr, c.second).errorCode, RoiPositionUntrained) << c.first;
}

TEST_F(RoiToolTest, spotThatIsNoNumberOrLiesBeyondAnIntIsNotPlaced)
{
    ScriptedProbe probe;
    context.temperatureProbe = &probe;
    const int k = addRoi(rect(10, 10, 30, 30), ToolTemperature, 0, -40, 600);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // NaN, infinity, values whose scaled position does not fit an int, a string and null each
    // leave the spot unplaced. The temperature itself is still used.
    const QJsonValue spots[] = {nan, std::numeric_limits<double>::infinity(), 1e300, -1e12, "0.5", QJsonValue::Null};
    for (const QJsonValue &x : spots) {
        probe.reply = QJsonObject{{"value", 41.0}, {"point_x", x}, {"point_y", 0.5}};
        const RoiEvaluation e = evaluate(k);
        EXPECT_TRUE(e.measured);
        EXPECT_TRUE(e.ok);
        EXPECT_EQ(e.result.value, 41);
        EXPECT_EQ(box(k, 0), (NgBoxCell{-1, -1, 0, 0})) << x.toVariant().toString().toStdString();
    }
    probe.reply = QJsonObject{{"value", 41.0}, {"point_x", 0.25}, {"point_y", 0.5}};
    evaluate(k);
    // 0.25 x 200 = 50 and 0.5 x 160 = 80.
    EXPECT_EQ(box(k, 0), (NgBoxCell{50, 80, 0, 0}));
}

TEST_F(RoiToolTest, skippedToolsGetValueZeroAndNoBoxes)
{
    for (int tool : {ToolIgnoreArea, ToolTargetLocation, ToolAngleCorrection}) {
        record.roiCount[kPos] = 0;
        CammerSingleton::clearRoiList(record.roiShapes[kPos]);
        const int k = addRoi(rect(10, 10, 30, 30), tool, 0, 0, 0);
        // These values are set first to show which of them the outcome resets.
        view->roiValue[kPos][k] = 77;
        view->ngBoxes[kPos][k][0] = {5, 0, 0, 0};
        view->roiOk[kPos][k] = true;
        // A skipped tool is not evaluated but has no error, so the outcome is applied: value 0 and
        // no boxes, while the stored true verdict stays.
        const RoiEvaluation e = evaluate(k);
        EXPECT_FALSE(e.evaluated) << tool;
        EXPECT_EQ(e.errorCode, RoiNoError);
        EXPECT_EQ(view->roiValue[kPos][k], 0);
        EXPECT_EQ(boxCount(k), 0);
        EXPECT_TRUE(view->roiOk[kPos][k]);
    }
}

TEST_F(RoiToolTest, roisThatCannotBeEvaluatedGiveTheirErrorCode)
{
    const int noMask = addRoi(rect(10, 10, 30, 30), ToolWhiteSpotArea, 0, 100, 10);
    // An empty mask and one whose size differs from the ROI's both give RoiNoMask.
    view->roiMasks[kPos][noMask] = cv::Mat();
    const int wrongMask = addRoi(rect(10, 10, 30, 30), ToolWhiteSpotArea, 0, 100, 10);
    view->roiMasks[kPos][wrongMask] = cv::Mat(5, 5, CV_8UC1, cv::Scalar(255));
    const int outside = addRoi(rect(500, 500, 30, 30), ToolWhiteSpotArea, 0, 100, 10);
    const int empty = addRoi(rect(10, 10, 30, 30), ToolWhiteSpotArea, 0, 100, 10);
    // A zero-width rectangle gives RoiNoRectangle, as does one wholly outside the frame.
    record.roiShapes[kPos][empty]->bounds = QRect(10, 10, 0, 30);
    view->roiMasks[kPos][empty] = cv::Mat(30, 1, CV_8UC1, cv::Scalar(255));

    EXPECT_EQ(evaluate(noMask).errorCode, RoiNoMask);
    EXPECT_EQ(evaluate(wrongMask).errorCode, RoiNoMask);
    EXPECT_EQ(evaluate(outside).errorCode, RoiNoRectangle);
    EXPECT_EQ(evaluate(empty).errorCode, RoiNoRectangle);
    EXPECT_FALSE(evaluate(outside).evaluated);

    // Without a valid mask the position counts as untrained. The ROI's own mask is checked first,
    // so noMask still reports RoiNoMask.
    context.validMask = cv::Mat();
    const int fine = addRoi(rect(10, 10, 30, 30), ToolWhiteSpotArea, 0, 100, 10);
    EXPECT_EQ(evaluate(fine).errorCode, RoiPositionUntrained);
    EXPECT_EQ(evaluate(noMask).errorCode, RoiNoMask) << "the mask is checked first";
}

TEST_F(RoiToolTest, roiLeavingTheFrameIsCutToIt)
{
    // A polygon whose point was dragged beyond the right and bottom edges.
    auto *polygon = new RePolygon();
    // The polygon reaches x 260 and y 220 in a 200 by 160 frame. It is cut to the frame, a message
    // is logged, and the block inside is still measured at 361.
    polygon->loadJson(QJsonObject{{"points", QJsonArray{QJsonObject{{"x", 150}, {"y", 100}},
                                                         QJsonObject{{"x", 260}, {"y", 100}},
                                                         QJsonObject{{"x", 150}, {"y", 220}}}}});
    paint(cv::Rect(160, 110, 20, 20), 200);
    const int k = addRoi(polygon, ToolWhiteSpotArea, 0, 100, 1000);
    MessageCapture log;
    const RoiEvaluation e = evaluate(k);
    EXPECT_EQ(e.errorCode, RoiNoError);
    EXPECT_EQ(e.result.value, 361);
    EXPECT_TRUE(log.contains("reaches outside"));
}

TEST_F(RoiToolTest, laterRoiOverwritesTheDefectMapWhereRectanglesOverlap)
{
    paint(cv::Rect(50, 50, 20, 20), 200);
    const int first = addRoi(rect(10, 10, 100, 100), ToolWhiteSpotArea, 0, 100, 1000);
    // The second rectangle covers 60..159 by 60..149 and finds nothing in grey 0..5. It overwrites
    // the 10 by 10 corner it shares with the first block's marks: 400 - 100 = 300.
    const int second = addRoi(rect(60, 60, 100, 90), ToolBlackSpotArea, 0, 5, 1000);
    evaluate(first);
    EXPECT_EQ(cv::countNonZero(view->defectMap), 400);
    evaluate(second);
    EXPECT_EQ(cv::countNonZero(view->defectMap(cv::Rect(60, 60, 10, 10))), 0);
    EXPECT_EQ(cv::countNonZero(view->defectMap), 300);
}

TEST_F(RoiToolTest, validMaskLimitsTheGreyRangeTools)
{
    paint(cv::Rect(30, 30, 20, 20), 200);
    // The valid mask blanks the block's left half.
    context.validMask(cv::Rect(30, 30, 10, 20)).setTo(0);
    const int k = addRoi(rect(10, 10, 100, 100), ToolWhiteSpotArea, 0, 100, 1000);
    EXPECT_EQ(evaluate(k).result.value, 171);  // the 10 by 20 half left: 9 x 19
}

TEST_F(RoiToolTest, previewMeasuresTheEditCopyWithoutBoxesOrVerdict)
{
    // The preview measures the shown sample, index 1, which carries the 150 spots.
    TemplateSampleSet &samples = view->templateSamples[kPos];
    cv::Mat shown(kHeight, kWidth, CV_8UC1, cv::Scalar(10));
    paintSpots(shown);
    samples.samples = {PackedFrame(), PackedFrame(shown)};
    samples.present = {false, true};
    samples.count = 1;
    samples.shown = 1;

    // An upper limit of 120 would fail 150 spots. The preview sets the value but clears the boxes
    // and leaves the stored verdict as it was.
    const int k = addEditRoi(rect(5, 5, 190, 150), ToolWhiteSpotCount, 1, 128, 120);
    view->roiOk[kPos][k] = true;
    view->ngBoxes[kPos][k][0] = {7, 0, 0, 0};
    EXPECT_TRUE(previewRoiTool(kPos, k, context));
    EXPECT_EQ(view->roiValue[kPos][k], 150);
    EXPECT_EQ(boxCount(k), 0);
    EXPECT_TRUE(view->roiOk[kPos][k]);
    EXPECT_TRUE(view->previewActive);
    // The defect map marks every spot pixel, 150 x 4 = 600.
    EXPECT_EQ(cv::countNonZero(view->defectMap), 600);
}

TEST_F(RoiToolTest, previewOfModelToolsOnlyRepaints)
{
    view->templateSamples[kPos].samples = {PackedFrame(work)};
    for (int tool : {ToolDefect, ToolSimilarity, ToolIgnoreArea, ToolTargetLocation, ToolAngleCorrection}) {
        edit.roiCount[kPos] = 0;
        CammerSingleton::clearRoiList(edit.roiShapes[kPos]);
        // The model tools and skipped tools preview without measuring. The call succeeds, but it
        // only resets the value to 0 and does not set previewActive.
        const int k = addEditRoi(rect(5, 5, 50, 50), tool, 0, 0, 0);
        view->roiValue[kPos][k] = 9;
        view->previewActive = false;
        EXPECT_TRUE(previewRoiTool(kPos, k, context)) << tool;
        EXPECT_EQ(view->roiValue[kPos][k], 0);
        EXPECT_FALSE(view->previewActive);
    }
    // k 5 is past the edit copy's single ROI, so the preview returns false.
    EXPECT_FALSE(previewRoiTool(kPos, 5, context)) << "beyond the edit copy's count";
}

TEST_F(RoiToolTest, previewOfAColourCameraUsesItsGreyPlane)
{
    // For a colour camera the preview reads greyFrame, not a template sample.
    view->colorFrames = true;
    view->greyFrame = cv::Mat(kHeight, kWidth, CV_8UC1, cv::Scalar(0));
    view->greyFrame(cv::Rect(20, 20, 20, 20)).setTo(200);
    // The upper limit of 0 does not matter, because the preview gives no verdict.
    const int k = addEditRoi(rect(5, 5, 100, 100), ToolWhiteSpotArea, 0, 100, 0);
    context.validMask = cv::Mat();  // not trained yet: every pixel counts
    EXPECT_TRUE(previewRoiTool(kPos, k, context));
    EXPECT_EQ(view->roiValue[kPos][k], 361);
}

TEST(GreyRange, boundsAreInclusive)
{
    const cv::Mat source = (cv::Mat_<uchar>(1, 6) << 0, 49, 50, 120, 200, 201);
    cv::Mat out;
    // Both bounds are inclusive: 50 and 200 are set, 49 and 201 are not.
    greyRangeMask(source, out, 50, 200);
    const cv::Mat expected = (cv::Mat_<uchar>(1, 6) << 0, 0, 255, 255, 255, 0);
    EXPECT_EQ(cv::countNonZero(out != expected), 0);
}

TEST(ToolElementSize, neverBelowOne)
{
    ToolSettings settings;
    settings.minSpot = 0;
    settings.filterSize = 0;
    settings.showAlgoDetail = 0;
    // The spot tool takes its size from minSpot. The defect tool takes it from filterSize without
    // detail and from its own parameter with detail. White spot count takes its parameter. Sizes
    // of 0 or below become 1, and similarity always gets 1.
    EXPECT_EQ(toolElementSize(RoiTool{ToolSpot, 0, 0, 0}, settings), 1);
    EXPECT_EQ(toolElementSize(RoiTool{ToolDefect, 9, 0, 0}, settings), 1);
    settings.showAlgoDetail = 1;
    EXPECT_EQ(toolElementSize(RoiTool{ToolDefect, 9, 0, 0}, settings), 9);
    EXPECT_EQ(toolElementSize(RoiTool{ToolDefect, -4, 0, 0}, settings), 1);
    EXPECT_EQ(toolElementSize(RoiTool{ToolWhiteSpotCount, 0, 0, 0}, settings), 1);
    EXPECT_EQ(toolElementSize(RoiTool{ToolSimilarity, 5, 0, 0}, settings), 1);
}

TEST(ToolElementSize, storedSizesAreHeldToThePanelsRange)
{
    constexpr int kMax = std::numeric_limits<int>::max();
    struct Case {
        const char *what;
        RoiTool tool;
        int showAlgoDetail, filterSize, minSpot;
        int size;
    };
    // Stored sizes are capped: the defect tool at 10, whether the size is per ROI or global, white
    // spot count at 100, and the spot-type tools at 20 through minSpot. Values at or below a cap
    // pass through unchanged.
    const Case cases[] = {
        {"defect, per-ROI size 1000", {ToolDefect, 1000, 0, 0}, 1, 3, 1, 10},
        {"defect, per-ROI size 65280", {ToolDefect, 65280, 0, 0}, 1, 3, 1, 10},
        {"defect, per-ROI size at the int limit", {ToolDefect, kMax, 0, 0}, 1, 3, 1, 10},
        {"defect, per-ROI size 10", {ToolDefect, 10, 0, 0}, 1, 3, 1, 10},
        {"defect, global size 1000", {ToolDefect, 3, 0, 0}, 0, 1000, 1, 10},
        {"white-spot count 65280", {ToolWhiteSpotCount, 65280, 0, 0}, 0, 3, 1, 100},
        {"white-spot count 100", {ToolWhiteSpotCount, 100, 0, 0}, 0, 3, 1, 100},
        {"spot, minimum spot 5000", {ToolSpot, 0, 0, 0}, 0, 3, 5000, 20},
        {"black-spot area, minimum spot at the int limit", {ToolBlackSpotArea, 0, 0, 0}, 0, 3, kMax, 20},
        {"unknown type, minimum spot 20", {42, 0, 0, 0}, 0, 3, 20, 20},
    };
    for (const Case &c : cases) {
        ToolSettings settings;
        settings.showAlgoDetail = c.showAlgoDetail;
        settings.filterSize = c.filterSize;
        settings.minSpot = c.minSpot;
        EXPECT_EQ(toolElementSize(c.tool, settings), c.size) << c.what;
    }
}

TEST(ToolNames, eachToolHasItsName)
{
    // Indices 0, 8 and 11, as well as -1, all get the defect tool's name.
    const std::pair<int, const char *> cases[] = {
        {0, "缺陷检测"}, {1, "斑点检测"}, {2, "忽略区域"}, {3, "目标定位"}, {4, "黑斑面积"}, {5, "白斑面积"},
        {6, "相似度"},   {7, "白斑个数"}, {8, "缺陷检测"}, {9, "温度报警"}, {10, "角度矫正"}, {11, "缺陷检测"},
        {-1, "缺陷检测"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(detectToolName(c.first), QString::fromUtf8(c.second)) << c.first;
}

}  // namespace
