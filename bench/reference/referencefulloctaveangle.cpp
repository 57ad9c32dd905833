// Angle correction before its features were found without the doubled
// first octave (see referenceangle.h).
#include "referenceangle.h"

#include <opencv2/calib3d.hpp>
#include <opencv2/features2d.hpp>
#include <opencv2/flann.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <tuple>

namespace reference {

namespace {

// SIFT settings: the detector's published defaults.
constexpr int kSiftOctaveLayers = 3;
constexpr double kSiftContrastThreshold = 0.04;
constexpr double kSiftEdgeThreshold = 10.0;
constexpr double kSiftSigma = 1.6;
constexpr int kNoFeatureLimit = 0;
// The template's index: randomised k-d trees, built from a fixed seed so
// that every training of the same template gives the same trees.
constexpr int kIndexTrees = 4;
constexpr int kIndexChecks = 32;
constexpr uint64 kIndexSeed = 0x5eed;
constexpr int kNearest = 2;
constexpr int kMinPointPairs = 4;
constexpr double kRansacReprojectionPx = 3.0;
constexpr int kRansacMaxIterations = 2000;
constexpr double kRansacConfidence = 0.995;
// The refit takes the pairs within this many work-scale pixels of the
// RANSAC homography, when there are enough of them.
constexpr double kRefinePx = 0.7;
constexpr int kMinRefinePairs = 8;
constexpr int kLeastSquares = 0;

cv::Mat greyOf(const cv::Mat &image)
{
    if (image.channels() != 3)
        return image;
    cv::Mat grey;
    cv::cvtColor(image, grey, cv::COLOR_BGR2GRAY);
    return grey;
}

// SIFT keypoints and descriptors of an image, strongest first and in one
// fixed order: the detector gathers them from its threads in whatever order
// they finish, and the homography fit below depends on the order.
struct Features {
    std::vector<cv::KeyPoint> keypoints;
    cv::Mat descriptors;
};

Features detectFeatures(const cv::Mat &image, const cv::Mat &mask, int maxFeatures)
{
    cv::Ptr<cv::SIFT> sift = cv::SIFT::create(maxFeatures, kSiftOctaveLayers, kSiftContrastThreshold,
                                              kSiftEdgeThreshold, kSiftSigma);
    std::vector<cv::KeyPoint> found;
    cv::Mat foundDescriptors;
    if (mask.empty())
        sift->detectAndCompute(image, cv::noArray(), found, foundDescriptors);
    else
        sift->detectAndCompute(image, mask, found, foundDescriptors);
    std::vector<int> order(found.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        const cv::KeyPoint &p = found[a];
        const cv::KeyPoint &q = found[b];
        return std::make_tuple(-p.response, p.pt.y, p.pt.x, -p.size, p.angle, p.octave, a) <
               std::make_tuple(-q.response, q.pt.y, q.pt.x, -q.size, q.angle, q.octave, b);
    });
    Features features;
    features.keypoints.resize(order.size());
    features.descriptors.create(static_cast<int>(order.size()), foundDescriptors.cols, foundDescriptors.type());
    for (size_t i = 0; i < order.size(); ++i) {
        features.keypoints[i] = found[order[i]];
        foundDescriptors.row(order[i]).copyTo(features.descriptors.row(static_cast<int>(i)));
    }
    return features;
}

// The homography fitted again, by least squares, to the pairs it already
// maps within `limitPx`: SIFT places a feature to a fraction of a work-scale
// pixel, and the pairs a few pixels off that RANSAC still accepts bend the
// fit, most of all far from the features, in the frame's corners.
cv::Mat refined(const cv::Mat &h, const std::vector<cv::Point2f> &from, const std::vector<cv::Point2f> &to,
                double limitPx)
{
    if (h.empty())
        return h;
    std::vector<cv::Point2f> mapped;
    cv::perspectiveTransform(from, mapped, h);
    std::vector<cv::Point2f> close;
    std::vector<cv::Point2f> closeTo;
    for (size_t i = 0; i < mapped.size(); ++i) {
        if (cv::norm(mapped[i] - to[i]) <= limitPx) {
            close.push_back(from[i]);
            closeTo.push_back(to[i]);
        }
    }
    if (static_cast<int>(close.size()) < kMinRefinePairs)
        return h;
    const cv::Mat again = cv::findHomography(close, closeTo, kLeastSquares);
    return again.empty() ? h : again;
}

constexpr double kWorkPixels = 500000.0;
constexpr int kLiveMarginPx = 64;
constexpr int kMaxLiveFeatures = 1000;

}  // namespace

FullOctaveAngleModel::FullOctaveAngleModel() = default;

FullOctaveAngleModel::~FullOctaveAngleModel() = default;

