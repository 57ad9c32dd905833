// The detection run: per-ROI tools, the camera's verdict, error records,
// and what goes to the operation log, the register list, the publishing
// link and the result store, in order.
#include "detection/engine/detectengine.h"

#include "enginerig.h"
#include "enginetestframes.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

namespace {

constexpr int kT = EngineRig::kPosition;
// The defect area spans x 20 to 70 and y 20 to 60, so kBlob at x 35 to 43 and y 30 to 36 lies
// wholly inside it.
const cv::Rect kDefectArea(20, 20, 50, 40);
const cv::Rect kBlob(35, 30, 8, 6);
constexpr int kFlatGrey = 70;
constexpr int kWhite = 250;

// A scene whose defect area is plain, so a single template sample gives a
// tight grey range there.
cv::Mat templateFrame()
{
    // The defect area is flattened to one grey on top of the seeded scene, so the templates and
    // the live frames built from this function match pixel for pixel there.
    cv::Mat frame = syntheticScene(cv::Size(160, 120), 5);
    frame(kDefectArea).setTo(kFlatGrey);
    return frame;
}

cv::Mat withBlob(const cv::Mat &frame, cv::Rect blob = kBlob, int grey = kWhite)
{
    // The frame is cloned before painting, so the caller's frame, often the template, is left
    // unchanged.
    cv::Mat out = frame.clone();
    out(blob).setTo(grey);
    return out;
}

// One ROI of every image tool, limits set so that the template itself is OK.
void addMixedTools(EngineRig &rig)
{
    // Spot and Similarity share one rectangle, and WhiteSpotArea and WhiteSpotCount share another,
    // so the same pixels are judged by two tools. The tests expect the ROI indices 0 to 5 in the
    // order added here.
    rig.addRoi(kT, ToolDefect, kDefectArea, 3, 10, 0);
    // The fourth argument packs 0 into the low byte and 255 into the next byte.
    rig.addRoi(kT, ToolSpot, cv::Rect(90, 10, 60, 40), 0 | (255 << 8), 0, 100000);
    rig.addRoi(kT, ToolBlackSpotArea, cv::Rect(90, 60, 60, 50), 0, 10, 0);
    rig.addRoi(kT, ToolWhiteSpotArea, cv::Rect(10, 70, 60, 40), 0, kWhite, 0);
    rig.addRoi(kT, ToolSimilarity, cv::Rect(90, 10, 60, 40), 0, 90, 0);
    rig.addRoi(kT, ToolWhiteSpotCount, cv::Rect(10, 70, 60, 40), 1, kWhite, 0);
}

// A busy 1080p mould: 2500 inserts, pins and cavities of 8 to 80 pixels.
cv::Mat busyMould(int seed)
{
    // Odd indices draw filled rectangles and even ones draw anti-aliased circles. The fixed seed
    // makes the mould the same on every call with that seed.
    constexpr int kShapes = 2500;
    cv::Mat img(cv::Size(1920, 1080), CV_8UC1, cv::Scalar(40));
    cv::RNG rng(static_cast<uint64_t>(seed));
    for (int i = 0; i < kShapes; ++i) {
        const int grey = rng.uniform(90, 240);
        const cv::Point c(rng.uniform(0, img.cols), rng.uniform(0, img.rows));
        const int r = rng.uniform(4, 40);
        if (i % 2)
            cv::rectangle(img, cv::Rect(c.x - r, c.y - r / 2, 2 * r, r), cv::Scalar(grey), cv::FILLED);
        else
            cv::circle(img, c, r, cv::Scalar(grey), cv::FILLED, cv::LINE_AA);
    }
    // The light blur softens shape edges, so edges in the noisy live frames are not sharper than
    // in the template.
    cv::GaussianBlur(img, img, cv::Size(3, 3), 0.8);
    return img;
}

QString runError(int code)
{
    // Builds the log line expected for a ROI that could not be run: camera, position, then the
    // error code.
    return QStringLiteral("REG RUN ERROR = %1, %2, %3").arg(EngineRig::kCamera).arg(kT).arg(code);
}

}  // namespace

