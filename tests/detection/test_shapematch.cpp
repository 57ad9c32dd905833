// Edge-shape matching: pyramid, gradients, edges, model building and search.
#include "detection/align/shapematcher.h"

#include "enginetestframes.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <cmath>

namespace {

// A light rectangle with a notch on a dark ground: edges in every direction
// and no symmetry that would make two positions or turns score alike.
cv::Mat notchedBlock(cv::Size size, int light = 200, int dark = 30)
{
    cv::Mat img(size, CV_8UC1, cv::Scalar(dark));
    const cv::Rect body(size.width / 5, size.height / 5, size.width * 3 / 5, size.height * 3 / 5);
    cv::rectangle(img, body, cv::Scalar(light), cv::FILLED);
    cv::rectangle(img, cv::Rect(body.x, body.y, body.width / 3, body.height / 3), cv::Scalar(dark),
                  cv::FILLED);
    cv::circle(img, cv::Point(body.x + body.width * 2 / 3, body.y + body.height * 2 / 3),
               std::max(2, body.height / 6), cv::Scalar(dark), cv::FILLED);
    return img;
}

}  // namespace

TEST(HalfSampleMean, TruncatesTheMeanAndDropsAnOddLastRowAndColumn)
{
    const cv::Mat src = (cv::Mat_<uchar>(3, 5) << 1, 2, 10, 10, 99,  //
                         2, 2, 10, 11, 99,                            //
                         99, 99, 99, 99, 99);
    cv::Mat dst;
    halfSampleMean(src, dst);
    ASSERT_EQ(dst.rows, 1);
    ASSERT_EQ(dst.cols, 2);
    EXPECT_EQ(dst.at<uchar>(0, 0), 1);   // 7 / 4 = 1.75
    EXPECT_EQ(dst.at<uchar>(0, 1), 10);  // 41 / 4 = 10.25
}

TEST(ModelLevels, CoarsestLevelKeepsAtLeastFifteenPixelsAcross)
{
    struct Case {
        int width;
        int height;
        int levels;
    };
    const Case cases[] = {{29, 29, 1}, {30, 30, 2}, {100, 80, 3}, {59, 400, 2}, {60, 60, 3}, {256, 256, 5}};
    for (const Case &c : cases)
        EXPECT_EQ(EdgeShapeModel::levelsFor(c.width, c.height), c.levels) << c.width << "x" << c.height;
}

TEST(GradientVectors, InteriorSobelBorderAlongTheBorderCornersZero)
{
    // Grey value = 10 * column: a pure horizontal ramp.
    cv::Mat img(4, 5, CV_8UC1);
    for (int r = 0; r < img.rows; ++r)
        for (int c = 0; c < img.cols; ++c)
            img.at<uchar>(r, c) = static_cast<uchar>(10 * c);
    cv::Mat gx, gy, mag;
    EdgeShapeModel::computeGradientVectors(img, gx, gy, mag);
    // Interior: gx = 4 * 20 = 80.
    EXPECT_FLOAT_EQ(mag.at<float>(1, 2), 80.0f);
    EXPECT_FLOAT_EQ(gx.at<float>(1, 2), 1.0f);
    EXPECT_FLOAT_EQ(gy.at<float>(1, 2), 0.0f);
    // Border row: 2 * (20 + 20) = 80, along the row only.
    EXPECT_FLOAT_EQ(mag.at<float>(0, 2), 80.0f);
    EXPECT_FLOAT_EQ(gy.at<float>(0, 2), 0.0f);
    // Border column: only the vertical derivative, which is 0 on this ramp.
    EXPECT_FLOAT_EQ(mag.at<float>(1, 0), 0.0f);
    EXPECT_FLOAT_EQ(gx.at<float>(1, 0), 0.0f);
    // Corners.
    EXPECT_FLOAT_EQ(mag.at<float>(0, 0), 0.0f);
    EXPECT_FLOAT_EQ(mag.at<float>(3, 4), 0.0f);
}

