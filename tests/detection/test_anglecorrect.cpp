// Angle correction: SIFT features of the template, homography, warp.
#include "detection/align/anglecorrect.h"

#include "enginerig.h"
#include "enginetestframes.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

namespace {

// Keypoint floor handed to train. With it, training reports success only when at least this many
// template keypoints were found. Tests that pass 0 accept any count.
constexpr int kMinKeypoints = 300;
// Match confidence handed to every align call in this file, so the turn, shift and perspective
// cases all have to pass with this one value.
constexpr float kMatchConfidence = 0.4f;

// Where the homography sends a point.
cv::Point2d mapPoint(const cv::Mat &h, cv::Point2d p)
{
    // Homogeneous mapping: (x, y, 1) is multiplied by h and then divided by the third coordinate.
    // A perspective row in h therefore bends the result, while for an affine h the divisor is 1.
    const cv::Mat v = h * (cv::Mat_<double>(3, 1) << p.x, p.y, 1.0);
    return {v.at<double>(0) / v.at<double>(2), v.at<double>(1) / v.at<double>(2)};
}

// The largest distance between a frame corner and where the 2 x 3 turn and
// shift `a` followed by the homography `h` take it.
double cornerErrorPx(const cv::Mat &a, const cv::Mat &h, cv::Size size)
{
    double worst = 0;
    for (const cv::Point2d c : {cv::Point2d(0, 0), cv::Point2d(size.width, 0), cv::Point2d(0, size.height),
                                cv::Point2d(size.width, size.height)}) {
        // `a` maps template to live frame and the homography maps live back to template. A perfect
        // fit returns each corner to itself, giving a distance of 0. Corners show a turn error at
        // its largest, since that error grows with distance from the centre.
        const cv::Point2d moved(a.at<double>(0, 0) * c.x + a.at<double>(0, 1) * c.y + a.at<double>(0, 2),
                                a.at<double>(1, 0) * c.x + a.at<double>(1, 1) * c.y + a.at<double>(1, 2));
        worst = std::max(worst, cv::norm(mapPoint(h, moved) - c));
    }
    return worst;
}

// Mean rather than maximum difference, so a few interpolated pixels along strong edges do not
// outweigh an otherwise close alignment.
double meanDifference(const cv::Mat &a, const cv::Mat &b, cv::Rect area)
{
    cv::Mat diff;
    cv::absdiff(a(area), b(area), diff);
    return cv::mean(diff)[0];
}

class AngleModelTest : public ::testing::Test
{
protected:
    // 640 x 480 is below the working-scale threshold, so the model runs at scale 1 and the pixel
    // positions in these tests need no conversion.
    const cv::Size size{640, 480};
    const cv::Mat scene = syntheticScene(size, 3);
    // The middle of the frame, well clear of the zero border a warp leaves.
    const cv::Rect inner{120, 90, 400, 300};
};

}  // namespace

TEST_F(AngleModelTest, WorkScaleShrinksLargeFramesToAboutHalfAMegapixel)
{
    struct Case {
        cv::Size size;
        float scale;
    };
    // 1920 x 1080 is 2,073,600 pixels, and 0.491046 squared times that is about 500,000. The scale
    // therefore brings the area down to half a megapixel. 1000 x 500 is exactly that area and 640
    // x 480 is below it, so both keep scale 1.
    const Case cases[] = {{{1920, 1080}, 0.491046f}, {{640, 480}, 1.0f}, {{1000, 500}, 1.0f}};
    for (const Case &c : cases) {
        AngleModel model;
        // A black frame with no mask. Only the scale is read, whether or not training found
        // keypoints.
        model.train(cv::Mat(c.size, CV_8UC1, cv::Scalar(0)), cv::Mat(), kMinKeypoints);
        EXPECT_NEAR(model.scale(), c.scale, 1e-5f) << c.size;
    }
}

TEST_F(AngleModelTest, TrainingReportsWhetherEnoughKeypointsWereFound)
{
    AngleModel model;
    EXPECT_TRUE(model.train(scene, cv::Mat(), kMinKeypoints));
    EXPECT_GE(static_cast<int>(model.templateFeatures().keypoints.size()), kMinKeypoints);
    // A uniform grey frame has nothing for SIFT to find, so the count falls short of the floor and
    // training reports false.
    EXPECT_FALSE(model.train(cv::Mat(size, CV_8UC1, cv::Scalar(90)), cv::Mat(), kMinKeypoints));
}

