/*
 * Unit tests for DefectModel, pearsonCorrelation, maskedPixels and SimilarityModel, run on small
 * synthetic greyscale images. Helpers build flat or gradient images and an all-pixels mask, then
 * train a model in the order init, addSample, build before comparing or scoring a live image. The
 * DefectModel tests pin down the per-pixel low and high bounds expected for given samples,
 * tolerances and factors, including clamping to 0..255 and the best-sample mode. Each defect count
 * is the number of nonzero pixels that compare writes. The similarity tests expect scores from 0
 * to 100 for identical, inverted and uniform images.
 */
#include "detection/tools/defectmodel.h"
#include "detection/tools/similaritymodel.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <limits>
#include <string>
#include <vector>

namespace {

// A single-channel 8-bit image of one grey. The default 8x6 size gives 48 pixels, the full defect
// count the flat-image tests expect.
cv::Mat flat(int value, cv::Size size = cv::Size(8, 6))
{
    return cv::Mat(size, CV_8UC1, cv::Scalar(value));
}

// A mask that selects every pixel. Used as the default mask wherever no region is excluded.
cv::Mat allPixels(cv::Size size = cv::Size(8, 6))
{
    return flat(255, size);
}

// The mask's size sets the model size, so samples and live images must match it. The last two
// build arguments are fixed for every test here.
DefectModel trained(const std::vector<cv::Mat> &samples, int tolerance, int factor, const cv::Mat &mask = allPixels())
{
    DefectModel model;
    model.init(mask.cols, mask.rows, mask, DefectModel::PixelBounds);
    for (const cv::Mat &s : samples)
        model.addSample(s);
    model.build(tolerance, factor, 100, 150);
    return model;
}

// Defect pixels of a flat live image of the given grey.
int defectsAt(const DefectModel &model, int grey)
{
    // Sized 6x8 to match the default flat image, so a count of 48 means every pixel is a defect.
    cv::Mat out = cv::Mat::zeros(6, 8, CV_8UC1);
    model.compare(flat(grey), out);
    return cv::countNonZero(out);
}

TEST(DefectModel, twoSamplesAcceptMeanPlusMinusTheDeviation)
{
    // Mean 105 and deviation 5 with factor 1 give bounds 100..110. Tolerance 3 is below the
    // deviation, so it does not widen them.
    const DefectModel model = trained({flat(100), flat(110)}, 3, 1);
    EXPECT_EQ(model.lowBound().at<uchar>(0, 0), 100);
    EXPECT_EQ(model.highBound().at<uchar>(0, 0), 110);
    struct Case {
        int grey;
        int defects;
    };
    // 48 defects means the whole 8x6 image is rejected. The bounds themselves count as accepted.
    for (const Case &c : {Case{99, 48}, Case{100, 0}, Case{105, 0}, Case{110, 0}, Case{111, 48}})
        EXPECT_EQ(defectsAt(model, c.grey), c.defects) << c.grey;
}

TEST(DefectModel, factorZeroAcceptsTheSamplesRangeWidenedByTheTolerance)
{
    // With factor 0 the bounds are the lowest and highest sample less and plus the tolerance: 100
    // - 3 and 110 + 3.
    const DefectModel model = trained({flat(100), flat(110)}, 3, 0);
    EXPECT_EQ(model.lowBound().at<uchar>(0, 0), 97);
    EXPECT_EQ(model.highBound().at<uchar>(0, 0), 113);
}

TEST(DefectModel, toleranceIsTheLeastWidth)
{
    // Mean 101 and deviation 1 give a width of 2 * 1 = 2, less than the tolerance of 10. So the
    // bounds become 101 +/- 10, that is 91..111.
    const DefectModel model = trained({flat(100), flat(102)}, 10, 2);
    EXPECT_EQ(model.lowBound().at<uchar>(0, 0), 91);
    EXPECT_EQ(model.highBound().at<uchar>(0, 0), 111);
}

TEST(DefectModel, boundsStayWithin0To255)
{
    // Mean 127.5 and deviation 122.5 times 3 reach past both ends of the grey range, so the bounds
    // are expected to clamp to 0 and 255.
    const DefectModel model = trained({flat(5), flat(250)}, 3, 3);
    EXPECT_EQ(model.lowBound().at<uchar>(0, 0), 0);
    EXPECT_EQ(model.highBound().at<uchar>(0, 0), 255);
}

TEST(DefectModel, negativeFactorCountsAsTwo)
{
    // With factor 2 the band is 105 +/- 2 * 5, that is 95..115.
    const DefectModel model = trained({flat(100), flat(110)}, 0, -3);
    EXPECT_EQ(model.lowBound().at<uchar>(0, 0), 95);
    EXPECT_EQ(model.highBound().at<uchar>(0, 0), 115);
}

TEST(DefectModel, oneSampleAcceptsAnythingNearItsEdges)
{
    // A bright square on a dark field: its outline is the only edge.
    cv::Mat sample = cv::Mat::zeros(40, 40, CV_8UC1);
    // The square covers rows and columns 10..29. Point (10, 20) lies on its top edge, (20, 20) is
    // deep inside it, and (2, 2) is out in the dark field.
    cv::rectangle(sample, cv::Rect(10, 10, 20, 20), cv::Scalar(200), cv::FILLED);
    const DefectModel model = trained({sample}, 5, 2, allPixels(sample.size()));

    // On the outline: every value accepted.
    EXPECT_EQ(model.lowBound().at<uchar>(10, 20), 0);
    EXPECT_EQ(model.highBound().at<uchar>(10, 20), 255);
    // Far from it: the sample's value plus or minus the tolerance.
    EXPECT_EQ(model.lowBound().at<uchar>(20, 20), 195);
    EXPECT_EQ(model.highBound().at<uchar>(20, 20), 205);
    EXPECT_EQ(model.lowBound().at<uchar>(2, 2), 0);
    // The low bound 0 - 5 clamps to 0, while the high bound is 0 + 5.
    EXPECT_EQ(model.highBound().at<uchar>(2, 2), 5);

    cv::Mat live = sample.clone();
    // 120 lies outside 195..205, so this pixel is flagged.
    live.at<uchar>(20, 20) = 120;  // inside: a defect
    // The edge bound is 0..255, so even black passes.
    live.at<uchar>(10, 20) = 0;    // on the edge: accepted
    cv::Mat out = cv::Mat::zeros(live.size(), CV_8UC1);
    model.compare(live, out);
    // Exactly one defect: the inner pixel. The edge pixel is not flagged.
    EXPECT_EQ(cv::countNonZero(out), 1);
    EXPECT_EQ(out.at<uchar>(20, 20), 255);
}

TEST(DefectModel, oneSampleWithFactorZeroStillDilatesByOne)
{
    cv::Mat sample = cv::Mat::zeros(20, 20, CV_8UC1);
    cv::rectangle(sample, cv::Rect(5, 5, 10, 10), cv::Scalar(200), cv::FILLED);
    const DefectModel model = trained({sample}, 4, 0, allPixels(sample.size()));
    // Row and column 10 lie at the square's centre, five pixels from its edge, so only the
    // tolerance widens the sample value 200.
    EXPECT_EQ(model.highBound().at<uchar>(10, 10), 204);
    EXPECT_EQ(model.lowBound().at<uchar>(10, 10), 196);
}

TEST(DefectModel, pixelsOutsideTheMaskAreNeverDefects)
{
    cv::Mat mask = allPixels();
    // Columns 0..3 fall outside the mask, leaving 24 of the 48 pixels to judge.
    mask.colRange(0, 4).setTo(0);
    const DefectModel model = trained({flat(100), flat(110)}, 3, 1, mask);
    // Grey 200 is outside 100..110, yet only the 24 masked-in pixels are flagged.
    EXPECT_EQ(defectsAt(model, 200), 24);
}

TEST(DefectModel, withoutSamplesEverythingIsAccepted)
{
    const DefectModel model = trained({}, 3, 1);
    EXPECT_TRUE(model.isTrained());
    EXPECT_EQ(defectsAt(model, 0), 0);
    EXPECT_EQ(defectsAt(model, 255), 0);
}

TEST(DefectModel, untrainedWritesNothing)
{
    DefectModel model;
    model.init(8, 6, allPixels(), DefectModel::PixelBounds);
    // Seeded with 7, so any write by compare would show.
    cv::Mat out(6, 8, CV_8UC1, cv::Scalar(7));
    model.compare(flat(0), out);
    EXPECT_EQ(out.at<uchar>(0, 0), 7);
}

TEST(DefectModel, aSampleOfAnotherSizeIsSkipped)
{
    DefectModel model;
    model.init(8, 6, allPixels(), DefectModel::PixelBounds);
    // The 5x5 sample does not match the 8x6 model, so it is not counted.
    model.addSample(flat(100, cv::Size(5, 5)));
    model.addSample(flat(100));
    EXPECT_EQ(model.sampleCount(), 1);
    cv::Mat out;
    model.build(3, 1, 100, 150);
    // out starts empty, and a 9x9 live image against the 8x6 model is expected to leave it so.
    model.compare(flat(100, cv::Size(9, 9)), out);
    EXPECT_TRUE(out.empty()) << "an image of another size is not compared";
}

TEST(DefectModel, bestSampleModeLetsTheClosestSampleDecide)
{
    // Three samples, each with its own mark; the live image carries the
    // second sample's mark plus one extra pixel.
    std::vector<cv::Mat> samples;
    for (int i = 0; i < 3; ++i) {
        cv::Mat s = flat(100, cv::Size(10, 10));
        // Sample i is grey 100 with a 3x3 patch of 200 at column i * 3, in the top rows.
        s(cv::Rect(i * 3, 0, 3, 3)).setTo(200);
        samples.push_back(s);
    }
    DefectModel model = trained(samples, 20, DefectModel::kBestSampleFactor, allPixels(cv::Size(10, 10)));
    EXPECT_EQ(model.mode(), DefectModel::BestSample);
    cv::Mat live = samples[1].clone();
    // 180 differs from the sample's 100 by 80, more than the tolerance of 20.
    live.at<uchar>(9, 9) = 180;
    cv::Mat out = cv::Mat::zeros(10, 10, CV_8UC1);
    model.compare(live, out);
    EXPECT_EQ(cv::countNonZero(out), 1);
    EXPECT_EQ(out.at<uchar>(9, 9), 255);

    // A difference within the tolerance is no defect.
    live.at<uchar>(9, 9) = 120;
    // A difference of exactly 20 equals the tolerance and is accepted. The count drops to 0 on a
    // reused out, so compare overwrites the earlier result.
    model.compare(live, out);
    EXPECT_EQ(cv::countNonZero(out), 0);

    model.reset();
    EXPECT_FALSE(model.isTrained());
    EXPECT_EQ(model.sampleCount(), 0);
}

TEST(DefectModel, bestSampleModeWithoutSamplesFindsNothing)
{
    DefectModel model = trained({}, 5, DefectModel::kBestSampleFactor);
    // Seeded with 9: the zero count below shows compare clears out rather than leaving it
    // untouched.
    cv::Mat out(6, 8, CV_8UC1, cv::Scalar(9));
    model.compare(flat(0), out);
    EXPECT_EQ(cv::countNonZero(out), 0);
}

// The tolerance is the smallest accepted deviation: below 0 it is 0, and it
// never takes a bound past the grey range, in any mode.
TEST(DefectModel, tolerancesBeyondTheGreyRangeNeverWrapTheBounds)
{
    // The extreme int values take part in the bound arithmetic; the expected ranges show no bound
    // wraps around.
    constexpr int kMin = std::numeric_limits<int>::min();
    constexpr int kMax = std::numeric_limits<int>::max();
    struct Case {
        int factor;
        int tolerance;
        int lowestOk, highestOk;  // of a flat live image
    };
    // Samples 100 and 110 everywhere: deviation 5, mean 105.
    const Case cases[] = {
        {0, -300, 100, 110}, {0, kMin, 100, 110}, {0, -1, 100, 110}, {0, 300, 0, 255}, {0, kMax, 0, 255},
        {1, -300, 100, 110}, {1, kMin, 100, 110}, {1, 300, 0, 255},  {1, kMax, 0, 255},
        {3, kMin, 90, 120},  {3, kMax, 0, 255},
    };
    for (const Case &c : cases) {
        // Factor 3 with tolerance kMin leaves 105 +/- 3 * 5, that is 90..120. Negative tolerances
        // fall back to the sample band 100..110.
        const DefectModel model = trained({flat(100), flat(110)}, c.tolerance, c.factor);
        const std::string what = "factor " + std::to_string(c.factor) + ", tolerance " + std::to_string(c.tolerance);
        EXPECT_EQ(defectsAt(model, c.lowestOk), 0) << what;
        EXPECT_EQ(defectsAt(model, c.highestOk), 0) << what;
        // One grey step past each accepted end must reject all 48 pixels; steps beyond 0 or 255
        // cannot be tested.
        if (c.lowestOk > 0) {
            EXPECT_EQ(defectsAt(model, c.lowestOk - 1), 48) << what;
        }
        if (c.highestOk < 255) {
            EXPECT_EQ(defectsAt(model, c.highestOk + 1), 48) << what;
        }
    }
}

TEST(DefectModel, bestSampleToleranceBeyondTheGreyRangeIsHeldToIt)
{
    struct Case {
        int tolerance;
        int defectsOnTheSample;
        int defectsOnBlack;
    };
    // A negative tolerance counts as 0, so black, 100 away from the sample, is rejected
    // everywhere. A tolerance of 300 or more accepts it.
    const Case cases[] = {{-300, 0, 48},
                          {std::numeric_limits<int>::min(), 0, 48},
                          {300, 0, 0},
                          {std::numeric_limits<int>::max(), 0, 0}};
    for (const Case &c : cases) {
        const DefectModel model = trained({flat(100)}, c.tolerance, DefectModel::kBestSampleFactor);
        EXPECT_EQ(defectsAt(model, 100), c.defectsOnTheSample) << c.tolerance;
        EXPECT_EQ(defectsAt(model, 0), c.defectsOnBlack) << c.tolerance;
    }
}

TEST(DefectModel, oneSampleWithAHugeFactorDilatesNoMoreThanTheLargestFactor)
{
    cv::Mat sample = flat(50, cv::Size(40, 40));
    // Columns 0..19 are 50 and columns 20..39 are 200, so the only edge runs down x = 20.
    sample(cv::Rect(20, 0, 20, 40)).setTo(200);  // one vertical edge at x = 20
    const DefectModel model = trained({sample}, 3, 65280, allPixels(sample.size()));
    ASSERT_TRUE(model.isTrained());
    // Far from the edge the sample's own value is kept.
    EXPECT_EQ(model.lowBound().at<uchar>(20, 2), 50 - 3);
    EXPECT_EQ(model.highBound().at<uchar>(20, 37), 200 + 3);
    // And next to it the accepting band is exactly the largest factor's.
    const DefectModel largest = trained({sample}, 3, DefectModel::kBestSampleFactor - 1, allPixels(sample.size()));
    // An infinity norm of 0 means every pixel's bound equals that of factor kBestSampleFactor - 1.
    EXPECT_EQ(cv::norm(model.lowBound(), largest.lowBound(), cv::NORM_INF), 0.0);
    EXPECT_EQ(cv::norm(model.highBound(), largest.highBound(), cv::NORM_INF), 0.0);
}

TEST(Pearson, knownCorrelations)
{
    const std::vector<float> a{1, 2, 3, 4};
    EXPECT_DOUBLE_EQ(pearsonCorrelation(a, {2, 4, 6, 8}), 1.0);
    EXPECT_DOUBLE_EQ(pearsonCorrelation(a, {4, 3, 2, 1}), -1.0);
    // Means are 2.5. Deviations (-1.5, -0.5, 0.5, 1.5) and (-1.5, 0.5, -0.5, 1.5) give a
    // covariance sum of 4 against variance sums of 5 each, so r = 4 / 5 = 0.8.
    EXPECT_NEAR(pearsonCorrelation(a, {1, 3, 2, 4}), 0.8, 1e-12);
}

TEST(Pearson, flatVectorsMatchOnlyAtTheSameGrey)
{
    // A constant vector has no spread. It is expected to score 1 only against an equal constant
    // and 0 against anything else, empty or of another length included.
    EXPECT_DOUBLE_EQ(pearsonCorrelation({7, 7, 7}, {7, 7, 7}), 1.0);
    EXPECT_DOUBLE_EQ(pearsonCorrelation({0, 0, 0}, {255, 255, 255}), 0.0);
    EXPECT_DOUBLE_EQ(pearsonCorrelation({7, 7, 7}, {1, 2, 3}), 0.0);
    EXPECT_DOUBLE_EQ(pearsonCorrelation({}, {}), 0.0);
    EXPECT_DOUBLE_EQ(pearsonCorrelation({1, 2, 3}, {1, 2}), 0.0) << "shorter second vector";
}

TEST(MaskedPixels, takesMaskedPixelsInRowOrder)
{
    cv::Mat image = (cv::Mat_<uchar>(2, 3) << 1, 2, 3, 4, 5, 6);
    cv::Mat mask = (cv::Mat_<uchar>(2, 3) << 0, 9, 255, 1, 0, 0);
    // Any nonzero mask value selects its pixel (9, 255 and 1 here), giving 2, 3 and 4 in row
    // order.
    EXPECT_EQ(maskedPixels(image, mask), (std::vector<float>{2, 3, 4}));
    // A 3x3 mask does not match the 2x3 image, so nothing is taken.
    EXPECT_TRUE(maskedPixels(image, cv::Mat::ones(3, 3, CV_8UC1)).empty());
}

cv::Mat gradient(cv::Size size = cv::Size(16, 12))
{
    // The highest value is 10 * 15 + 3 * 11 = 183 at the default size, so the cast never wraps.
    cv::Mat m(size, CV_8UC1);
    for (int y = 0; y < m.rows; ++y)
        for (int x = 0; x < m.cols; ++x)
            m.at<uchar>(y, x) = static_cast<uchar>(10 * x + 3 * y);
    return m;
}

float similarity(const std::vector<cv::Mat> &samples, const cv::Mat &live)
{
    SimilarityModel model;
    model.init(live.cols, live.rows, allPixels(live.size()));
    for (const cv::Mat &s : samples)
        model.addSample(s);
    model.build();
    // Seeded with 5 so the check below proves score clears its output image.
    cv::Mat cleared(live.size(), CV_8UC1, cv::Scalar(5));
    const float score = model.score(live, cleared);
    EXPECT_EQ(cv::countNonZero(cleared), 0);
    return score;
}

TEST(SimilarityModel, scoresTheBestSample)
{
    const cv::Mat g = gradient();
    // The photographic negative, whose pixels correlate at -1 with g's.
    cv::Mat negative = 255 - g;
    EXPECT_FLOAT_EQ(similarity({g}, g), 100.0f);
    EXPECT_FLOAT_EQ(similarity({g}, negative), 0.0f);
    // With several samples the best one sets the score, so the matching g gives 100 despite the
    // negative.
    EXPECT_FLOAT_EQ(similarity({negative, g}, g), 100.0f);
    EXPECT_FLOAT_EQ(similarity({}, g), 0.0f);
}

TEST(SimilarityModel, uniformImagesAreSimilarOnlyAtTheSameGrey)
{
    EXPECT_FLOAT_EQ(similarity({flat(90, cv::Size(16, 12))}, flat(90, cv::Size(16, 12))), 100.0f);
    EXPECT_FLOAT_EQ(similarity({flat(0, cv::Size(16, 12))}, flat(255, cv::Size(16, 12))), 0.0f);
}

TEST(SimilarityModel, resetDropsTheVectors)
{
    SimilarityModel model;
    const cv::Mat g = gradient();
    model.init(g.cols, g.rows, allPixels(g.size()));
    model.addSample(g);
    model.build();
    EXPECT_EQ(model.vectorCount(), 1);
    model.reset();
    EXPECT_EQ(model.vectorCount(), 0);
    cv::Mat none;
    // After reset no vectors remain, so score returns 0 even with an empty output image.
    EXPECT_FLOAT_EQ(model.score(g, none), 0.0f);
}

}  // namespace
