// Target location: the taught region, the search window, and moving (and
// turning) the aligned frame so that the target lands on its taught centre.
#include "detection/align/targetlocate.h"
#include "detection/engine/uninspected.h"

#include "enginerig.h"
#include "enginetestframes.h"

#include <gtest/gtest.h>

namespace {

constexpr int kT = EngineRig::kPosition;
const cv::Size kFrame(320, 240);

// Sets motionCorrection to 0, which the "location switched off" case turns off again with -1, and
// maxOffset to 40. It gives position kT one template and returns the rig, so build() can follow in
// the same statement.
EngineRig &locationRig(EngineRig &rig, const cv::Mat &templ)
{
    rig.settings.motionCorrection = 0;
    rig.settings.maxOffset = 40;
    rig.setTemplates(kT, {templ});
    return rig;
}

// Mean of the per-pixel absolute difference over one area of both frames, read from channel 0.
// Later tests use it to tell a moved frame (above 20) from one put back onto the template (below
// 6).
double meanDifference(const cv::Mat &a, const cv::Mat &b, cv::Rect area)
{
    cv::Mat diff;
    cv::absdiff(a(area), b(area), diff);
    return cv::mean(diff)[0];
}

}  // namespace

// A range of -1 trains nothing and leaves mode None; 0 trains a shift-only model; a positive range
// trains a turning one.
TEST(LocateModel, ModeFollowsTheAngleRange)
{
    const cv::Mat image = syntheticScene(cv::Size(80, 60), 4);
    struct Case {
        int range;
        bool trained;
        int mode;
    };
    for (const Case c : {Case{-1, false, LocateModeNone}, Case{0, true, LocateModeShift},
                         Case{10, true, LocateModeRotate}}) {
        LocateModel model;
        // train() reports whether a model was made; 40 and 30 are the centre of the 80 x 60 image.
        EXPECT_EQ(model.train(image, c.range, 40, 30, cv::Mat()), c.trained) << c.range;
        EXPECT_EQ(model.isTrained(), c.trained);
        EXPECT_EQ(model.mode(), c.mode);
    }
}

TEST(LocateModel, FindsTheTurnOfAPartWithinHalfADegree)
{
    const cv::Mat scene = syntheticScene(kFrame, 9);
    const cv::Rect region(100, 60, 140, 120);
    const cv::Point centre(region.x + region.width / 2, region.y + region.height / 2);
    LocateModel model;
    // The region (100, 60, 140, 120) has its centre at (100 + 70, 60 + 60) = (170, 120), and an
    // angle range of 10 covers each turn tried below.
    ASSERT_TRUE(model.train(scene(region), 10, centre.x, centre.y, cv::Mat()));
    for (double turn : {4.0, -4.0, 7.5}) {
        const cv::Mat live = turned(scene, centre, turn);
        // x and y start far from 0, so a find() that never writes them fails the checks below
        // instead of passing by chance.
        int x = 99, y = 99;
        double angle = 0;
        ASSERT_TRUE(model.find(live, &x, &y, &angle)) << turn;
        EXPECT_NEAR(angle, -turn, 0.5) << turn;  // the model turned back onto the live part
        // The part is only turned about the taught centre, so the found offset is within one pixel
        // of none.
        EXPECT_LE(std::abs(x), 1) << turn;
        EXPECT_LE(std::abs(y), 1) << turn;
    }
}

TEST(TargetLocation, WithoutATargetRoiTheDefaultRegionIsTaught)
{
    EngineRig rig(kFrame);
    locationRig(rig, syntheticScene(kFrame, 1)).build();
    // (W/4, H/4) to the right and bottom edges: centre (80 + 240/2, 60 + 180/2).
    EXPECT_EQ(rig.engine->taughtCentre[kT], cv::Point(200, 150));
    // The default region (80, 60) to (320, 240) grown by maxOffset 40 starts at (40, 20). Its
    // right and bottom edges, 360 and 280, are cut to the frame's 320 and 240, giving a width of
    // 280 and a height of 220.
    EXPECT_EQ(rig.engine->searchRect[kT], cv::Rect(40, 20, 280, 220));
    EXPECT_TRUE(rig.engine->locateModels[kT].isTrained());
    // No angle range was set, so the model only shifts.
    EXPECT_EQ(rig.engine->locateModels[kT].mode(), LocateModeShift);
}

TEST(TargetLocation, SearchWindowIsCutToTheFrame)
{
    EngineRig rig(kFrame);
    locationRig(rig, syntheticScene(kFrame, 1));
    rig.settings.maxOffset = 50;
    rig.addRoi(kT, ToolTargetLocation, cv::Rect(5, 60, 100, 80));
    rig.build();
    // The ROI (5, 60, 100, 80) grown by 50 gives left -45, cut to 0; top 10; right 155; bottom
    // 190. The window is therefore (0, 10, 155, 180), and the centre is (5 + 50, 60 + 40).
    EXPECT_EQ(rig.engine->searchRect[kT], cv::Rect(0, 10, 155, 180));
    EXPECT_EQ(rig.engine->taughtCentre[kT], cv::Point(55, 100));
}