TEST_F(AngleModelTest, MaskOfAnotherSizeOrTypeIsRefused)
{
    AngleModel model;
    // Both masks are all 255 and the floor is 0, so a keypoint shortage cannot be the reason. What
    // is refused is the 10 x 10 size here and the 16-bit depth on the next line.
    EXPECT_FALSE(model.train(scene, cv::Mat(10, 10, CV_8UC1, cv::Scalar(255)), 0));
    EXPECT_FALSE(model.train(scene, cv::Mat(size, CV_16UC1, cv::Scalar(255)), 0));
}

TEST_F(AngleModelTest, FeaturesComeOnlyFromInsideTheMask)
{
    cv::Mat mask = cv::Mat::zeros(size, CV_8UC1);
    // The allowed quarter reaches the right and bottom frame edges (320 + 320 = 640, 240 + 240 =
    // 480), so only the left and top bounds are checked. One pixel of slack allows for keypoint
    // positions just off the mask edge.
    const cv::Rect allowed(320, 240, 320, 240);
    mask(allowed).setTo(255);
    AngleModel model;
    model.train(scene, mask, 0);
    ASSERT_FALSE(model.templateFeatures().keypoints.empty());
    for (const cv::KeyPoint &k : model.templateFeatures().keypoints) {
        EXPECT_GE(k.pt.x, allowed.x - 1.0f);
        EXPECT_GE(k.pt.y, allowed.y - 1.0f);
    }
}

TEST_F(AngleModelTest, RefusedMaskLeavesNoTemplateBehind)
{
    AngleModel model;
    ASSERT_TRUE(model.train(scene, cv::Mat(), kMinKeypoints));
    // The refused training must also discard the template from the earlier successful one. Align
    // then fails, and every pixel of `out` still holds 7.
    EXPECT_FALSE(model.train(scene, cv::Mat(10, 10, CV_8UC1, cv::Scalar(255)), 0));
    cv::Mat out(size, CV_8UC1, cv::Scalar(7));
    EXPECT_FALSE(model.align(shifted(scene, 5, 3), out, kMatchConfidence));
    EXPECT_EQ(cv::countNonZero(out != 7), 0);
}

TEST_F(AngleModelTest, LiveFeaturesComeFromTheMaskBoxAndItsMarginOnly)
{
    cv::Mat mask = cv::Mat::zeros(size, CV_8UC1);
    const cv::Rect box(300, 200, 200, 150);
    mask(box).setTo(255);
    AngleModel model;
    ASSERT_TRUE(model.train(scene, mask, 0));
    // With margin m, the expected region is (300 - m, 200 - m, 200 + 2m, 150 + 2m): the box grown
    // by m on every side.
    const int margin = AngleModel::kLiveMarginPx;  // 640 x 480 is not scaled down
    EXPECT_EQ(model.liveRegion(), cv::Rect(box.x - margin, box.y - margin, box.width + 2 * margin,
                                           box.height + 2 * margin));
    cv::Mat out;
    ASSERT_TRUE(model.align(shifted(scene, 6, -4), out, kMatchConfidence));
    ASSERT_FALSE(model.liveFeatures().keypoints.empty());
    for (const cv::KeyPoint &k : model.liveFeatures().keypoints)
        EXPECT_TRUE(model.liveRegion().contains(cv::Point(k.pt))) << k.pt;
}

TEST(AngleModel, LiveFeaturesAreCappedToTheStrongest)
{
    // Blurred noise: blobs everywhere, far more features than the cap.
    cv::Mat scene(480, 640, CV_8UC1);
    // Uniform noise blurred with sigma 2, then stretched back to the full 0 to 255 range, gives
    // dense texture all over the frame.
    cv::RNG(4).fill(scene, cv::RNG::UNIFORM, 0, 256);
    cv::GaussianBlur(scene, scene, cv::Size(), 2.0);
    cv::normalize(scene, scene, 0, 255, cv::NORM_MINMAX);
    AngleModel model;
    ASSERT_TRUE(model.train(scene, cv::Mat(), kMinKeypoints));
    // The template must hold more keypoints than the cap; otherwise the equality below would not
    // show that a cap was applied.
    ASSERT_GT(static_cast<int>(model.templateFeatures().keypoints.size()), AngleModel::kMaxLiveFeatures);
    cv::Mat out;
    ASSERT_TRUE(model.align(shifted(scene, 3, 2), out, kMatchConfidence));
    const std::vector<cv::KeyPoint> &live = model.liveFeatures().keypoints;
    // Exactly kMaxLiveFeatures are kept, in falling response order, so the strongest ones are the
    // ones kept.
    EXPECT_EQ(static_cast<int>(live.size()), AngleModel::kMaxLiveFeatures);
    for (size_t i = 1; i < live.size(); ++i)
        EXPECT_GE(live[i - 1].response, live[i].response);
}