TEST(DetectRun, IdenticalFrameIsOkAndPublishedAndStored)
{
    EngineRig rig;
    addMixedTools(rig);
    rig.setTemplates(kT, {templateFrame()});
    rig.build();
    rig.detect(templateFrame());

    // On an identical frame, the camera verdict and both of its parts must be OK.
    EXPECT_TRUE(rig.view->resultOk);
    EXPECT_TRUE(rig.view->visualOk);
    EXPECT_TRUE(rig.view->temperatureOk);
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(rig.view->roiOk[kT][i]) << "ROI " << i;
    EXPECT_EQ(rig.view->roiValue[kT][4], 100);  // similarity in percent

    // Exactly one published entry and one stored round are expected for one detection.
    ASSERT_EQ(rig.host.entries.size(), 1);
    const DetectEntry &entry = rig.host.entries[0];
    EXPECT_EQ(entry.camera, EngineRig::kCamera);
    EXPECT_EQ(entry.detect, kT);
    EXPECT_EQ(entry.results.size(), 6);
    // The result keys seen here join camera, position and ROI index, so "0;1;4" is the fifth ROI,
    // the similarity tool, and it carries that ROI's lower limit of 90.
    EXPECT_EQ(entry.results.value("0;1;4").toolType, ToolSimilarity);
    EXPECT_EQ(entry.results.value("0;1;4").lower, 90);

    ASSERT_EQ(rig.host.rounds.size(), 1);
    const DetectRound &round = rig.host.rounds[0];
    EXPECT_EQ(round.detect, kT);
    // The stored round writes OK as 1 and NG as 0, both for the whole camera and for each ROI.
    EXPECT_EQ(round.result, 1);
    EXPECT_EQ(round.roiResults, QList<int>({1, 1, 1, 1, 1, 1}));
    ASSERT_EQ(round.roiDetails.size(), 6);
    // The first value of a detail row is the ROI's tool type.
    EXPECT_EQ(round.roiDetails[0].value(0), ToolDefect);
    EXPECT_TRUE(round.roiDetails[3].isEmpty());  // area tools store no detail row
    EXPECT_TRUE(round.detectStart.isValid());
    // No error record is written when every ROI could be evaluated.
    EXPECT_TRUE(rig.host.records.isEmpty());
}

TEST(DetectRun, WhiteBlobInADefectRoiIsNgWithItsBox)
{
    EngineRig rig;
    addMixedTools(rig);
    rig.setTemplates(kT, {templateFrame()});
    rig.build();
    rig.detect(withBlob(templateFrame()));

    EXPECT_FALSE(rig.view->resultOk);
    EXPECT_FALSE(rig.view->visualOk);
    EXPECT_TRUE(rig.view->temperatureOk);
    EXPECT_FALSE(rig.view->roiOk[kT][0]);
    for (int i = 1; i < 6; ++i)
        EXPECT_TRUE(rig.view->roiOk[kT][i]) << "ROI " << i;
    // The blob's measured value must exceed the configured alarm area for the defect ROI to turn
    // NG.
    EXPECT_GT(rig.view->roiValue[kT][0], rig.settings.alarmArea);

    const NgBoxCells &cells = rig.view->ngBoxes[kT][0];
    EXPECT_EQ(cells[0][0], 1);
    // The box cell holds left, top, right and bottom, so kBlob gives 35, 30, 43, 36.
    EXPECT_EQ(cells[1], (NgBoxCell{kBlob.x, kBlob.y, kBlob.x + kBlob.width, kBlob.y + kBlob.height}));
    // Row 33 and column 39 lie inside the blob, so the defect map marks that pixel with 255.
    EXPECT_EQ(rig.view->defectMap.at<uchar>(kBlob.y + 3, kBlob.x + 4), 255);
    // The rectangle from x 90 to 150 and y 10 to 110 covers the right-hand ROIs, and none of their
    // pixels may be marked.
    EXPECT_EQ(cv::countNonZero(rig.view->defectMap(cv::Rect(90, 10, 60, 100))), 0);

    // Every later ROI publishes the camera's verdict so far: NG.
    const DetectEntry &entry = rig.host.entries.value(0);
    EXPECT_FALSE(entry.results.value("0;1;0").ok);
    EXPECT_FALSE(entry.results.value("0;1;5").ok);
    EXPECT_EQ(rig.host.rounds.value(0).result, 0);
    // Only the defect ROI is 0 in the stored row, while the other five stay 1 on their own
    // judgment.
    EXPECT_EQ(rig.host.rounds.value(0).roiResults, QList<int>({0, 1, 1, 1, 1, 1}));
}

