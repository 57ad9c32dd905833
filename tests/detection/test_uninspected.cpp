// A camera that could not be inspected is NG everywhere a verdict shows:
// its flags, every evaluated ROI, and a result row the statistics count NG.
#include "enginerig.h"
#include "detection/engine/uninspected.h"

#include <gtest/gtest.h>

namespace {

constexpr int kT = EngineRig::kPosition;
// The level given to each white-spot ROI here.
constexpr int kWhite = 200;

TEST(UninspectedCamera, ItsRowHasOneNgEntryPerEvaluatedRoiAndAlwaysOne)
{
    struct Case {
        const char *what;
        QList<int> tools;
        QList<int> expected;
    };
    const Case cases[] = {
        {"evaluated ROIs between skipped ones", {ToolWhiteSpotArea, ToolIgnoreArea, ToolTemperature, ToolTargetLocation},
         {0, 0}},
        {"only skipped ROIs", {ToolIgnoreArea, ToolAngleCorrection}, {0}},
        {"no ROI", {}, {0}},
    };
    for (const Case &c : cases) {
        EngineRig rig;
        for (int k = 0; k < c.tools.size(); ++k)
            rig.addRoi(kT, c.tools[k], cv::Rect(10 + 20 * k, 10, 15, 15));
        const DetectRound round = uninspectedRound(*rig.record, kT);
        EXPECT_EQ(round.detect, kT) << c.what;
        EXPECT_EQ(round.result, 0) << c.what;
        EXPECT_EQ(round.roiResults, c.expected) << c.what;
        // No tool type in the details: nothing reads as a measurement.
        EXPECT_EQ(round.roiDetails.size(), c.expected.size()) << c.what;
        for (const RoiDetailRow &detail : round.roiDetails)
            EXPECT_TRUE(detail.isEmpty()) << c.what;
    }
}

TEST(UninspectedCamera, IsNgOnEveryEvaluatedRoiWithTheLastFrameTakenAndStoresItsRow)
{
    EngineRig rig;
    const int spot = rig.addRoi(kT, ToolWhiteSpotArea, cv::Rect(10, 10, 30, 30), 0, kWhite, 0);
    const int ignore = rig.addRoi(kT, ToolIgnoreArea, cv::Rect(50, 10, 30, 30));
    const int temperature = rig.addRoi(kT, ToolTemperature, cv::Rect(90, 10, 30, 30), 0, 20, 60);
    // Values and OK flags as an earlier frame left them, so each check below shows what
    // judgeUninspected resets.
    rig.view->roiValue[kT][spot] = 35;
    rig.view->roiOk[kT][spot] = true;
    rig.view->roiOk[kT][ignore] = true;
    rig.view->roiOk[kT][temperature] = true;
    rig.view->defectMap.setTo(255);
    rig.view->rawFrame.setTo(90);  // the last frame the camera gave
    rig.view->detectFrame.setTo(10);

    // deliver hands the judged round to the view and the host, which records the calls checked
    // below.
    deliver(judgeUninspected(*rig.record, *rig.view, kT), *rig.view, rig.host);

    EXPECT_FALSE(rig.view->resultOk);
    EXPECT_FALSE(rig.view->visualOk);
    EXPECT_FALSE(rig.view->temperatureOk);
    EXPECT_FALSE(rig.view->roiOk[kT][spot]);
    EXPECT_EQ(rig.view->roiValue[kT][spot], 0) << "no value of an earlier frame";
    EXPECT_TRUE(rig.view->roiOk[kT][ignore]) << "never evaluated";
    EXPECT_FALSE(rig.view->roiOk[kT][temperature]);
    EXPECT_EQ(cv::countNonZero(rig.view->defectMap), 0) << "no defect of an earlier frame blinks";
    EXPECT_EQ(cv::countNonZero(rig.view->detectFrame != 90), 0) << "the alarm image shows the last frame taken";
    // One entry for position 0 and 1 followed by one row, with no record line.
    EXPECT_EQ(rig.host.calls, QStringList({"entry 0;1", "row"}));
    ASSERT_EQ(rig.host.rounds.size(), 1);
    EXPECT_EQ(rig.host.rounds[0].result, 0);
    // Two zeros for the two evaluated ROIs, with the ignore ROI left out.
    EXPECT_EQ(rig.host.rounds[0].roiResults, QList<int>({0, 0}));
}

}  // namespace