TEST_F(AngleModelTest, SameFrameGivesTheSameHomographyAndPixelsEveryTime)
{
    // Twice through one model and once through a second model trained on
    // the same template: a verdict must not depend on the run.
    const cv::Mat live = shifted(turned(scene, cv::Point2f(300, 250), 3.0), -5, 7);
    AngleModel first, second;
    ASSERT_TRUE(first.train(scene, cv::Mat(), kMinKeypoints));
    ASSERT_TRUE(second.train(scene, cv::Mat(), kMinKeypoints));
    cv::Mat reference;
    ASSERT_TRUE(first.align(live, reference, kMatchConfidence));
    const cv::Mat h = first.lastHomography().clone();
    // A NORM_INF of 0 demands bit-equal homography and pixels. Repeating on `first` shows no state
    // carries over between calls, and `second` shows that two trainings on one template agree.
    for (AngleModel *m : {&first, &first, &second}) {
        cv::Mat out;
        ASSERT_TRUE(m->align(live, out, kMatchConfidence));
        EXPECT_EQ(cv::norm(m->lastHomography(), h, cv::NORM_INF), 0.0);
        EXPECT_EQ(cv::norm(out, reference, cv::NORM_INF), 0.0);
    }
}

TEST(AngleModel, TurnsAndShiftsAreUndoneAtLeastAsCloselyAsBefore)
{
    // The largest distance between a frame corner and where the known turn
    // and shift followed by the recovered homography take it. Features come
    // from the default region, so the top-left corner is extrapolated. The
    // bounds are the worst of twenty runs of the earlier matcher (it drew at
    // random) on the same frames, rounded up.
    struct Pose {
        double turnDeg;
        cv::Point2d shift;
        double busyBoundPx;
        double sparseBoundPx;
    };
    const Pose poses[] = {
        {1, {0, 0}, 1.00, 0.58},    {2, {30, 0}, 0.95, 1.06},    {3, {-12, 25}, 0.53, 2.38},
        {5, {20, -30}, 0.55, 2.39}, {8, {-30, -30}, 0.88, 0.81}, {-4, {10, 10}, 0.41, 4.67},
        {-8, {30, 20}, 0.62, 1.22}, {6, {0, 30}, 0.47, 2.04},
    };
    const cv::Size size(640, 480);
    cv::Mat mask = cv::Mat::zeros(size, CV_8UC1);
    mask(DetectEngine::defaultRegion(size.width, size.height)).setTo(255);
    // Same seed for both scenes; the busy scene draws 150 shapes and the sparse one 40, so the
    // sparse scene gives fewer features.
    for (const bool busy : {true, false}) {
        const cv::Mat scene = syntheticScene(size, 3, busy ? 150 : 40);
        AngleModel model;
        // The training result is not checked here; the floor of 0 accepts any keypoint count.
        model.train(scene, mask, 0);
        for (const Pose &p : poses) {
            SCOPED_TRACE(testing::Message() << (busy ? "busy" : "sparse") << " scene, turn " << p.turnDeg
                                            << ", shift " << p.shift);
            // Rotation about the frame centre (320, 240), with the shift added to the translation
            // column. The live frame is the template turned first, then moved.
            cv::Mat a = cv::getRotationMatrix2D(cv::Point2f(size.width / 2.0f, size.height / 2.0f), p.turnDeg, 1.0);
            a.at<double>(0, 2) += p.shift.x;
            a.at<double>(1, 2) += p.shift.y;
            cv::Mat live;
            cv::warpAffine(scene, live, a, size, cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(0));
            cv::Mat out;
            ASSERT_TRUE(model.align(live, out, kMatchConfidence));
            double worst = 0;
            for (const cv::Point2d c : {cv::Point2d(0, 0), cv::Point2d(size.width, 0), cv::Point2d(0, size.height),
                                        cv::Point2d(size.width, size.height)}) {
                const cv::Point2d moved(a.at<double>(0, 0) * c.x + a.at<double>(0, 1) * c.y + a.at<double>(0, 2),
                                        a.at<double>(1, 0) * c.x + a.at<double>(1, 1) * c.y + a.at<double>(1, 2));
                worst = std::max(worst, cv::norm(mapPoint(model.lastHomography(), moved) - c));
            }
            // Each pose has its own bound per scene. For example, turn -4 with shift (10, 10)
            // allows 0.41 px on the busy scene but 4.67 px on the sparse one.
            EXPECT_LE(worst, busy ? p.busyBoundPx : p.sparseBoundPx);
        }
    }
}