TEST(TargetLocation, OnlyTheFirstTargetRoiCounts)
{
    EngineRig rig(kFrame);
    locationRig(rig, syntheticScene(kFrame, 1));
    // The white-spot ROI ahead of the targets is no target and is passed over.
    rig.addRoi(kT, ToolWhiteSpotArea, cv::Rect(10, 10, 30, 30));
    rig.addRoi(kT, ToolTargetLocation, cv::Rect(100, 80, 60, 40));
    rig.addRoi(kT, ToolTargetLocation, cv::Rect(20, 20, 200, 200));
    rig.build();
    // The centre of the first target ROI, (100 + 30, 80 + 20). The second target ROI is never
    // used.
    EXPECT_EQ(rig.engine->taughtCentre[kT], cv::Point(130, 100));
}

TEST(TargetLocation, ShiftIsFoundAndUndone)
{
    const cv::Mat templ = syntheticScene(kFrame, 2);
    EngineRig rig(kFrame);
    locationRig(rig, templ).build();
    // Moving the live frame back leaves its last 7 columns and 3 rows with no source pixel; they
    // must come out 0 and the rest must equal the template exactly.
    rig.detect(shifted(templ, 7, 3));

    const cv::Mat &out = rig.view->detectFrame;
    const cv::Rect kept(0, 0, kFrame.width - 7, kFrame.height - 3);
    EXPECT_EQ(maxDifference(out, templ, kept), 0.0);
    EXPECT_EQ(cv::countNonZero(out.colRange(kFrame.width - 7, kFrame.width)), 0);
    EXPECT_EQ(cv::countNonZero(out.rowRange(kFrame.height - 3, kFrame.height)), 0);
}

TEST(TargetLocation, TurnedPartIsTurnedBackAboutTheTaughtCentre)
{
    const cv::Mat templ = syntheticScene(kFrame, 2);
    EngineRig rig(kFrame);
    locationRig(rig, templ);
    // A rotation correction of 10 makes the target model a turning one, as the assertion below
    // checks.
    rig.settings.rotationCorrection = 10;
    rig.addRoi(kT, ToolTargetLocation, cv::Rect(90, 60, 140, 120));
    rig.build();
    ASSERT_EQ(rig.engine->locateModels[kT].mode(), LocateModeRotate);
    const cv::Point centre = rig.engine->taughtCentre[kT];
    const cv::Mat live = shifted(turned(templ, centre, 4.0), 5, -4);
    rig.detect(live);

    // A 120 x 100 area about the centre, clear of the frame edges where the turn and shift leave
    // pixels with no source.
    const cv::Rect middle(centre.x - 60, centre.y - 50, 120, 100);
    // Before location the live middle is far from the template; after it the detect frame is close
    // to it.
    EXPECT_GT(meanDifference(live, templ, middle), 20.0);
    EXPECT_LT(meanDifference(rig.view->detectFrame, templ, middle), 6.0);
}