TEST(GradientVectors, BorderColumnUsesItsInnerNeighbourColumn)
{
    // Grey value = 10 * row: the left column's derivative comes from
    // columns 0 and 1 with weight 2: 2 * (20 + 20) = 80.
    cv::Mat img(5, 4, CV_8UC1);
    for (int r = 0; r < img.rows; ++r)
        img.row(r).setTo(10 * r);
    cv::Mat gx, gy, mag;
    EdgeShapeModel::computeGradientVectors(img, gx, gy, mag);
    EXPECT_FLOAT_EQ(mag.at<float>(2, 0), 80.0f);
    EXPECT_FLOAT_EQ(gy.at<float>(2, 0), 1.0f);
    EXPECT_FLOAT_EQ(mag.at<float>(2, 3), 80.0f);
}

TEST(GradientVectors, ARegionGetsWhatTheWholeImageGivesThere)
{
    // Borders, corners and the interior: every rule of the whole-image
    // computation must come out the same when only a region is computed.
    struct Case {
        cv::Size image;
        cv::Rect region;
    };
    const Case cases[] = {
        {{40, 30}, {10, 8, 12, 9}},      // interior
        {{40, 30}, {0, 0, 7, 5}},        // top-left corner
        {{40, 30}, {33, 24, 7, 6}},      // bottom-right corner
        {{40, 30}, {0, 10, 40, 3}},      // full rows, both border columns
        {{40, 30}, {15, 0, 4, 30}},      // full columns, both border rows
        {{40, 30}, {0, 0, 40, 30}},      // the whole image
        {{40, 30}, {39, 29, 1, 1}},      // the last pixel
        {{40, 30}, {30, 20, 50, 50}},    // reaching out of the image: cut
        {{2, 9}, {0, 0, 2, 9}},          // two columns: border columns only
        {{9, 2}, {3, 0, 4, 2}},          // two rows: border rows only
    };
    for (const Case &c : cases) {
        cv::Mat img(c.image, CV_8UC1);
        cv::RNG(7).fill(img, cv::RNG::UNIFORM, 0, 256);
        cv::Mat gx, gy, mag, rx, ry;
        EdgeShapeModel::computeGradientVectors(img, gx, gy, mag);
        EdgeShapeModel::computeGradientVectors(img, c.region, rx, ry);
        const cv::Rect inside = c.region & cv::Rect(cv::Point(), c.image);
        ASSERT_EQ(rx.size(), inside.size()) << c.region;
        EXPECT_EQ(cv::norm(rx, gx(inside), cv::NORM_INF), 0.0) << c.image << " " << c.region;
        EXPECT_EQ(cv::norm(ry, gy(inside), cv::NORM_INF), 0.0) << c.image << " " << c.region;
    }
}

TEST(EdgeMap, ThinsARampToOneLineAndDropsWeakEdgesAlone)
{
    // Columns 0..3 dark, column 4 half way, 5.. light: the ramp's centre
    // is the only local maximum across it.
    auto ramp = [](int contrast) {
        cv::Mat img(12, 10, CV_8UC1, cv::Scalar(0));
        img.colRange(4, 5).setTo(contrast / 2);
        img.colRange(5, 10).setTo(contrast);
        return img;
    };
    cv::Mat edges;
    EdgeShapeModel::computeEdgeMap(ramp(100), edges, 50.0f, 25.0f);  // magnitude 400: strong
    for (int r = 1; r < edges.rows - 1; ++r) {
        for (int c = 0; c < edges.cols; ++c)
            EXPECT_EQ(edges.at<uchar>(r, c), c == 4 ? 255 : 0) << r << "," << c;
    }
    EdgeShapeModel::computeEdgeMap(ramp(10), edges, 50.0f, 25.0f);  // magnitude 40: weak only
    EXPECT_EQ(cv::countNonZero(edges), 0);
}

TEST(EdgeMap, WeakEdgeConnectedToAStrongOneSurvivesWhole)
{
    // One ramp line whose contrast grows down the image: magnitude
    // 4 * (10 + 2 r), weak (below 80) in the top rows, strong below.
    cv::Mat img(20, 10, CV_8UC1, cv::Scalar(0));
    for (int r = 0; r < img.rows; ++r) {
        const int contrast = 10 + 2 * r;
        img(cv::Rect(4, r, 1, 1)).setTo(contrast / 2);
        img(cv::Rect(5, r, 5, 1)).setTo(contrast);
    }
    cv::Mat edges;
    EdgeShapeModel::computeEdgeMap(img, edges, 80.0f, 25.0f);
    for (int r = 1; r < img.rows - 1; ++r)
        EXPECT_EQ(edges.at<uchar>(r, 4), 255) << "row " << r;
    // Without any strong pixel the same weak line disappears.
    EdgeShapeModel::computeEdgeMap(img, edges, 500.0f, 25.0f);
    EXPECT_EQ(cv::countNonZero(edges), 0);
}