TEST(AngleModel, FollowedCornersPlaceTheFrameToAFractionOfAPixel)
{
    // Features alone place a turned frame's corners to about a pixel; the
    // template's corners followed into the live frame place them closer,
    // also where part of the live scene changed (a part left in the mould)
    // and the corners there follow something else.
    struct Case {
        const char *what;
        int shapes;
        double turnDeg;
        cv::Point2d shift;
        bool partChanged;
    };
    const Case cases[] = {
        {"busy", 150, 3, {-12, 25}, false},  {"busy", 150, -8, {30, 20}, false},
        {"sparse", 40, 5, {20, -30}, false}, {"sparse", 40, 8, {-30, -30}, false},
        {"busy", 150, 4, {10, -10}, true},   {"sparse", 40, -6, {-20, 15}, true},
    };
    // One bound for every case, below the smallest bound in the previous test (0.41 px).
    constexpr double kBoundPx = 0.35;
    const cv::Size size(640, 480);
    cv::Mat mask = cv::Mat::zeros(size, CV_8UC1);
    mask(DetectEngine::defaultRegion(size.width, size.height)).setTo(255);
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.what << " scene, turn " << c.turnDeg << ", shift " << c.shift
                                        << (c.partChanged ? ", part changed" : ""));
        const cv::Mat scene = syntheticScene(size, 3, c.shapes);
        AngleModel model;
        model.train(scene, mask, 0);
        // Training must have left corners to follow inside the default region.
        ASSERT_FALSE(model.trackedCorners().empty());
        cv::Mat a = cv::getRotationMatrix2D(cv::Point2f(size.width / 2.0f, size.height / 2.0f), c.turnDeg, 1.0);
        a.at<double>(0, 2) += c.shift.x;
        a.at<double>(1, 2) += c.shift.y;
        cv::Mat live;
        cv::warpAffine(scene, live, a, size, cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(0));
        // The 130 x 90 patch at (300, 220) lies wholly inside the default region (x 160 to 640, y
        // 120 to 480). Part of what the corners follow therefore no longer matches the template.
        if (c.partChanged)
            cv::rectangle(live, cv::Rect(300, 220, 130, 90), cv::Scalar(200), cv::FILLED);
        cv::Mat out;
        ASSERT_TRUE(model.align(live, out, kMatchConfidence));
        EXPECT_LE(cornerErrorPx(a, model.lastHomography(), size), kBoundPx);
    }
}

TEST_F(AngleModelTest, FollowedCornersComeOnlyFromInsideTheMask)
{
    cv::Mat mask = cv::Mat::zeros(size, CV_8UC1);
    const cv::Rect allowed(200, 150, 320, 240);
    mask(allowed).setTo(255);
    AngleModel model;
    model.train(scene, mask, 0);
    ASSERT_FALSE(model.trackedCorners().empty());
    // The number of followed corners is capped at kMaxTrackedCorners.
    EXPECT_LE(static_cast<int>(model.trackedCorners().size()), AngleModel::kMaxTrackedCorners);
    for (const cv::Point2f &c : model.trackedCorners())
        EXPECT_TRUE(allowed.contains(cv::Point(c))) << c;
}

TEST_F(AngleModelTest, IdenticalFrameGivesNearlyTheIdentity)
{
    AngleModel model;
    ASSERT_TRUE(model.train(scene, cv::Mat(), kMinKeypoints));
    cv::Mat out;
    ASSERT_TRUE(model.align(scene, out, kMatchConfidence));
    // (500, 400) lies well away from the frame centre, so any turn or scale in the fit would move
    // it by more than the half-pixel tolerance.
    const cv::Point2d corner = mapPoint(model.lastHomography(), {500, 400});
    EXPECT_NEAR(corner.x, 500, 0.5);
    EXPECT_NEAR(corner.y, 400, 0.5);
    EXPECT_LT(meanDifference(out, scene, inner), 1.0);
}