TEST(TargetLocation, FrameIsPassedOnUnmovedWhenLocationCannotRun)
{
    using Step = std::function<void(EngineRig &)>;
    // Stands for a step a case does not need.
    const Step nothing = [](EngineRig &) {};
    struct Case {
        const char *what;
        Step beforeBuild;
        Step afterBuild;
        cv::Mat live;
    };
    const cv::Mat templ = syntheticScene(kFrame, 2);
    const Case cases[] = {
        {"location switched off", [](EngineRig &rig) { rig.settings.motionCorrection = -1; }, nothing,
         shifted(templ, 7, 3)},
        {"target not found", nothing, nothing, cv::Mat(kFrame, CV_8UC1, cv::Scalar(90))},
        {"empty search window", nothing, [](EngineRig &rig) { rig.engine->searchRect[kT] = cv::Rect(); },
         shifted(templ, 7, 3)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EngineRig rig(kFrame);
        locationRig(rig, templ);
        c.beforeBuild(rig);
        rig.build();
        c.afterBuild(rig);
        rig.detect(c.live);
        // In every case the detect frame is the live frame, pixel for pixel.
        EXPECT_EQ(maxDifference(rig.view->detectFrame, c.live, cv::Rect(cv::Point(), kFrame)), 0.0);
    }
}

TEST(TargetLocation, SwitchingLocationOffKeepsTheTrainedModel)
{
    EngineRig rig(kFrame);
    locationRig(rig, syntheticScene(kFrame, 1)).build();
    const cv::Rect window = rig.engine->searchRect[kT];
    rig.settings.motionCorrection = -1;
    // Retraining with location off keeps the model and window from the last build.
    rig.engine->trainLocateModel(kT);
    EXPECT_TRUE(rig.engine->locateModels[kT].isTrained());
    EXPECT_EQ(rig.engine->searchRect[kT], window);
}

TEST(TargetLocation, ColourFramesPassWhole)
{
    EngineRig rig(kFrame, true);
    rig.settings.motionCorrection = 0;
    rig.build();
    // A colour rig given no template has no trained target model.
    EXPECT_FALSE(rig.engine->locateModels[kT].isTrained());
    cv::Mat frame(kFrame, CV_8UC4, cv::Scalar(10, 20, 30, 0));
    frame.copyTo(rig.view->alignedFrame);
    // The 4-channel aligned frame reaches the detect frame without any change.
    rig.engine->locateTarget(kT);
    EXPECT_EQ(cv::norm(rig.view->detectFrame, frame, cv::NORM_INF), 0.0);
}

TEST(TargetLocation, SmallTargetIsFoundAnywhereInTheFrameAtAnyTurnWithTheDefaultOffset)
{
    // The stored default offset makes the search window the whole frame.
    const cv::Size frame(640, 480);
    const cv::Mat templ = syntheticScene(frame, 6);
    EngineRig rig(frame);
    locationRig(rig, templ);
    // maxOffset 8000 grows the window past every edge, so it is cut to the whole frame; a rotation
    // correction of 180 lets any turn be found.
    rig.settings.maxOffset = 8000;
    rig.settings.rotationCorrection = 180;
    rig.addRoi(kT, ToolTargetLocation, cv::Rect(290, 200, 60, 60));
    rig.build();
    ASSERT_EQ(rig.engine->searchRect[kT], cv::Rect(cv::Point(), frame));
    const cv::Point centre = rig.engine->taughtCentre[kT];
    for (double turn : {-150.0, 35.0, 120.0}) {
        SCOPED_TRACE(turn);
        // The target ROI (290, 200, 60, 60) is turned by each angle about its centre (320, 230),
        // then moved 25 across and -30 down.
        const cv::Mat live = shifted(turned(templ, centre, turn), 25, -30);
        rig.detect(live);
        // A 50 x 50 area inside the 60 x 60 target ROI.
        const cv::Rect target(centre.x - 25, centre.y - 25, 50, 50);
        EXPECT_GT(meanDifference(live, templ, target), 20.0);
        EXPECT_LT(meanDifference(rig.view->detectFrame, templ, target), 6.0);
    }
}

namespace {

// Image ROIs over the frame, two of them across its edges, and the target.
void addLocatedRois(EngineRig &rig)
{
    rig.addRoi(kT, ToolWhiteSpotArea, cv::Rect(10, 10, 60, 50), 0, 150, 0);
    rig.addRoi(kT, ToolBlackSpotArea, cv::Rect(200, 30, 90, 70), 0, 60, 0);
    rig.addRoi(kT, ToolSpot, cv::Rect(0, 150, 80, 90), 100 | (200 << 8), 0, 0);
    rig.addRoi(kT, ToolWhiteSpotCount, cv::Rect(250, 170, 70, 70), 1, 120, 0);
    rig.addRoi(kT, ToolTemperature, cv::Rect(120, 120, 20, 20), 0, 20, 60);
    // The target ROI comes last, after the four image ROIs whose areas the test below compares,
    // and the temperature ROI.
    rig.addRoi(kT, ToolTargetLocation, cv::Rect(90, 60, 140, 120));
}

}  // namespace

// Location moves only the areas the ROIs read before they are judged; the
// whole detect frame follows when a reader asks for it. Either way the
// verdict, the values and the boxes are those of a detection on the whole
// moved frame, and so is every pixel of it.
TEST(TargetLocation, TheRoisJudgeTheMovedAreasAndTheWholeFrameFollowsWhenAsked)
{
    const cv::Mat templ = syntheticScene(kFrame, 2);
    struct Case {
        const char *what;
        int rotationCorrection;
        int matchBrightness;
        cv::Mat live;
    };
    // The centre of the target ROI added by addLocatedRois, (90 + 70, 60 + 60).
    const cv::Point centre(160, 120);
    const Case cases[] = {
        {"shift", 0, 0, shifted(templ, 7, -3)},
        {"turn and shift", 10, 0, shifted(turned(templ, centre, 4.0), 5, -4)},
        {"turn and shift, brightness matched", 10, 1, shifted(turned(templ, centre, -3.0), -6, 2)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The steps of one detection in their order: build, take the raw frame, align, then
        // locate.
        auto makeRig = [&](EngineRig &rig) {
            locationRig(rig, templ);
            rig.settings.rotationCorrection = c.rotationCorrection;
            rig.settings.matchBrightness = c.matchBrightness;
            addLocatedRois(rig);
            rig.build();
            c.live.copyTo(rig.view->rawFrame);
            rig.engine->alignAngle(kT);
            rig.engine->locateTarget(kT);
        };
        // The whole frame moved first, as when the view shows the frame inspected.
        EngineRig whole(kFrame);
        makeRig(whole);
        // Completing the detect frame before runDetect makes the ROIs read the whole moved frame.
        whole.view->completeDetectFrame();
        const DetectOutcome expected = whole.engine->runDetect(kT);

        EngineRig areas(kFrame);
        makeRig(areas);
        const DetectOutcome outcome = areas.engine->runDetect(kT);
        EXPECT_EQ(outcome.ok, expected.ok);
        ASSERT_EQ(outcome.rois.size(), expected.rois.size());
        for (size_t i = 0; i < outcome.rois.size(); ++i) {
            EXPECT_EQ(outcome.rois[i].ok, expected.rois[i].ok) << "ROI " << i;
            EXPECT_EQ(outcome.rois[i].value, expected.rois[i].value) << "ROI " << i;
            EXPECT_EQ(outcome.rois[i].boxes, expected.rois[i].boxes) << "ROI " << i;
        }
        EXPECT_EQ(cv::norm(outcome.defectMap, expected.defectMap, cv::NORM_INF), 0.0);
        // Indices 0 to 3 are the four image ROIs added first; the temperature and target ROIs have
        // no area to compare.
        for (int i = 0; i < 4; ++i) {
            const QRect b = areas.record->roiShapes[kT][i]->bounds;
            // Cut to the frame, so a bounds reaching past it cannot index outside either image.
            const cv::Rect area = cv::Rect(b.x(), b.y(), b.width(), b.height()) & cv::Rect(cv::Point(), kFrame);
            EXPECT_EQ(cv::norm(areas.view->detectFrame(area), whole.view->detectFrame(area), cv::NORM_INF), 0.0)
                << "ROI " << i;
        }
        areas.view->completeDetectFrame();
        EXPECT_EQ(cv::norm(areas.view->detectFrame, whole.view->detectFrame, cv::NORM_INF), 0.0);
        // Guards against both frames being left unmoved, which would match trivially.
        EXPECT_GT(meanDifference(areas.view->detectFrame, c.live, cv::Rect(cv::Point(), kFrame)), 5.0)
            << "the frame was moved";
    }
}

// The next frames are taken into the raw frame while the rest of a
// check's move waits for a reader of the whole frame.
TEST(TargetLocation, FramesTakenAfterTheCheckLeaveTheLocatedFrameAsItWas)
{
    const cv::Mat templ = syntheticScene(kFrame, 2);
    const cv::Mat live = shifted(templ, 7, -3);
    auto check = [&](EngineRig &rig) {
        locationRig(rig, templ);
        addLocatedRois(rig);
        rig.build();
        live.copyTo(rig.view->rawFrame);
        rig.engine->alignAngle(kT);
        rig.engine->locateTarget(kT);
        rig.engine->runDetect(kT);
    };
    EngineRig whole(kFrame);
    check(whole);
    whole.view->completeDetectFrame();

    EngineRig rig(kFrame);
    check(rig);
    // The rest of the move has not been made yet when the check is over.
    ASSERT_TRUE(rig.view->detectMove.pending());
    // A later frame overwrites the raw frame before any reader asks for the whole frame.
    rig.view->rawFrame.setTo(0);
    rig.view->completeDetectFrame();
    // The completed frame equals the one moved before the overwrite, so the pending move no longer
    // reads the raw frame.
    EXPECT_EQ(cv::norm(rig.view->detectFrame, whole.view->detectFrame, cv::NORM_INF), 0.0);
}

// Whoever writes the detect frame after location drops the rest of the
// move: a reader asking for the whole frame then gets what was written.
TEST(TargetLocation, AFrameWrittenOverTheLocatedOneIsNotMovedLater)
{
    const cv::Mat templ = syntheticScene(kFrame, 2);
    EngineRig rig(kFrame);
    locationRig(rig, templ);
    addLocatedRois(rig);
    rig.build();
    const cv::Mat live = shifted(templ, 7, -3);
    live.copyTo(rig.view->rawFrame);
    rig.engine->alignAngle(kT);
    rig.engine->locateTarget(kT);
    rig.engine->runDetect(kT);
    ASSERT_TRUE(rig.view->detectMove.pending());

    // judgeUninspected writes the last frame taken into the detect frame.
    judgeUninspected(*rig.record, *rig.view, kT);
    rig.view->completeDetectFrame();
    // Completing afterwards leaves what judgeUninspected wrote: the unmoved live frame.
    EXPECT_EQ(cv::norm(rig.view->detectFrame, live, cv::NORM_INF), 0.0);
}
