// A detection returns everything it found as one value: the verdict, each
// ROI's flag, value and marks, the defect map, and what goes to the
// operation log, the Modbus list, the publishing link and the result store.
// The view shows exactly that once the outcome is applied, and the same
// frame gives the same outcome.
#include "detection/engine/detectengine.h"
#include "detection/engine/detectoutcome.h"

#include "enginerig.h"
#include "enginetestframes.h"

#include <gtest/gtest.h>

#include <functional>
#include <tuple>

namespace {

// kT is the detect position every ROI, template and view field below is indexed by.
constexpr int kT = EngineRig::kPosition;
// Blobs are painted at this grey. The same number is passed as the white-spot ROI's threshold
// argument in addRoi.
constexpr int kWhite = 250;
// kBlob (35..43, 30..36) lies inside kDefectArea (20..70, 20..60), and kSpotBlob (20..30, 80..90)
// lies inside kSpotArea (10..70, 70..110), so each blob falls in exactly one ROI.
const cv::Rect kDefectArea(20, 20, 50, 40);
const cv::Rect kSpotArea(10, 70, 60, 40);
const cv::Rect kThermalArea(90, 10, 30, 30);
const cv::Rect kBlob(35, 30, 8, 6);
const cv::Rect kSpotBlob(20, 80, 10, 10);
// Written into the view before a run, so the test can tell whether the run or applyOutcome
// overwrote a field.
constexpr int kStaleValue = 77;

// The trained template is a 160x120 synthetic scene with the defect area set to grey 70. Every
// test frame starts from it, so the only difference a detection can find is a painted blob.
cv::Mat templateFrame()
{
    cv::Mat frame = syntheticScene(cv::Size(160, 120), 5);
    frame(kDefectArea).setTo(70);
    return frame;
}

// Each call starts again from a fresh template, so blobs from one case never carry over into the
// next.
cv::Mat withBlobs(const std::vector<cv::Rect> &blobs)
{
    cv::Mat frame = templateFrame();
    for (const cv::Rect &blob : blobs)
        frame(blob).setTo(kWhite);
    return frame;
}

// The log line expected when a ROI cannot be run. It holds the rig's camera, the position and the
// code; the mask case below expects code -1.
QString runError(int code)
{
    return QStringLiteral("REG RUN ERROR = %1, %2, %3").arg(EngineRig::kCamera).arg(kT).arg(code);
}

// A defect ROI, a white-spot ROI and a temperature ROI (20 to 60 degrees).
void addThreeTools(EngineRig &rig)
{
    rig.addRoi(kT, ToolDefect, kDefectArea, 3, 10, 0);
    rig.addRoi(kT, ToolWhiteSpotArea, kSpotArea, 0, kWhite, 0);
    rig.addRoi(kT, ToolTemperature, kThermalArea, 0, 20, 60);
}

// One row of the table. The roiOk entries follow the order of addThreeTools. boxCounts is only
// checked for the first two ROIs. published and stored say whether the outcome carries an entry
// and a row.
struct Case {
    const char *what;
    std::function<void(EngineRig &)> setUp;  // after the ROIs, before training
    std::function<void(EngineRig &)> afterBuild;
    cv::Mat frame;
    bool ok;
    bool visualOk;
    bool temperatureOk;
    QList<bool> roiOk;
    QList<int> boxCounts;
    QStringList logLines;
    QList<int> registerValues;
    bool published;
    bool stored;
};

// Used where a case needs no set-up or post-build step.
void nothing(EngineRig &) {}

// Sets the host's reply under key 2, which the temperature ROI reads. Test 222 shows the point is
// a fraction of the frame: 0.5 x 160 = 80 and 0.25 x 120 = 30.
void reading(EngineRig &rig, double celsius)
{
    rig.host.replies[2] = QJsonObject{{"value", celsius}, {"point_x", 0.5}, {"point_y", 0.25}};
}

// Traced against the limits 20 to 60: a reading of 41 passes and 85 fails only the temperature.
// With no reply, the register gets 0 and a read-error line is logged. Clearing a mask after build
// fails ROI 1 with runError(-1) and no boxes, even though its blob is there. With the camera
// disabled, the verdict stays ok despite the blob, but there are no registers, no entry and no
// row.
const Case kCases[] = {
    {"the template itself", [](EngineRig &rig) { reading(rig, 41.0); }, nothing, templateFrame(), true, true, true,
     {true, true, true}, {0, 0, 0}, {}, {41}, true, true},
    {"a blob in the defect and the white-spot ROI", [](EngineRig &rig) { reading(rig, 41.0); }, nothing,
     withBlobs({kBlob, kSpotBlob}), false, false, true, {false, false, true}, {1, 1, 0}, {}, {41}, true, true},
    {"too hot", [](EngineRig &rig) { reading(rig, 85.0); }, nothing, templateFrame(), false, true, false,
     {true, true, false}, {0, 0, 0}, {}, {85}, true, true},
    {"no reading", nothing, nothing, templateFrame(), false, true, false, {true, true, false}, {0, 0, 0},
     {QStringLiteral("TEMP READ ERROR = 0, 1, 2")}, {0}, true, true},
    {"a ROI without its mask", [](EngineRig &rig) { reading(rig, 41.0); },
     [](EngineRig &rig) { rig.view->roiMasks[kT][1] = cv::Mat(); }, withBlobs({kSpotBlob}), false, false, true,
     {true, false, true}, {0, 0, 0}, {runError(-1)}, {41}, true, true},
    {"the camera switched off", [](EngineRig &rig) { rig.settings.cameraEnable[EngineRig::kCamera] = 0; }, nothing,
     withBlobs({kBlob}), true, true, true, {true, true, true}, {0, 0, 0}, {}, {}, false, false},
};

// Every result field of the view as it would be drawn.
void expectViewShows(const DetectOutcome &outcome, const DetectionView &view)
{
    EXPECT_EQ(view.resultOk, outcome.ok);
    EXPECT_EQ(view.visualOk, outcome.visualOk);
    EXPECT_EQ(view.temperatureOk, outcome.temperatureOk);
    for (size_t i = 0; i < outcome.rois.size(); ++i) {
        const RoiOutcome &roi = outcome.rois[i];
        SCOPED_TRACE(testing::Message() << "ROI " << i);
        EXPECT_EQ(view.roiOk[kT][i], roi.ok);
        EXPECT_EQ(view.roiValue[kT][i], roi.value);
        const NgBoxCells &cells = view.ngBoxes[kT][i];
        // For the temperature ROI, cell 0 holds the spot point. For the other ROIs, cell 0 starts
        // with the box count.
        if (roi.spot) {
            EXPECT_EQ(cells[0], (NgBoxCell{roi.spot->x, roi.spot->y, 0, 0}));
            continue;
        }
        ASSERT_EQ(cells[0][0], static_cast<int>(roi.boxes.size()));
        for (size_t b = 0; b < roi.boxes.size(); ++b) {
            const cv::Rect &box = roi.boxes[b];
            // Boxes are stored from cell 1 on as two corners, using the exclusive bottom-right.
            // For example, kSpotBlob (20,80,10,10) becomes {20,80,30,90}.
            EXPECT_EQ(cells[b + 1], (NgBoxCell{box.x, box.y, box.br().x, box.br().y}));
        }
    }
    // The test filled the map with 255 beforehand, so an empty outcome map must clear the view's
    // map, not leave it as it was.
    if (outcome.defectMap.empty())
        EXPECT_EQ(cv::countNonZero(view.defectMap), 0) << "no defect of an earlier frame is shown";
    else
        EXPECT_EQ(cv::norm(view.defectMap, outcome.defectMap, cv::NORM_INF), 0.0);
}

// Compares two outcomes field by field, entry results key by key. Only the verdict, the details
// and the flags of a row are compared.
void expectSameOutcome(const DetectOutcome &a, const DetectOutcome &b)
{
    EXPECT_EQ(a.ok, b.ok);
    EXPECT_EQ(a.visualOk, b.visualOk);
    EXPECT_EQ(a.temperatureOk, b.temperatureOk);
    ASSERT_EQ(a.rois.size(), b.rois.size());
    for (size_t i = 0; i < a.rois.size(); ++i) {
        EXPECT_EQ(a.rois[i].ok, b.rois[i].ok) << i;
        EXPECT_EQ(a.rois[i].value, b.rois[i].value) << i;
        EXPECT_EQ(a.rois[i].boxes, b.rois[i].boxes) << i;
        EXPECT_EQ(a.rois[i].spot, b.rois[i].spot) << i;
    }
    ASSERT_EQ(a.defectMap.empty(), b.defectMap.empty());
    if (!a.defectMap.empty())
        EXPECT_EQ(cv::norm(a.defectMap, b.defectMap, cv::NORM_INF), 0.0);
    EXPECT_EQ(a.logLines, b.logLines);
    EXPECT_EQ(a.registerValues, b.registerValues);
    ASSERT_EQ(a.entry.has_value(), b.entry.has_value());
    if (a.entry) {
        ASSERT_EQ(a.entry->results.keys(), b.entry->results.keys());
        for (const QString &key : a.entry->results.keys()) {
            const RoiResult &x = a.entry->results[key];
            const RoiResult &y = b.entry->results[key];
            EXPECT_EQ(std::tie(x.roi, x.toolType, x.value, x.lower, x.upper, x.param, x.ok),
                      std::tie(y.roi, y.toolType, y.value, y.lower, y.upper, y.param, y.ok))
                << key.toStdString();
        }
    }
    ASSERT_EQ(a.row.has_value(), b.row.has_value());
    if (a.row) {
        EXPECT_EQ(a.row->result, b.row->result);
        EXPECT_EQ(a.row->roiDetails, b.row->roiDetails);
        EXPECT_EQ(a.row->roiResults, b.row->roiResults);
    }
}

TEST(DetectOutcome, HoldsTheVerdictEveryRoiAndWhatGoesOnAndTheViewShowsExactlyThat)
{
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.what);
        EngineRig rig;
        addThreeTools(rig);
        rig.setTemplates(kT, {templateFrame()});
        c.setUp(rig);
        rig.build();
        c.afterBuild(rig);
        // What an earlier frame left in the view.
        for (int i = 0; i < 3; ++i) {
            rig.view->roiOk[kT][i] = !c.roiOk[i];
            rig.view->roiValue[kT][i] = kStaleValue;
            rig.view->ngBoxes[kT][i][0] = {5, 0, 0, 0};
        }
        rig.view->defectMap.setTo(255);
        c.frame.copyTo(rig.view->rawFrame);
        // Alignment and location run before each detection. The repeat at 216 uses the same order.
        rig.engine->alignAngle(kT);
        rig.engine->locateTarget(kT);
        const DetectOutcome outcome = rig.engine->runDetect(kT);
        // runDetect only returns the outcome. applyOutcome at 211 is the only step that writes
        // results into the view.
        EXPECT_EQ(rig.view->roiValue[kT][0], kStaleValue) << "the run itself changes no result of the view";