TEST(EdgeShapeSearch, ModelFoundInItselfAtItsCentre)
{
    const cv::Mat model = notchedBlock(cv::Size(100, 80));
    EdgeShapeModel m;
    m.build(model, cv::Mat());
    ASSERT_EQ(m.levelCount(), 3);
    const ShapeMatch found = m.searchFixed(model);
    EXPECT_EQ(found.x, 50.0f);
    EXPECT_EQ(found.y, 40.0f);
    EXPECT_GT(found.score, 0.9f);
    EXPECT_LE(found.score, 1.0f + 1e-5f);
}

TEST(EdgeShapeSearch, FindsTheModelWhereItWasCutOut)
{
    const cv::Mat scene = syntheticScene(cv::Size(320, 240), 11);
    const cv::Rect cut(130, 70, 90, 70);
    EdgeShapeModel m;
    m.build(scene(cut).clone(), cv::Mat());
    float x = 0, y = 0, angle = 5;
    MatchSearchParams params;
    params.minScore = 0.5f;
    ASSERT_TRUE(m.search(scene, params, false, &x, &y, &angle));
    EXPECT_EQ(x, cut.x + cut.width / 2);
    EXPECT_EQ(y, cut.y + cut.height / 2);
    EXPECT_EQ(angle, 0.0f);
}

TEST(EdgeShapeSearch, OddModelSizeFindsTheSameCentreAsTheTaughtOne)
{
    const cv::Mat scene = syntheticScene(cv::Size(320, 240), 12);
    const cv::Rect cut(101, 57, 91, 67);
    EdgeShapeModel m;
    m.build(scene(cut).clone(), cv::Mat());
    const ShapeMatch found = m.searchFixed(scene);
    EXPECT_EQ(found.x, cut.x + cut.width / 2);
    EXPECT_EQ(found.y, cut.y + cut.height / 2);
}

TEST(EdgeShapeSearch, InvertedBrightnessIsNeverAMatch)
{
    const cv::Mat model = notchedBlock(cv::Size(100, 80));
    cv::Mat inverted;
    cv::bitwise_not(model, inverted);
    EdgeShapeModel m;
    m.build(model, cv::Mat());
    MatchSearchParams params;
    params.minScore = 0.1f;
    float x = 1, y = 1, angle = 1;
    EXPECT_FALSE(m.search(inverted, params, false, &x, &y, &angle));
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);
    EXPECT_EQ(angle, 0.0f);
}

TEST(EdgeShapeSearch, UniformModelHasNoPointsAndNeverMatches)
{
    const cv::Mat flat(60, 60, CV_8UC1, cv::Scalar(128));
    EdgeShapeModel m;
    m.build(flat, cv::Mat());
    ASSERT_EQ(m.levelCount(), 3);
    for (int l = 0; l < m.levelCount(); ++l)
        EXPECT_EQ(m.level(l).pointCount(), 0);
    MatchSearchParams params;
    params.minScore = 0.01f;
    EXPECT_FALSE(m.search(notchedBlock(cv::Size(120, 100)), params, false, nullptr, nullptr, nullptr));
    params.angleStart = -5;
    params.angleEnd = 5;
    params.angleStep = 0.1f;
    EXPECT_FALSE(m.search(notchedBlock(cv::Size(120, 100)), params, true, nullptr, nullptr, nullptr));
}

TEST(EdgeShapeSearch, MaskKeepsOnlyEdgePointsInsideIt)
{
    const cv::Mat model = notchedBlock(cv::Size(100, 80));
    cv::Mat leftHalf = cv::Mat::zeros(model.size(), CV_8UC1);
    leftHalf.colRange(0, 50).setTo(255);
    EdgeShapeModel full, masked;
    full.build(model, cv::Mat());
    masked.build(model, leftHalf);
    ASSERT_GT(masked.level(0).pointCount(), 0);
    EXPECT_LT(masked.level(0).pointCount(), full.level(0).pointCount());
    for (float x : masked.level(0).pointX)
        EXPECT_LT(x, 0.0f);  // column < 50 = half of the width
}