TEST_F(AngleModelTest, KnownHomographyIsUndone)
{
    // A small turn, a shift and a touch of perspective, as a camera knocked
    // on its mount would give.
    const cv::Mat turn = cv::getRotationMatrix2D(cv::Point2f(320, 240), 3.0, 1.02);
    cv::Mat known = cv::Mat::eye(3, 3, CV_64F);
    turn.copyTo(known.rowRange(0, 2));
    known.at<double>(0, 2) += 12;
    known.at<double>(1, 2) -= 7;
    known.at<double>(2, 0) = 2e-5;
    cv::Mat live;
    cv::warpPerspective(scene, live, known, size, cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(0));

    AngleModel model;
    ASSERT_TRUE(model.train(scene, cv::Mat(), kMinKeypoints));
    cv::Mat out;
    ASSERT_TRUE(model.align(live, out, kMatchConfidence));
    for (const cv::Point2d p : {cv::Point2d(150, 120), cv::Point2d(480, 130), cv::Point2d(320, 380)}) {
        // `known` takes each template point into the live frame, and the recovered homography must
        // bring it back to within a pixel.
        const cv::Point2d back = mapPoint(model.lastHomography(), mapPoint(known, p));
        EXPECT_NEAR(back.x, p.x, 1.0) << p;
        EXPECT_NEAR(back.y, p.y, 1.0) << p;
    }
    EXPECT_LT(meanDifference(out, scene, inner), 3.0);
    EXPECT_GT(meanDifference(live, scene, inner), 20.0);  // it did have something to undo
}

TEST_F(AngleModelTest, FourDegreeTurnIsFoundAndTurnedBack)
{
    const cv::Mat live = turned(scene, cv::Point2f(300, 250), 4.0);
    AngleModel model;
    ASSERT_TRUE(model.train(scene, cv::Mat(), kMinKeypoints));
    cv::Mat out;
    ASSERT_TRUE(model.align(live, out, kMatchConfidence));
    const cv::Mat &h = model.lastHomography();
    // atan2 of the first column gives the turn in the upper 2 x 2 block; any uniform scale cancels
    // in the ratio.
    const double angleDeg = std::atan2(h.at<double>(1, 0), h.at<double>(0, 0)) * 180.0 / CV_PI;
    // The live frame turned counter-clockwise on screen; undoing it turns
    // clockwise, which is a positive angle in image coordinates.
    EXPECT_NEAR(angleDeg, 4.0, 0.5);
    EXPECT_LT(meanDifference(out, scene, inner), 3.0);
}

TEST_F(AngleModelTest, FeaturelessOrUntrainedOrEmptyInputLeavesTheOutputAlone)
{
    const cv::Mat flat(size, CV_8UC1, cv::Scalar(90));
    cv::Mat out(size, CV_8UC1, cv::Scalar(7));

    AngleModel featureless;
    // Training on the flat frame finds too few keypoints, so this model has nothing to match with.
    featureless.train(flat, cv::Mat(), kMinKeypoints);
    EXPECT_FALSE(featureless.align(scene, out, kMatchConfidence));

    AngleModel untrained;
    EXPECT_FALSE(untrained.align(scene, out, kMatchConfidence));

    AngleModel trained;
    trained.train(scene, cv::Mat(), kMinKeypoints);
    // An empty live frame and a featureless live frame are both refused by a model that did train.
    EXPECT_FALSE(trained.align(cv::Mat(), out, kMatchConfidence));
    EXPECT_FALSE(trained.align(flat, out, kMatchConfidence));

    // A single check after all four refusals shows none of them wrote to `out`.
    EXPECT_EQ(cv::countNonZero(out != 7), 0);
}

TEST_F(AngleModelTest, AlignWritesIntoTheGivenBuffer)
{
    AngleModel model;
    model.train(scene, cv::Mat(), kMinKeypoints);
    cv::Mat buffer(size, CV_8UC1, cv::Scalar(0));
    cv::Mat view = buffer;  // shares the data, as the view's frame buffers do
    ASSERT_TRUE(model.align(shifted(scene, 5, 3), view, kMatchConfidence));
    // The same data pointer means align filled the existing memory rather than allocating anew, so
    // every Mat sharing that buffer sees the result.
    EXPECT_EQ(view.data, buffer.data);
    EXPECT_LT(meanDifference(buffer, scene, inner), 3.0);
}

// Angle correction as the engine runs it on the view's frames.

namespace {

// Position 1 is the one EngineRig enables by default.
constexpr int kT = EngineRig::kPosition;
const cv::Size kFrame(640, 480);

}  // namespace