        ASSERT_TRUE(outcome.judged);
        EXPECT_EQ(outcome.camera, EngineRig::kCamera);
        EXPECT_EQ(outcome.detect, kT);
        EXPECT_EQ(outcome.ok, c.ok);
        EXPECT_EQ(outcome.visualOk, c.visualOk);
        EXPECT_EQ(outcome.temperatureOk, c.temperatureOk);
        ASSERT_EQ(outcome.rois.size(), 3u);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(outcome.rois[i].ok, c.roiOk[i]) << "ROI " << i;
            // The temperature ROI has no boxes to count.
            if (i < 2)
                EXPECT_EQ(static_cast<int>(outcome.rois[i].boxes.size()), c.boxCounts[i]) << "ROI " << i;
        }
        EXPECT_EQ(outcome.logLines, c.logLines);
        EXPECT_EQ(outcome.registerValues, c.registerValues);
        EXPECT_EQ(outcome.entry.has_value(), c.published);
        EXPECT_EQ(outcome.row.has_value(), c.stored);
        if (outcome.row) {
            // The row, the entry and the flags tell the same verdict.
            EXPECT_EQ(outcome.row->camera, EngineRig::kCamera);
            EXPECT_EQ(outcome.row->detect, kT);
            EXPECT_EQ(outcome.row->result, c.ok ? 1 : 0);
            QList<int> flags;
            for (bool ok : c.roiOk)
                flags << (ok ? 1 : 0);
            EXPECT_EQ(outcome.row->roiResults, flags);
            EXPECT_EQ(outcome.entry->key(), QStringLiteral("0;1"));
        }

        applyOutcome(outcome, *rig.view);
        expectViewShows(outcome, *rig.view);

        // The same frame again: the same outcome.
        c.frame.copyTo(rig.view->rawFrame);
        rig.engine->alignAngle(kT);
        rig.engine->locateTarget(kT);
        expectSameOutcome(rig.engine->runDetect(kT), outcome);
    }
}