bool FullOctaveAngleModel::train(const cv::Mat &templateImage, const cv::Mat &maskImage, int minKeypoints)
{
    templateIndex.reset();
    mask.release();
    if (templateImage.total() == 0)
        return false;
    const double pixels = static_cast<double>(templateImage.rows) * templateImage.cols;
    workScale = std::min(1.0f, static_cast<float>(std::sqrt(kWorkPixels / pixels)));
    if (!maskImage.empty()) {
        if (maskImage.type() != CV_8UC1 || maskImage.size() != templateImage.size())
            return false;
        cv::resize(maskImage, mask, cv::Size(), workScale, workScale, cv::INTER_LINEAR_EXACT);
    }
    // The mask was scaled like the template, so both have the same size.
    const cv::Mat small = workImage(templateImage);
    Features templateSide = detectFeatures(small, mask, kNoFeatureLimit);
    templateKeypoints = templateSide.keypoints;
    templateDescriptors = templateSide.descriptors;
    if (templateDescriptors.rows >= kNearest) {
        // The index draws on OpenCV's random generator of this thread: a
        // fixed seed for the build, and the thread's generator as it was.
        const cv::RNG saved = cv::theRNG();
        cv::theRNG() = cv::RNG(kIndexSeed);
        templateIndex = std::make_unique<cv::flann::Index>(templateDescriptors,
                                                           cv::flann::KDTreeIndexParams(kIndexTrees));
        cv::theRNG() = saved;
    }
    const cv::Rect workFrame(cv::Point(), small.size());
    if (mask.empty()) {
        searchRegion = workFrame;
    } else {
        const int margin = cvCeil(kLiveMarginPx * static_cast<double>(workScale));
        const cv::Rect box = cv::boundingRect(mask);
        searchRegion = cv::Rect(box.x - margin, box.y - margin, box.width + 2 * margin, box.height + 2 * margin) &
                       workFrame;
    }
    return static_cast<int>(templateKeypoints.size()) >= minKeypoints;
}

cv::Mat FullOctaveAngleModel::workImage(const cv::Mat &image) const
{
    cv::Mat small;
    cv::resize(greyOf(image), small, cv::Size(), workScale, workScale, cv::INTER_LINEAR_EXACT);
    return small;
}

bool FullOctaveAngleModel::align(const cv::Mat &live, cv::Mat &output, float matchConfidence)
{
    if (live.empty() || !templateIndex)
        return false;
    const cv::Mat small = workImage(live);
    const cv::Rect region = searchRegion & cv::Rect(cv::Point(), small.size());
    if (region.empty())
        return false;

    // Live features only where the template's can be met, the strongest
    // kept after the cut.
    Features liveSide = detectFeatures(small(region), cv::Mat(), kMaxLiveFeatures);
    for (cv::KeyPoint &k : liveSide.keypoints)
        k.pt += cv::Point2f(static_cast<float>(region.x), static_cast<float>(region.y));
    liveKeypoints = liveSide.keypoints;
    if (liveSide.descriptors.rows < kMinPointPairs)
        return false;

    // The two nearest template features of each live one; it matches the
    // nearest only when that is clearly nearer than the second (the index
    // answers squared distances).
    cv::Mat nearest;
    cv::Mat squared;
    templateIndex->knnSearch(liveSide.descriptors, nearest, squared, kNearest, cv::flann::SearchParams(kIndexChecks));
    const float ratio = 1.0f - matchConfidence;
    const float squaredRatio = ratio * ratio;
    std::vector<cv::Point2f> livePoints;
    std::vector<cv::Point2f> templatePoints;
    for (int i = 0; i < nearest.rows; ++i) {
        const int best = nearest.at<int>(i, 0);
        if (best < 0 || !(squared.at<float>(i, 0) < squaredRatio * squared.at<float>(i, 1)))
            continue;
        livePoints.push_back(liveSide.keypoints[i].pt / workScale);
        templatePoints.push_back(templateKeypoints[best].pt / workScale);
    }
    if (static_cast<int>(livePoints.size()) < kMinPointPairs)
        return false;
    const cv::Mat h = refined(cv::findHomography(livePoints, templatePoints, cv::RANSAC, kRansacReprojectionPx,
                                                 cv::noArray(), kRansacMaxIterations, kRansacConfidence),
                              livePoints, templatePoints, kRefinePx / workScale);
    if (h.empty())
        return false;
    homography = h;
    // The output is usually a view of the camera view's own buffer: warp
    // straight into it unless it shares memory with the input.
    const bool writeInPlace = output.size() == live.size() && output.type() == live.type() &&
                              output.data != live.data;
    if (writeInPlace) {
        cv::warpPerspective(live, output, h, live.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(0));
    } else {
        cv::Mat warped;
        cv::warpPerspective(live, warped, h, live.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(0));
        if (output.size() == live.size() && output.type() == live.type())
            warped.copyTo(output);
        else
            output = warped;
    }
    return true;
}

}  // namespace reference