TEST(DetectRun, RoisThatCannotBeEvaluatedGiveTheirCodeAndMakeTheCameraNg)
{
    struct Case {
        const char *what;
        int code;
        std::function<void(EngineRig &, int roi)> spoil;
    };
    // Each case breaks only the middle ROI. An empty or wrongly sized mask gives -1, and a
    // rectangle outside the frame gives -3.
    const Case cases[] = {
        {"empty committed mask", -1, [](EngineRig &rig, int roi) { rig.view->roiMasks[kT][roi] = cv::Mat(); }},
        {"mask of another size", -1,
         [](EngineRig &rig, int roi) { rig.view->roiMasks[kT][roi] = cv::Mat(5, 5, CV_8UC1, cv::Scalar(255)); }},
        {"rectangle outside the frame", -3,
         [](EngineRig &rig, int roi) {
             // The bounds start at (400, 300), beyond the 160 x 120 frame. The mask is resized to
             // 20 x 20 so that only the rectangle is at fault.
             rig.record->roiShapes[kT][roi]->bounds = QRect(400, 300, 20, 20);
             rig.view->roiMasks[kT][roi] = cv::Mat(20, 20, CV_8UC1, cv::Scalar(255));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EngineRig rig;
        rig.addRoi(kT, ToolWhiteSpotArea, cv::Rect(10, 10, 30, 30), 0, kWhite, 0);
        const int bad = rig.addRoi(kT, ToolWhiteSpotArea, cv::Rect(50, 10, 30, 30), 0, kWhite, 0);
        rig.addRoi(kT, ToolWhiteSpotArea, cv::Rect(90, 10, 30, 30), 0, kWhite, 0);
        rig.setTemplates(kT, {templateFrame()});
        rig.build();
        c.spoil(rig, bad);
        // A stale value is planted so the test can see that the failed ROI's value is reset to 0.
        rig.view->roiValue[kT][bad] = 77;
        rig.detect(templateFrame());

        EXPECT_FALSE(rig.view->resultOk);
        EXPECT_FALSE(rig.view->visualOk);
        EXPECT_FALSE(rig.view->roiOk[kT][bad]) << "not judged is NG on screen";
        EXPECT_EQ(rig.view->roiValue[kT][bad], 0) << "with no value of its own";
        EXPECT_EQ(rig.host.records, QStringList{runError(c.code)});
        const DetectEntry &entry = rig.host.entries.value(0);
        // The ROI that could not be evaluated publishes no result, so only ROI 0 and ROI 2 appear.
        EXPECT_EQ(entry.results.keys(), QStringList({"0;1;0", "0;1;2"}));
        EXPECT_TRUE(entry.results.value("0;1;0").ok);
        EXPECT_FALSE(entry.results.value("0;1;2").ok);  // the camera was NG by then
        // A row of only the ROIs that passed would be counted OK.
        EXPECT_EQ(rig.host.rounds.value(0).roiResults, QList<int>({1, 0, 1}));
        EXPECT_TRUE(rig.host.rounds.value(0).roiDetails.value(1).isEmpty());
        EXPECT_EQ(rig.host.rounds.value(0).result, 0);
    }
}

TEST(DetectRun, UntrainedPositionFailsEveryEvaluatedRoiWithCodeMinusTwo)
{
    EngineRig rig;
    rig.settings.detectEnable[kT] = 0;  // so construction trains nothing
    // Of the three ROIs, two are evaluated, and each gives one -2 record because nothing was
    // trained.
    rig.addRoi(kT, ToolWhiteSpotArea, cv::Rect(10, 10, 30, 30), 0, kWhite, 0);
    rig.addRoi(kT, ToolIgnoreArea, cv::Rect(50, 10, 30, 30));
    rig.addRoi(kT, ToolSpot, cv::Rect(90, 10, 30, 30), 255 << 8, 0, 100000);
    rig.build();
    rig.detect(templateFrame());

    EXPECT_FALSE(rig.view->resultOk);
    EXPECT_EQ(rig.host.records, QStringList({runError(-2), runError(-2)}));
    // No ROI produced a result, so the published entry has no results even though the camera is
    // NG.
    EXPECT_TRUE(rig.host.entries.value(0).results.isEmpty());
    ASSERT_EQ(rig.host.rounds.size(), 1) << "every ROI in error still stores the camera's NG row";
    EXPECT_EQ(rig.host.rounds[0].result, 0);
    EXPECT_EQ(rig.host.rounds[0].roiResults, QList<int>({0, 0})) << "the ignore area is never evaluated";
}

TEST(DetectRun, RoiReachingOutOfTheFrameIsInspectedWhereItLies)
{
    EngineRig rig;
    // 40 x 40 at (140, 100) in a 160 x 120 frame: only 20 x 20 lies inside.
    rig.addRoi(kT, ToolWhiteSpotArea, cv::Rect(140, 100, 40, 40), 0, kWhite, 0);
    rig.setTemplates(kT, {templateFrame()});
    rig.build();
    rig.detect(withBlob(templateFrame(), cv::Rect(150, 110, 6, 6)));

    EXPECT_FALSE(rig.view->resultOk);
    // A partly outside rectangle is clipped and evaluated, so it writes no -3 record.
    EXPECT_TRUE(rig.host.records.isEmpty());
    EXPECT_EQ(rig.view->ngBoxes[kT][0][0][0], 1);
    // The box is in frame coordinates: 150 + 6 and 110 + 6 give 156 and 116.
    EXPECT_EQ(rig.view->ngBoxes[kT][0][1], (NgBoxCell{150, 110, 156, 116}));
}

TEST(DetectRun, TemperatureReadingIsJudgedAndGoesToTheRegisterList)
{
    EngineRig rig;
    rig.addRoi(kT, ToolTemperature, cv::Rect(10, 10, 30, 30), 0, 60, 20);  // bounds in either order
    // Reply 0 answers the query for ROI 0, giving a reading and a point as fractions.
    rig.host.replies[0] = QJsonObject{{"value", 41.7}, {"point_x", 0.5}, {"point_y", 0.25}};
    rig.build();
    rig.detect(templateFrame());

    EXPECT_TRUE(rig.view->resultOk);
    // The reading 41.7 is stored as 41, which lies between 20 and 60.
    EXPECT_EQ(rig.view->roiValue[kT][0], 41);
    EXPECT_EQ(rig.host.registerValues, QList<int>{41});
    // The point is scaled by the whole frame, not the ROI: 0.5 × 160 gives 80 and 0.25 × 120 gives
    // 30.
    EXPECT_EQ(rig.view->ngBoxes[kT][0][0][0], 80);
    EXPECT_EQ(rig.view->ngBoxes[kT][0][0][1], 30);
    // The detail row keeps the limits in the order given, 60 then 20, with the value 41 between
    // the tool type and them.
    EXPECT_EQ(rig.host.rounds.value(0).roiDetails.value(0), RoiDetailRow({ToolTemperature, 41, 60, 20, 0}));
}

TEST(DetectRun, ThermalCameraThatDoesNotAnswerMakesItsRoiNgWithALogLine)
{
    EngineRig rig;
    rig.addRoi(kT, ToolWhiteSpotArea, cv::Rect(50, 10, 30, 30), 0, kWhite, 0);
    // No reply is set for ROI 1, so the thermal query for it gets no answer.
    rig.addRoi(kT, ToolTemperature, cv::Rect(10, 10, 30, 30), 0, 20, 60);
    rig.build();
    rig.detect(templateFrame());

    EXPECT_FALSE(rig.view->roiOk[kT][1]);
    EXPECT_FALSE(rig.view->temperatureOk);
    // A failed temperature ROI turns only the temperature part NG, but the camera verdict is still
    // NG.
    EXPECT_TRUE(rig.view->visualOk);
    EXPECT_FALSE(rig.view->resultOk);
    EXPECT_EQ(rig.host.records, QStringList{"TEMP READ ERROR = 0, 1, 1"});
    // A zero still goes to the register list in place of the missing reading.
    EXPECT_EQ(rig.host.registerValues, QList<int>{0}) << "the ROI keeps its register place";
    // The point is -1, -1 when no reading came back.
    EXPECT_EQ(rig.view->ngBoxes[kT][1][0][0], -1);
    EXPECT_EQ(rig.view->ngBoxes[kT][1][0][1], -1);
}

TEST(DetectRun, TemperatureNgDoesNotStopTheMachineWhenSoConfigured)
{
    struct Case {
        int noStop;
        bool cameraOk;
    };
    // With tempAlarmNoStop 1, the reading 85, above 60, leaves the camera OK. With 0, it makes the
    // camera NG. The temperature part is NG in both cases.
    for (const Case c : {Case{1, true}, Case{0, false}}) {
        EngineRig rig;
        rig.settings.tempAlarmNoStop = c.noStop;
        rig.addRoi(kT, ToolTemperature, cv::Rect(10, 10, 30, 30), 0, 20, 60);
        rig.host.replies[0] = QJsonObject{{"value", 85.0}};
        rig.build();
        rig.detect(templateFrame());
        EXPECT_EQ(rig.view->resultOk, c.cameraOk) << "tempAlarmNoStop " << c.noStop;
        EXPECT_FALSE(rig.view->temperatureOk);
        EXPECT_TRUE(rig.view->visualOk);
        EXPECT_EQ(rig.host.rounds.value(0).result, c.cameraOk ? 1 : 0);
    }
}

TEST(DetectRun, OnlyTheThermalCameraIsAskedDuringTheRunAndTheRestComesInTheOutcomeInRoiOrder)
{
    EngineRig rig;
    rig.addRoi(kT, ToolTemperature, cv::Rect(10, 10, 30, 30), 0, 20, 60);
    const int bad = rig.addRoi(kT, ToolWhiteSpotArea, cv::Rect(50, 10, 30, 30), 0, kWhite, 0);
    rig.addRoi(kT, ToolTemperature, cv::Rect(90, 10, 30, 30), 0, 20, 60);
    rig.addRoi(kT, ToolWhiteSpotArea, cv::Rect(50, 60, 30, 30), 0, kWhite, 0);
    rig.host.replies[0] = QJsonObject{{"value", 41.0}};
    rig.host.replies[2] = QJsonObject{{"value", 39.0}};
    rig.build();
    // Emptying the mask of ROI 1 makes it fail with -1 among the other ROIs.
    rig.view->roiMasks[kT][bad] = cv::Mat();
    // runDetect is called directly here, after the frame is copied in and angle and location are
    // done. This lets the test inspect the outcome before anything reaches the view or the host.
    templateFrame().copyTo(rig.view->rawFrame);
    rig.engine->alignAngle(kT);
    rig.engine->locateTarget(kT);
    const DetectOutcome outcome = rig.engine->runDetect(kT);

    // During the run, the host sees only the two thermal queries for ROIs 0 and 2.
    EXPECT_EQ(rig.host.calls, QStringList({"query 1 0", "query 1 2"}));
    // Register values follow ROI order and include only the temperature ROIs.
    EXPECT_EQ(outcome.registerValues, QList<int>({41, 39}));
    EXPECT_EQ(outcome.logLines, QStringList{runError(-1)});
    ASSERT_TRUE(outcome.entry.has_value());
    EXPECT_EQ(outcome.entry->key(), QStringLiteral("0;1"));
    ASSERT_TRUE(outcome.row.has_value());
    EXPECT_EQ(outcome.row->camera, EngineRig::kCamera);
    EXPECT_EQ(outcome.row->detect, kT);
    EXPECT_EQ(outcome.row->roiResults, QList<int>({1, 0, 1, 1}));
    EXPECT_TRUE(rig.view->resultOk) << "the view shows nothing before the outcome is applied";

    // Applying the outcome sends registers first, then records, then the entry, and finally the
    // row.
    rig.host.take(outcome);
    EXPECT_EQ(rig.host.calls, QStringList({"query 1 0", "query 1 2", "register 41", "register 39",
                                           "record " + runError(-1), "entry 0;1", "row"}));
}

TEST(DetectRun, DisabledCameraIsOkAndPublishesNothing)
{
    EngineRig rig;
    rig.settings.cameraEnable[EngineRig::kCamera] = 0;
    rig.addRoi(kT, ToolWhiteSpotArea, cv::Rect(10, 10, 30, 30), 0, kWhite, 0);
    rig.setTemplates(kT, {templateFrame()});
    rig.build();
    // Both flags are set to NG beforehand, so the test can see the disabled camera reset them to
    // OK.
    rig.view->roiOk[kT][0] = false;
    rig.view->resultOk = false;
    rig.detect(withBlob(templateFrame(), cv::Rect(15, 15, 6, 6)));

    EXPECT_TRUE(rig.view->resultOk);
    EXPECT_TRUE(rig.view->roiOk[kT][0]);
    // A disabled camera sends nothing to the host, not even an empty entry.
    EXPECT_TRUE(rig.host.calls.isEmpty());
}

TEST(DetectRun, PositionWithoutEvaluatedRoisPublishesAnEmptyEntryAndStoresNoRow)
{
    struct Case {
        const char *what;
        std::vector<int> tools;
    };
    // Ignore, location and angle ROIs are not evaluated, so a position holding only them acts like
    // one with no ROIs.
    const Case cases[] = {{"no ROI", {}},
                          {"only unevaluated tools", {ToolIgnoreArea, ToolTargetLocation, ToolAngleCorrection}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EngineRig rig;
        for (size_t k = 0; k < c.tools.size(); ++k)
            rig.addRoi(kT, c.tools[k], cv::Rect(10 + 40 * static_cast<int>(k), 10, 30, 30));
        rig.setTemplates(kT, {templateFrame()});
        rig.build();
        for (size_t k = 0; k < c.tools.size(); ++k)
            rig.view->roiValue[kT][k] = 5;
        rig.detect(templateFrame());

        EXPECT_TRUE(rig.view->resultOk);
        for (size_t k = 0; k < c.tools.size(); ++k) {
            EXPECT_EQ(rig.view->roiValue[kT][k], 0);
            EXPECT_TRUE(rig.view->roiOk[kT][k]);
        }
        // The position still publishes its empty entry, but stores no round row because no ROI was
        // evaluated.
        EXPECT_EQ(rig.host.calls, QStringList{"entry 0;1"});
        EXPECT_TRUE(rig.host.entries.value(0).results.isEmpty());
    }
}

TEST(DetectRun, BrightnessMatchingScalesTheFrameToTheTemplatesNorm)
{
    cv::Mat plain = templateFrame();
    // The ROI area is made flat at 60, so the only bright pixels there come from the 220 blob.
    plain(cv::Rect(90, 60, 40, 40)).setTo(60);
    const cv::Mat bright = withBlob(plain, cv::Rect(100, 70, 10, 10), 220);
    cv::Mat dim;
    // Halving the brightness turns the blob from 220 into 110, which is below the 200 passed for
    // the white area.
    bright.convertTo(dim, CV_8U, 0.5);
    auto whiteArea = [&](int matchBrightness, const cv::Mat &frame) {
        EngineRig rig;
        rig.settings.matchBrightness = matchBrightness;
        rig.addRoi(kT, ToolSimilarity, cv::Rect(10, 10, 40, 40), 0, 0, 0);  // trains the reference
        rig.addRoi(kT, ToolWhiteSpotArea, cv::Rect(90, 60, 40, 40), 0, 200, 100000);
        rig.setTemplates(kT, {bright});
        rig.build();
        rig.detect(frame);
        // The lambda returns the white-area value of ROI 1 for one matching setting and one frame.
        return rig.view->roiValue[kT][1];
    };
    const int onTemplate = whiteArea(1, bright);
    // A 10 x 10 square's contour runs through pixel centres 0 to 9 on each side, giving 9 × 9 =
    // 81.
    ASSERT_EQ(onTemplate, 81);  // the 10 x 10 blob's contour area
    // With matching on, the dim frame is scaled back up to the template's norm, and the blob is
    // measured at its full size again.
    EXPECT_EQ(whiteArea(1, dim), onTemplate);
    // Without matching, the blob stays at 110 and no white area is found.
    EXPECT_EQ(whiteArea(0, dim), 0);
}

TEST(DetectRun, BrightnessMatchingWithoutAReferenceInspectsTheFrameUnscaled)
{
    EngineRig rig;
    rig.settings.matchBrightness = 1;
    rig.addRoi(kT, ToolWhiteSpotArea, cv::Rect(10, 10, 30, 30), 0, kWhite, 0);
    rig.setTemplates(kT, {templateFrame()});
    rig.build();
    // No similarity ROI trains the reference here, so the norm stays 0 and matching has nothing to
    // scale to.
    ASSERT_EQ(rig.engine->referenceNorm[kT], 0.0);
    rig.detect(withBlob(templateFrame(), cv::Rect(15, 15, 6, 6)));
    EXPECT_FALSE(rig.view->roiOk[kT][0]);
    // The 250 blob is found in the unscaled frame.
    EXPECT_GT(rig.view->roiValue[kT][0], 0);
}

TEST(DetectRun, ColourCameraIsInspectedOnItsGreyOrHuePlane)
{
    struct Case {
        bool greyChannel;
        bool whiteFound;
    };
    for (const Case c : {Case{true, true}, Case{false, false}}) {
        EngineRig rig(cv::Size(160, 120), true);
        rig.view->greyChannel = c.greyChannel;
        rig.addRoi(kT, ToolWhiteSpotArea, cv::Rect(10, 10, 40, 40), 0, kWhite, 0);
        rig.build();
        cv::Mat frame(120, 160, CV_8UC4, cv::Scalar(30, 30, 30, 0));
        frame(cv::Rect(20, 20, 10, 10)).setTo(cv::Scalar(255, 255, 255, 0));  // grey 254, hue 0
        rig.detect(frame);
        EXPECT_EQ(rig.view->roiOk[kT][0], !c.whiteFound) << "grey channel " << c.greyChannel;
        // On the hue plane, white has hue 0, so neither the grey frame nor the white-area tool
        // sees the square.
        EXPECT_EQ(rig.view->greyFrame.at<uchar>(25, 25), c.greyChannel ? 254 : 0);
    }
}

TEST(RoiModelTraining, ValidMaskIsTheComplementOfIgnoreMaskAndIgnoreAreas)
{
    EngineRig rig;
    // The point at row 5, column 5 is outside every ROI, so the ignore mask alone clears it.
    rig.view->ignoreMask[kT].at<uchar>(5, 5) = 1;    // any non-zero value ignores
    rig.view->ignoreMask[kT].at<uchar>(25, 45) = 255;  // inside the ignore ROI's rectangle, outside its shape
    const int roi = rig.addRoi(kT, ToolIgnoreArea, cv::Rect(20, 20, 40, 20));
    // The shape covers the left half of its rectangle only.
    cv::Mat shape = cv::Mat::zeros(20, 40, CV_8UC1);
    // Columns 0 to 19 of the shape are set, which covers frame columns 20 to 39.
    shape.colRange(0, 20).setTo(255);
    rig.view->roiMasks[kT][roi] = shape;
    rig.build();

    const cv::Mat &valid = rig.engine->validMask[kT];
    ASSERT_EQ(valid.size(), cv::Size(160, 120));
    EXPECT_EQ(valid.at<uchar>(5, 5), 0);
    EXPECT_EQ(valid.at<uchar>(25, 25), 0);    // inside the shape: ignored
    // Row 25, column 45 falls in shape column 25, which is outside the shape. The test expects the
    // ROI's rectangle to overwrite the earlier ignore mark there with the shape's 0.
    EXPECT_EQ(valid.at<uchar>(25, 45), 255);  // the ROI's copy wins over the ignore mask
    EXPECT_EQ(valid.at<uchar>(100, 100), 255);
    EXPECT_TRUE(rig.engine->validMask[0].empty());  // position 0 is not enabled
}

TEST(RoiModelTraining, UsesPresentSamplesUpToTheCountAndKeepsTheLastNorm)
{
    const cv::Mat a = syntheticScene(cv::Size(160, 120), 1);
    const cv::Mat b = syntheticScene(cv::Size(160, 120), 2);
    const cv::Mat c = syntheticScene(cv::Size(160, 120), 3);
    struct Case {
        std::vector<bool> present;
        int count;
        cv::Mat last;
    };
    // Cases: a and c, capped at 2, give 2 vectors and end on c. Count 1 stops after a. b and c,
    // under a cap of 3, give 2 vectors and end on c.
    const Case cases[] = {{{true, false, true}, 2, c}, {{true, true, true}, 1, a}, {{false, true, true}, 3, c}};
    for (const Case &k : cases) {
        EngineRig rig;
        rig.addRoi(kT, ToolSimilarity, cv::Rect(10, 10, 40, 40), 0, 90, 0);
        rig.setTemplates(kT, {a, b, c});
        rig.view->templateSamples[kT].present = k.present;
        rig.view->templateSamples[kT].count = k.count;
        rig.build();
        EXPECT_DOUBLE_EQ(rig.engine->referenceNorm[kT], cv::norm(k.last, cv::NORM_L2));
        const int expectedVectors = static_cast<int>(std::count(k.present.begin(), k.present.end(), true));
        // For these cases, the vector count equals the smaller of the present samples and the
        // count.
        EXPECT_EQ(rig.engine->similarityModels[kT][0].vectorCount(), std::min(expectedVectors, k.count));
    }
}

// A sample read back from where it is kept learns as the same picture
// held in memory; one that cannot be read back is passed over.
TEST(RoiModelTraining, SamplesReadBackLearnAsHeldOnesAndUnreadableOnesArePassedOver)
{
    const cv::Mat a = syntheticScene(cv::Size(160, 120), 1);
    const cv::Mat b = syntheticScene(cv::Size(160, 120), 2);
    struct Case {
        const char *what;
        cv::Mat readBack;
        int vectors;
        cv::Mat last;
    };
    // A read-back copy of b trains like b held in memory. An empty read-back is skipped, leaving
    // only a, which is also the last norm.
    const Case cases[] = {{"read back", b, 2, b}, {"unreadable", cv::Mat(), 1, a}};
    for (const Case &k : cases) {
        EngineRig rig;
        rig.addRoi(kT, ToolSimilarity, cv::Rect(10, 10, 40, 40), 0, 90, 0);
        rig.setTemplates(kT, {a, b});
        const cv::Mat given = k.readBack;
        // The read-back sample stands in for the held b at index 1, and its loader returns the
        // case's picture.
        rig.view->templateSamples[kT].samples[1] = PackedFrame::readBack(b.size(), b.type(), [given] { return given; });
        rig.build();
        EXPECT_EQ(rig.engine->similarityModels[kT][0].vectorCount(), k.vectors) << k.what;
        EXPECT_DOUBLE_EQ(rig.engine->referenceNorm[kT], cv::norm(k.last, cv::NORM_L2)) << k.what;
    }
}

TEST(RoiModelTraining, RetrainingResetsModelsOfRoisThatChangedTool)
{
    EngineRig rig;
    rig.addRoi(kT, ToolDefect, kDefectArea, 3, 10, 0);
    rig.setTemplates(kT, {templateFrame()});
    rig.build();
    ASSERT_TRUE(rig.engine->defectModels[kT][0].isTrained());
    // Only the tool type is changed on the record, and then training is run again for this
    // position.
    rig.record->toolType[kT][0] = ToolWhiteSpotArea;
    rig.engine->trainRoiModels(kT);
    // Because the ROI is no longer a defect tool, its defect model is reset.
    EXPECT_FALSE(rig.engine->defectModels[kT][0].isTrained());
}

TEST(RoiPreview, MeasuresTheEditCopyAndRepaintsWithoutPublishing)
{
    EngineRig rig;
    rig.addRoi(kT, ToolWhiteSpotCount, cv::Rect(10, 10, 60, 60), 1, kWhite, 0);
    cv::Mat spots = templateFrame();
    for (int k = 0; k < 3; ++k)
        spots(cv::Rect(15 + 15 * k, 15, 5, 5)).setTo(255);
    rig.setTemplates(kT, {spots});
    // The preview reads the edit copy, so the copy is pointed at the record and given the
    // committed masks.
    rig.view->editParams = rig.record.get();
    rig.view->editRoiMasks = rig.view->roiMasks;
    rig.build();
    EXPECT_TRUE(rig.engine->previewRoi(kT, 0)) << "the view repaints";
    EXPECT_EQ(rig.view->roiValue[kT][0], 3);
    EXPECT_TRUE(rig.view->previewActive);
    // The preview repaints the view but calls nothing on the host.
    EXPECT_TRUE(rig.host.calls.isEmpty());
}

TEST(DetectRun, PositionOutsideZeroToSevenIsIgnored)
{
    EngineRig rig;
    rig.build();
    // Positions 8 and -1 fall outside 0 to 7, so neither run is judged.
    EXPECT_FALSE(rig.run(8).judged);
    EXPECT_FALSE(rig.run(-1).judged);
    // The test expects alignAngle on position 9 to return true and locateTarget on -3 to do
    // nothing, with no host calls either way.
    EXPECT_TRUE(rig.engine->alignAngle(9));
    rig.engine->locateTarget(-3);
    EXPECT_TRUE(rig.host.calls.isEmpty());
}

TEST(DetectRun, SameFrameRunFiveTimesGivesTheSameVerdictBoxesAndValues)
{
    // Angle correction, location with rotation and every image tool on one
    // frame with a defect: any value near a limit would turn OK into NG at
    // random if a run drew on chance.
    const cv::Size frame(640, 480);
    const cv::Mat templ = syntheticScene(frame, 8);
    EngineRig rig(frame);
    rig.settings.angleCorrection = 1;
    rig.settings.motionCorrection = 0;
    rig.settings.rotationCorrection = 10;
    rig.settings.maxOffset = 8000;
    rig.addRoi(kT, ToolTargetLocation, cv::Rect(260, 180, 120, 100));
    const cv::Rect defectRoi(120, 110, 160, 120);
    rig.addRoi(kT, ToolDefect, defectRoi, 3, 10, 0);
    rig.addRoi(kT, ToolSpot, cv::Rect(400, 100, 150, 120), 100 | (200 << 8), 0, 100000);
    rig.addRoi(kT, ToolBlackSpotArea, cv::Rect(380, 260, 150, 120), 0, 60, 0);
    rig.addRoi(kT, ToolWhiteSpotArea, cv::Rect(100, 280, 150, 120), 0, 220, 0);
    rig.addRoi(kT, ToolSimilarity, cv::Rect(260, 300, 120, 100), 0, 80, 0);
    rig.addRoi(kT, ToolWhiteSpotCount, cv::Rect(400, 100, 150, 120), 1, 220, 0);
    rig.setTemplates(kT, {templ, withNoise(templ, 2.0, 2), withNoise(templ, 2.0, 3)});
    rig.build();

    cv::Mat live = templ.clone();
    live(cv::Rect(defectRoi.x + 40, defectRoi.y + 30, 14, 12)).setTo(kWhite);
    // The live frame is turned 3 degrees about the centre, shifted by (6, -4) and given noise with
    // seed 9, and the same frame is reused for every run.
    live = withNoise(shifted(turned(live, cv::Point2f(320, 240), 3.0), 6, -4), 2.0, 9);

    struct Outcome {
        cv::Mat detectFrame;
        bool ok;
        std::vector<int> values;
        std::vector<bool> flags;
        std::vector<NgBoxCells> boxes;
    };
    auto run = [&] {
        rig.detect(live);
        // The detect frame is cloned because the view's buffer is reused by the next run.
        Outcome o{rig.view->detectFrame.clone(), rig.view->resultOk, {}, {}, {}};
        for (int i = 0; i < rig.record->roiCount[kT]; ++i) {
            o.values.push_back(rig.view->roiValue[kT][i]);
            o.flags.push_back(rig.view->roiOk[kT][i]);
            o.boxes.push_back(rig.view->ngBoxes[kT][i]);
        }
        return o;
    };
    const Outcome first = run();
    EXPECT_FALSE(first.ok);  // the defect is seen
    for (int r = 1; r < 5; ++r) {
        SCOPED_TRACE(r);
        const Outcome again = run();
        // An infinity norm of 0 means the two detect frames agree on every pixel.
        EXPECT_EQ(cv::norm(again.detectFrame, first.detectFrame, cv::NORM_INF), 0.0);
        EXPECT_EQ(again.ok, first.ok);
        EXPECT_EQ(again.values, first.values);
        EXPECT_EQ(again.flags, first.flags);
        EXPECT_EQ(again.boxes, first.boxes);
    }
}

TEST(DetectRun, FrameTheAngleCorrectionPutStraightIsLocatedUnturnedAndOkWhateverTheCameraNoise)
{
    // A 1080p mould turned and shifted by its play, with 50 ROIs over the
    // frame and the target in the middle. Once the angle correction has put
    // the frame straight the location must find no turn left, whatever the
    // camera noise: a turn of one angle step moves the frame's corners by
    // two pixels, and the ROIs there would see edges that are not there.
    const cv::Mat templ = busyMould(1);
    const cv::Size frame = templ.size();
    EngineRig rig(frame);
    rig.settings.angleCorrection = 1;
    rig.settings.motionCorrection = 0;
    rig.settings.rotationCorrection = 10;
    rig.settings.maxOffset = 8000;
    rig.settings.alarmArea = 100;
    rig.settings.minSpot = 3;
    const int tools[] = {ToolDefect, ToolSpot, ToolBlackSpotArea, ToolWhiteSpotArea, ToolSimilarity,
                         ToolWhiteSpotCount};
    // Ten columns at a 185 step and five rows at a 205 step place the 49 ROIs. The last one starts
    // at x 1705 and y 860, so every ROI stays inside 1920 x 1080.
    for (int i = 0; i < 49; ++i) {
        const int tool = tools[i % 6];
        // Similarity ROIs get 80 and defect ROIs get 10 as their lower value, while the other
        // tools get 220.
        const int lower = tool == ToolSimilarity ? 80 : tool == ToolDefect ? 10 : 220;
        rig.addRoi(kT, tool, cv::Rect(40 + (i % 10) * 185, 40 + (i / 10) * 205, 160, 140),
                   tool == ToolSpot ? (100 | (200 << 8)) : 3, lower, 100000);
    }
    // The 256 x 256 target at (832, 412) is centred on (960, 540), the middle of the frame.
    rig.addRoi(kT, ToolTargetLocation, cv::Rect(832, 412, 256, 256));
    rig.setTemplates(kT, {templ, withNoise(templ, 2.0, 1), withNoise(templ, 2.0, 2)});
    rig.build();

    // The play turns the frame 4 degrees about its centre and then moves it 9 right and 6 up.
    cv::Mat play = cv::getRotationMatrix2D(cv::Point2f(frame.width / 2.0f, frame.height / 2.0f), 4.0, 1.0);
    play.at<double>(0, 2) += 9.0;
    play.at<double>(1, 2) -= 6.0;
    for (int seed = 3; seed <= 7; ++seed) {
        SCOPED_TRACE(testing::Message() << "noise seed " << seed);
        cv::Mat live;
        // The area the warp uncovers is filled with 0.
        cv::warpAffine(withNoise(templ, 2.0, seed), live, play, frame, cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                       cv::Scalar(0));
        rig.detect(live);
        double angle = -1.0;
        // Location is run again on the aligned frame's search rectangle to read the turn left
        // after angle correction.
        ASSERT_TRUE(rig.engine->locateModels[kT].find(rig.view->alignedFrame(rig.engine->searchRect[kT]), nullptr,
                                                      nullptr, &angle));
        // The angle is compared exactly to 0, so any leftover step of turn fails the seed.
        EXPECT_EQ(angle, 0.0);
        EXPECT_TRUE(rig.view->resultOk);
    }
}