TEST(DetectOutcome, AMeasuredRoiCarriesItsValueAndBoxesAndATemperatureItsSpot)
{
    EngineRig rig;
    addThreeTools(rig);
    rig.setTemplates(kT, {templateFrame()});
    reading(rig, 41.0);
    rig.build();
    const DetectOutcome outcome = rig.detect(withBlobs({kSpotBlob}));

    const RoiOutcome &spot = outcome.rois[1];
    EXPECT_FALSE(spot.ok);
    // The contour area of a 10x10 blob is traced through pixel centres, so it is 9 x 9 = 81, not
    // 100.
    EXPECT_EQ(spot.value, (kSpotBlob.width - 1) * (kSpotBlob.height - 1)) << "the blob's contour area";
    ASSERT_EQ(spot.boxes.size(), 1u);
    EXPECT_EQ(spot.boxes[0], kSpotBlob);
    EXPECT_EQ(cv::countNonZero(outcome.defectMap(kSpotBlob)), kSpotBlob.area());
    EXPECT_EQ(outcome.rois[2].value, 41);
    EXPECT_EQ(outcome.rois[2].spot, cv::Point(80, 30)) << "half the width, a quarter of the height";
    // The published result under this key carries the same value as the white-spot ROI.
    EXPECT_EQ(outcome.entry->results.value(QStringLiteral("0;1;1")).value, spot.value);
}