TEST(EdgeShapeSearch, MaskOfAnotherSizeBuildsNoModel)
{
    EdgeShapeModel m;
    m.build(notchedBlock(cv::Size(100, 80)), cv::Mat(10, 10, CV_8UC1, cv::Scalar(255)));
    EXPECT_TRUE(m.isEmpty());
    MatchSearchParams params;
    EXPECT_FALSE(m.search(notchedBlock(cv::Size(100, 80)), params, false, nullptr, nullptr, nullptr));
}

TEST(EdgeShapeSearch, RotationSearchFindsAFourDegreeTurn)
{
    const cv::Mat scene = syntheticScene(cv::Size(320, 240), 21);
    const cv::Rect cut(100, 60, 120, 110);
    EdgeShapeModel m;
    m.build(scene(cut).clone(), cv::Mat());
    const cv::Point2f centre(cut.x + cut.width / 2, cut.y + cut.height / 2);
    // Turned counter-clockwise on screen: the model matches turned by -4.
    const cv::Mat live = turned(scene, centre, 4.0);
    MatchSearchParams params;
    params.minScore = 0.1f;
    params.angleStart = -10;
    params.angleEnd = 10;
    params.angleStep = 0.1f;
    float x = 0, y = 0, angle = 0;
    ASSERT_TRUE(m.search(live, params, true, &x, &y, &angle));
    EXPECT_NEAR(angle, -4.0f, 0.5f);
    EXPECT_NEAR(x, centre.x, 1.0f);
    EXPECT_NEAR(y, centre.y, 1.0f);
}

TEST(EdgeShapeSearch, ScoreEqualToTheMinimumIsAccepted)
{
    const cv::Mat model = notchedBlock(cv::Size(100, 80));
    EdgeShapeModel m;
    m.build(model, cv::Mat());
    const ShapeMatch best = m.searchFixed(model);
    MatchSearchParams params;
    params.minScore = best.score;
    EXPECT_TRUE(m.search(model, params, false, nullptr, nullptr, nullptr));
    params.minScore = std::nextafter(best.score, 2.0f);
    EXPECT_FALSE(m.search(model, params, false, nullptr, nullptr, nullptr));
}

namespace {

// A busy 640 x 480 scene, a square target cut out of it around kCentre, and
// the live frame: the scene turned about the target's centre, shifted by
// kShift and with camera noise.
struct WholeFrameCase {
    int side;
    int rangeDeg;
    double turnDeg;
};

const cv::Size kWholeFrame(640, 480);
const cv::Point kCentre(330, 250);
const cv::Point kShift(9, -6);

struct WholeFrameSearch {
    explicit WholeFrameSearch(const WholeFrameCase &c)
    {
        const cv::Mat scene = syntheticScene(kWholeFrame, 5);
        const cv::Rect target(kCentre.x - c.side / 2, kCentre.y - c.side / 2, c.side, c.side);
        model.build(scene(target).clone(), cv::Mat());
        live = withNoise(shifted(turned(scene, kCentre, c.turnDeg), kShift.x, kShift.y), 2.0);
        params.minScore = 0.1f;
        params.angleStep = 0.1f;
        params.angleStart = static_cast<float>(-c.rangeDeg);
        params.angleEnd = static_cast<float>(c.rangeDeg);
    }
    EdgeShapeModel model;
    cv::Mat live;
    MatchSearchParams params;
};

}  // namespace

