#include "detection/align/anglecorrect.h"

#include <opencv2/calib3d.hpp>
#include <opencv2/features2d.hpp>
#include <opencv2/flann.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>

#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace {

// SIFT settings: the detector's published defaults.
constexpr int kSiftOctaveLayers = 3;
constexpr double kSiftContrastThreshold = 0.04;
constexpr double kSiftEdgeThreshold = 10.0;
constexpr double kSiftSigma = 1.6;
constexpr int kNoFeatureLimit = 0;
// The template's index: randomised k-d trees, built from a fixed seed so
// that every training of the same template gives the same trees. A search
// looks at 16 leaves: the first homography needs many right matches, not
// every one, and the followed corners give the final fit.
constexpr int kIndexTrees = 4;
constexpr int kIndexChecks = 16;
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
// Template corners: the strongest, this far apart (work-scale pixels), none
// weaker than this fraction of the strongest.
constexpr double kCornerQuality = 0.01;
constexpr double kCornerSpacingPx = 8.0;
constexpr int kCornerBlockSize = 3;
// Following a corner: a 15 x 15 window on the work image and the level
// below it, stopped after 30 steps or a step under 0.01 pixel; windows too
// flat to place are given up.
constexpr int kTrackWindowPx = 15;
constexpr int kTrackLevels = 1;
constexpr int kTrackSteps = 30;
constexpr double kTrackStepPx = 0.01;
constexpr double kTrackMinEigenvalue = 1e-3;
// A corner found further than this (work-scale pixels) from where the first
// homography put it has followed something else.
constexpr double kMaxTrackShiftPx = 2.0;
// The fit to the followed corners: RANSAC, then least squares over those
// within the second limit (both work-scale pixels).
constexpr double kTrackRansacPx = 1.0;
constexpr double kTrackRefinePx = 0.5;
// The second pass follows the corners from the first pass's fit: the fit
// then no longer depends on which features the first homography came from.
constexpr int kTrackPasses = 2;

cv::Mat greyOf(const cv::Mat &image)
{
    if (image.channels() != 3)
        return image;
    cv::Mat grey;
    cv::cvtColor(image, grey, cv::COLOR_BGR2GRAY);
    return grey;
}

// SIFT keypoints and descriptors of an image (in its coordinates), inside
// `mask` when one is given, at most maxFeatures of them (0: all), strongest
// first and in one fixed order: the detector gathers them from its threads
// in whatever order they finish, and the homography fit below depends on
// the order.
//
// The detector doubles its input before its first octave. Given the image
// at half size, that octave is the image's own scale: the features its
// octaves from the image's scale up would give, at a quarter of the work,
// without the finest third that interpolated pixels alone gave. Their
// places are coarser than those; following the template's corners makes
// up for it (AngleModel::followCorners).
AngleModel::Features detectFeatures(const cv::Mat &image, const cv::Mat &mask, int maxFeatures)
{
    cv::Ptr<cv::SIFT> sift = cv::SIFT::create(maxFeatures, kSiftOctaveLayers, kSiftContrastThreshold,
                                              kSiftEdgeThreshold, kSiftSigma);
    cv::Mat half;
    cv::resize(image, half, cv::Size((image.cols + 1) / 2, (image.rows + 1) / 2), 0, 0, cv::INTER_AREA);
    std::vector<cv::KeyPoint> found;
    cv::Mat foundDescriptors;
    sift->detectAndCompute(half, cv::noArray(), found, foundDescriptors);
    const cv::Point2f scale(static_cast<float>(image.cols) / half.cols, static_cast<float>(image.rows) / half.rows);
    std::vector<int> order;
    order.reserve(found.size());
    for (size_t i = 0; i < found.size(); ++i) {
        cv::KeyPoint &k = found[i];
        // Pixel centres: half-size pixel j covers image pixels 2j and 2j + 1.
        k.pt = cv::Point2f((k.pt.x + 0.5f) * scale.x - 0.5f, (k.pt.y + 0.5f) * scale.y - 0.5f);
        k.size *= scale.x;
        const cv::Point at(cvRound(k.pt.x), cvRound(k.pt.y));
        const bool inside = cv::Rect(cv::Point(), mask.size()).contains(at) && mask.at<uchar>(at) != 0;
        if (mask.empty() || inside)
            order.push_back(static_cast<int>(i));
    }
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        const cv::KeyPoint &p = found[a];
        const cv::KeyPoint &q = found[b];
        return std::make_tuple(-p.response, p.pt.y, p.pt.x, -p.size, p.angle, p.octave, a) <
               std::make_tuple(-q.response, q.pt.y, q.pt.x, -q.size, q.angle, q.octave, b);
    });
    // The detector keeps every feature as strong as the last one it keeps.
    if (maxFeatures > 0 && static_cast<int>(order.size()) > maxFeatures)
        order.resize(static_cast<size_t>(maxFeatures));
    AngleModel::Features features;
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

}  // namespace