// Marks drawn on the screen and into the alarm image belong to the verdict
// shown: a ROI that could not be judged this time has none, not those of
// the frame before.
TEST(DetectOutcome, ARoiThatCouldNotBeJudgedShowsNoBoxesOfTheFrameBefore)
{
    EngineRig rig;
    rig.addRoi(kT, ToolWhiteSpotArea, kSpotArea, 0, kWhite, 0);
    rig.setTemplates(kT, {templateFrame()});
    rig.build();
    // The first detection sets up one box and a failed flag, which the second run must clear.
    rig.detect(withBlobs({kSpotBlob}));
    ASSERT_FALSE(rig.view->roiOk[kT][0]);
    ASSERT_EQ(rig.view->ngBoxes[kT][0][0][0], 1);

    // Without its mask the ROI cannot be judged. Its value must drop to 0 and its box count to 0,
    // not keep the 1 from before.
    rig.view->roiMasks[kT][0] = cv::Mat();
    rig.detect(withBlobs({kSpotBlob}));
    EXPECT_FALSE(rig.view->roiOk[kT][0]);
    EXPECT_EQ(rig.view->roiValue[kT][0], 0);
    EXPECT_EQ(rig.view->ngBoxes[kT][0][0][0], 0);
}

TEST(DetectOutcome, APositionOutsideZeroToSevenJudgesNothingAndTheViewStaysAsItWas)
{
    EngineRig rig;
    rig.addRoi(kT, ToolWhiteSpotArea, kSpotArea, 0, kWhite, 0);
    rig.build();
    rig.view->resultOk = false;
    rig.view->roiValue[kT][0] = kStaleValue;
    // -1 and kDetectPositions lie on either side of the valid range. Applying such an outcome must
    // not touch the verdict or any ROI value.
    for (int t : {-1, kDetectPositions}) {
        const DetectOutcome outcome = rig.engine->runDetect(t);
        EXPECT_FALSE(outcome.judged);
        EXPECT_FALSE(outcome.entry.has_value());
        EXPECT_FALSE(outcome.row.has_value());
        applyOutcome(outcome, *rig.view);
        EXPECT_FALSE(rig.view->resultOk);
        EXPECT_EQ(rig.view->roiValue[kT][0], kStaleValue);
    }
}

}  // namespace