TEST(EdgeShapeSearch, FindsSmallAndLargeTargetsOverTheWholeFrameAtAnyTurn)
{
    const WholeFrameCase cases[] = {{40, 10, 6.3},   {40, 30, -21.7},  {40, 180, 137.9}, {100, 10, -7.4},
                                    {100, 30, 24.2}, {100, 180, -98.6}, {256, 180, 45.5}};
    for (const WholeFrameCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.side << " px, +-" << c.rangeDeg << ", turned " << c.turnDeg);
        WholeFrameSearch s(c);
        const ShapeMatch m = s.model.searchRotated(s.live, s.params);
        EXPECT_GT(m.score, 0.8f);
        EXPECT_NEAR(m.x, kCentre.x + kShift.x, 1.0f);
        EXPECT_NEAR(m.y, kCentre.y + kShift.y, 1.0f);
        // Within the turn that moves the target's corners by a pixel: a
        // small target tells turns apart no finer than that.
        const double cornerTurnDeg = std::asin(1.0 / (c.side * M_SQRT1_2)) * 180.0 / CV_PI;
        EXPECT_NEAR(m.angle, -c.turnDeg, std::max(cornerTurnDeg, 0.1));
    }
}

TEST(EdgeShapeSearch, TurnIsFoundBetweenThePixelGridsSteps)
{
    // Turned on the pixel grid, a 40 px target's points land on the same
    // pixels over a degree or more; between the pixels its turn is found to
    // a few tenths of a degree, a larger target's to a few hundredths.
    struct Case {
        WholeFrameCase search;
        double toleranceDeg;
    };
    const Case cases[] = {{{40, 10, 6.3}, 0.4},    {{40, 30, -21.7}, 0.4},   {{40, 30, 13.45}, 0.4},
                          {{40, 180, 137.9}, 0.4}, {{100, 30, 24.2}, 0.15}, {{100, 180, -98.6}, 0.15},
                          {{256, 180, 45.5}, 0.05}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.search.side << " px, +-" << c.search.rangeDeg << ", turned "
                                        << c.search.turnDeg);
        WholeFrameSearch s(c.search);
        const ShapeMatch m = s.model.searchRotated(s.live, s.params);
        EXPECT_NEAR(m.angle, -c.search.turnDeg, c.toleranceDeg);
    }
}

TEST(EdgeShapeSearch, UnturnedTargetIsFoundAtExactlyNoTurnWhateverTheCameraNoise)
{
    // On the pixel grid a target's points keep their pixels over several
    // angle steps about the right turn, and between the pixels noise moves
    // the best turn by hundredths of a degree: neither may turn the frame.
    const cv::Mat scene = syntheticScene(kWholeFrame, 5);
    for (const int side : {40, 100, 256}) {
        for (const int rangeDeg : {10, 180}) {
            const cv::Rect target(kCentre.x - side / 2, kCentre.y - side / 2, side, side);
            EdgeShapeModel model;
            model.build(scene(target).clone(), cv::Mat());
            MatchSearchParams params;
            params.minScore = 0.1f;
            params.angleStep = 0.1f;
            params.angleStart = static_cast<float>(-rangeDeg);
            params.angleEnd = static_cast<float>(rangeDeg);
            for (int seed = 1; seed <= 4; ++seed) {
                SCOPED_TRACE(testing::Message() << side << " px, +-" << rangeDeg << ", noise seed " << seed);
                const cv::Mat live = withNoise(shifted(scene, kShift.x, kShift.y), 2.0, seed);
                const ShapeMatch m = model.searchRotated(live, params);
                EXPECT_EQ(m.x, kCentre.x + kShift.x);
                EXPECT_EQ(m.y, kCentre.y + kShift.y);
                EXPECT_EQ(m.angle, 0.0f);
            }
        }
    }
}

TEST(EdgeShapeSearch, CoarsestLevelIsNotScoredAtEveryAngleAndOffset)
{
    // A small target and a full turn over the whole frame: scoring every
    // position of the coarsest level at every one of its angle steps is
    // what made such a search take seconds.
    WholeFrameSearch s({40, 180, 137.9});
    const int top = s.model.levelCount() - 1;
    const EdgeShapeModel::Level &coarsest = s.model.level(top);
    const double positions = double((kWholeFrame.width >> top) - coarsest.width / 2 * 2 + 1) *
                             double((kWholeFrame.height >> top) - coarsest.height / 2 * 2 + 1);
    const double angles = std::floor(360.0 / (s.params.angleStep * (1 << top))) + 1.0;
    const ShapeMatch m = s.model.searchRotated(s.live, s.params);
    EXPECT_NEAR(m.x, kCentre.x + kShift.x, 1.0f);
    EXPECT_GT(m.scored, 0);
    EXPECT_LT(static_cast<double>(m.scored), 0.01 * positions * angles);
}