AngleModel::AngleModel() = default;

AngleModel::~AngleModel() = default;

void AngleModel::reset()
{
    templateIndex.reset();
    templateSide = Features();
    liveSide = Features();
    mask.release();
    searchRegion = cv::Rect();
    corners.clear();
    cornerPatch.release();
    cornerBox = cv::Rect();
}

void AngleModel::clear()
{
    reset();
    workScale = 1.0f;
    homography.release();
}

bool AngleModel::train(const cv::Mat &templateImage, const cv::Mat &maskImage, int minKeypoints)
{
    // Nothing may stay aligned to a template trained before.
    reset();
    if (templateImage.total() == 0)
        return false;
    const double pixels = static_cast<double>(templateImage.rows) * templateImage.cols;
    workScale = std::min(1.0f, static_cast<float>(std::sqrt(kWorkPixels / pixels)));
    if (!maskImage.empty()) {
        if (maskImage.type() != CV_8UC1 || maskImage.size() != templateImage.size()) {
            qWarning("angle correction: feature mask %dx%d does not fit the template %dx%d; not trained",
                     maskImage.cols, maskImage.rows, templateImage.cols, templateImage.rows);
            return false;
        }
        cv::resize(maskImage, mask, cv::Size(), workScale, workScale, cv::INTER_LINEAR_EXACT);
    }
    // The mask was scaled like the template, so both have the same size.
    const cv::Mat small = workImage(templateImage);
    templateSide = detectFeatures(small, mask, kNoFeatureLimit);
    if (templateSide.descriptors.rows >= kNearest) {
        // The index draws on OpenCV's random generator of this thread: a
        // fixed seed for the build, and the thread's generator as it was.
        const cv::RNG saved = cv::theRNG();
        cv::theRNG() = cv::RNG(kIndexSeed);
        templateIndex = std::make_unique<cv::flann::Index>(templateSide.descriptors,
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
    keepCorners(small);
    return static_cast<int>(templateSide.keypoints.size()) >= minKeypoints;
}

void AngleModel::keepCorners(const cv::Mat &workTemplate)
{
    cv::goodFeaturesToTrack(workTemplate, corners, kMaxTrackedCorners, kCornerQuality, kCornerSpacingPx,
                            mask, kCornerBlockSize);
    if (static_cast<int>(corners.size()) < kMinRefinePairs) {
        corners.clear();
        return;
    }
    // Only the pixels the windows can reach are kept, not the whole template.
    const int pad = kTrackWindowPx + cvCeil(kMaxTrackShiftPx);
    const cv::Rect box = cv::boundingRect(corners);
    cornerBox = cv::Rect(box.x - pad, box.y - pad, box.width + 2 * pad, box.height + 2 * pad) &
                cv::Rect(cv::Point(), workTemplate.size());
    cornerPatch = workTemplate(cornerBox).clone();
}

cv::Mat AngleModel::followCorners(const cv::Mat &coarse, const cv::Mat &liveWork) const
{
    if (corners.empty())
        return coarse;
    // The live frame brought into the template's geometry by the first
    // homography, on the template's piece only: what is left between the two
    // is a shift of a pixel or less at every corner, which the tracker finds
    // to a few hundredths of a pixel even where the frame turned.
    const cv::Matx33d toWork(workScale, 0, 0, 0, workScale, 0, 0, 0, 1);
    const cv::Matx33d toPatch(1, 0, -cornerBox.x, 0, 1, -cornerBox.y, 0, 0, 1);
    const cv::Matx33d liveToTemplate = toWork * cv::Matx33d(coarse) * toWork.inv();
    cv::Mat liveInTemplate;
    cv::warpPerspective(liveWork, liveInTemplate, cv::Mat(toPatch * liveToTemplate), cornerBox.size(),
                        cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(0));
    std::vector<cv::Point2f> from(corners.size());
    const cv::Point2f origin(static_cast<float>(cornerBox.x), static_cast<float>(cornerBox.y));
    std::transform(corners.begin(), corners.end(), from.begin(), [&](const cv::Point2f &c) { return c - origin; });
    std::vector<cv::Point2f> found = from;
    std::vector<uchar> status;
    std::vector<float> error;
    cv::calcOpticalFlowPyrLK(cornerPatch, liveInTemplate, from, found, status, error,
                             cv::Size(kTrackWindowPx, kTrackWindowPx), kTrackLevels,
                             cv::TermCriteria(cv::TermCriteria::COUNT | cv::TermCriteria::EPS, kTrackSteps,
                                              kTrackStepPx),
                             cv::OPTFLOW_USE_INITIAL_FLOW, kTrackMinEigenvalue);
    std::vector<cv::Point2f> templatePoints;
    std::vector<cv::Point2f> livePoints;
    for (size_t i = 0; i < from.size(); ++i) {
        if (!status[i] || cv::norm(found[i] - from[i]) > kMaxTrackShiftPx)
            continue;
        templatePoints.push_back(corners[i] / workScale);
        livePoints.push_back(found[i] + origin);
    }
    if (static_cast<int>(livePoints.size()) < kMinRefinePairs)
        return coarse;
    // Back from the template's geometry to the live frame, at full resolution.
    const cv::Matx33d fromWork = toWork.inv();
    cv::perspectiveTransform(livePoints, livePoints, cv::Mat(fromWork * liveToTemplate.inv()));
    const cv::Mat h = refined(cv::findHomography(livePoints, templatePoints, cv::RANSAC, kTrackRansacPx / workScale,
                                                 cv::noArray(), kRansacMaxIterations, kRansacConfidence),
                              livePoints, templatePoints, kTrackRefinePx / workScale);
    return h.empty() ? coarse : h;
}

cv::Mat AngleModel::workImage(const cv::Mat &image) const
{
    cv::Mat small;
    cv::resize(greyOf(image), small, cv::Size(), workScale, workScale, cv::INTER_LINEAR_EXACT);
    return small;
}

bool AngleModel::align(const cv::Mat &live, cv::Mat &output, float matchConfidence)
{
    if (live.empty() || !templateIndex)
        return false;
    const cv::Mat small = workImage(live);
    const cv::Rect region = searchRegion & cv::Rect(cv::Point(), small.size());
    if (region.empty())
        return false;

    // Live features only where the template's can be met, the strongest
    // kept after the cut.
    liveSide = detectFeatures(small(region), cv::Mat(), kMaxLiveFeatures);
    for (cv::KeyPoint &k : liveSide.keypoints)
        k.pt += cv::Point2f(static_cast<float>(region.x), static_cast<float>(region.y));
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
        templatePoints.push_back(templateSide.keypoints[best].pt / workScale);
    }
    if (static_cast<int>(livePoints.size()) < kMinPointPairs)
        return false;
    const cv::Mat coarse = refined(cv::findHomography(livePoints, templatePoints, cv::RANSAC, kRansacReprojectionPx,
                                                      cv::noArray(), kRansacMaxIterations, kRansacConfidence),
                                   livePoints, templatePoints, kRefinePx / workScale);
    if (coarse.empty())
        return false;
    cv::Mat h = coarse;
    for (int pass = 0; pass < kTrackPasses; ++pass)
        h = followCorners(h, small);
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