TEST(AngleCorrection, WithoutAnAngleRoiFeaturesComeFromTheDefaultRegion)
{
    EngineRig rig(kFrame);
    rig.settings.angleCorrection = 1;
    rig.setTemplates(kT, {syntheticScene(kFrame, 3)});
    rig.build();
    const cv::Mat &mask = rig.engine->angleModels[kT].featureMask();
    ASSERT_EQ(mask.size(), kFrame);  // 640 x 480 is not scaled down
    // For 640 x 480, the default region starts a quarter of the width and height in (640 / 4 =
    // 160, 480 / 4 = 120) and runs to the bottom-right corner. The count equal to 480 * 360 shows
    // it is filled solidly.
    EXPECT_EQ(cv::boundingRect(mask), cv::Rect(160, 120, 480, 360));
    EXPECT_EQ(cv::countNonZero(mask), 480 * 360);
}

TEST(AngleCorrection, AngleRoisMaskTheFeatures)
{
    EngineRig rig(kFrame);
    rig.settings.angleCorrection = 1;
    rig.addRoi(kT, ToolAngleCorrection, cv::Rect(40, 30, 200, 150));
    rig.addRoi(kT, ToolAngleCorrection, cv::Rect(400, 300, 200, 150));
    rig.setTemplates(kT, {syntheticScene(kFrame, 3)});
    rig.build();
    const cv::Mat &mask = rig.engine->angleModels[kT].featureMask();
    // The count equals two full rectangles. This shows they do not overlap and that the default
    // region adds nothing once angle ROIs exist.
    EXPECT_EQ(cv::countNonZero(mask), 2 * 200 * 150);
    EXPECT_EQ(mask.at<uchar>(100, 100), 255);
    EXPECT_EQ(mask.at<uchar>(350, 450), 255);
    // at() takes row, then column. (100, 100) lies in the first ROI and (350, 450) in the second
    // (x 400 to 600, y 300 to 450). The frame centre lies in the default region but in no ROI, so
    // it stays 0.
    EXPECT_EQ(mask.at<uchar>(240, 320), 0);
}

TEST(AngleCorrection, TurnedAndShiftedFrameIsBroughtBackToTheTemplate)
{
    const cv::Mat templ = syntheticScene(kFrame, 3);
    EngineRig rig(kFrame);
    rig.settings.angleCorrection = 1;
    rig.setTemplates(kT, {templ});
    rig.build();
    const cv::Mat live = shifted(turned(templ, cv::Point2f(300, 250), 4.0), -6, 9);
    live.copyTo(rig.view->rawFrame);
    // alignAngle reads the view's raw frame and writes the corrected one into alignedFrame.
    EXPECT_TRUE(rig.engine->alignAngle(kT));
    const cv::Rect inner(120, 90, 400, 300);
    // The live frame really does differ from the template, so the close match below has to come
    // from the correction.
    EXPECT_GT(meanDifference(live, templ, inner), 20.0);
    EXPECT_LT(meanDifference(rig.view->alignedFrame, templ, inner), 3.0);
}

TEST(AngleCorrection, FramePassesUnchangedWhenCorrectionCannotRun)
{
    struct Case {
        const char *what;
        int angleCorrection;
        bool colour;
        bool featureless;
    };
    const Case cases[] = {{"switched off", 0, false, false},
                          {"colour camera", 1, true, false},
                          {"featureless template", 1, false, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EngineRig rig(kFrame, c.colour);
        rig.settings.angleCorrection = c.angleCorrection;
        const int type = c.colour ? CV_8UC4 : CV_8UC1;
        rig.setTemplates(kT, {c.featureless ? cv::Mat(kFrame, type, cv::Scalar::all(90))
                                            : cv::Mat(syntheticScene(kFrame, 3))});
        rig.build();
        cv::Mat raw;
        if (c.colour)
            cv::cvtColor(shifted(syntheticScene(kFrame, 3), 4, 4), raw, cv::COLOR_GRAY2BGRA);
        else
            raw = shifted(syntheticScene(kFrame, 3), 4, 4);
        raw.copyTo(rig.view->rawFrame);
        // alignAngle reports true in all three cases. The aligned frame is then an exact copy of
        // the raw frame.
        EXPECT_TRUE(rig.engine->alignAngle(kT));
        EXPECT_EQ(cv::norm(rig.view->alignedFrame, raw, cv::NORM_INF), 0.0);
    }
}
