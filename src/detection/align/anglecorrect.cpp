#include "anglecorrect.h"

#include <opencv2/calib3d.hpp>
#include <opencv2/features2d.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>

namespace {

constexpr int kFeatureEntries = 2;
// SIFT settings: no feature limit, the detector's published defaults.
constexpr int kSiftMaxFeatures = 0;
constexpr int kSiftOctaveLayers = 3;
constexpr double kSiftContrastThreshold = 0.04;
constexpr double kSiftEdgeThreshold = 10.0;
constexpr double kSiftSigma = 1.6;
// Both match-count thresholds of the best-of-two matcher.
constexpr int kMatchCountThreshold = 6;
constexpr int kMinPointPairs = 4;
constexpr double kRansacReprojectionPx = 3.0;
constexpr int kRansacMaxIterations = 2000;
constexpr double kRansacConfidence = 0.995;

}  // namespace

AngleModel::AngleModel() : features(kFeatureEntries) {}

bool AngleModel::train(const cv::Mat &templateImage, const cv::Mat &maskImage, int minKeypoints)
{
    if (static_cast<int>(features.size()) != kFeatureEntries)
        features.assign(kFeatureEntries, cv::detail::ImageFeatures());
    if (templateImage.total() == 0) {
        // Without a template nothing may stay aligned to the one before.
        features.assign(kFeatureEntries, cv::detail::ImageFeatures());
        mask.release();
        return false;
    }
    const double pixels = static_cast<double>(templateImage.rows) * templateImage.cols;
    workScale = std::min(1.0f, static_cast<float>(std::sqrt(kWorkPixels / pixels)));
    if (!maskImage.empty()) {
        if (maskImage.type() != CV_8UC1 || maskImage.size() != templateImage.size())
            return false;
        cv::resize(maskImage, mask, cv::Size(), workScale, workScale, cv::INTER_LINEAR_EXACT);
    } else {
        mask.release();
    }
    computeFeatures(templateImage, features[kTemplateEntry], kTemplateEntry);
    return static_cast<int>(features[kTemplateEntry].keypoints.size()) >= minKeypoints;
}

void AngleModel::computeFeatures(const cv::Mat &image, cv::detail::ImageFeatures &out, int imageIndex)
{
    if (image.empty())
        return;
    cv::Ptr<cv::SIFT> sift = cv::SIFT::create(kSiftMaxFeatures, kSiftOctaveLayers,
                                              kSiftContrastThreshold, kSiftEdgeThreshold, kSiftSigma);
    cv::Mat grey;
    if (image.channels() == 3)
        cv::cvtColor(image, grey, cv::COLOR_BGR2GRAY);
    else
        grey = image;
    cv::Mat small;
    cv::resize(grey, small, cv::Size(), workScale, workScale, cv::INTER_LINEAR_EXACT);
    const bool maskFits = !mask.empty() && mask.type() == CV_8UC1 && mask.size() == small.size();
    cv::detail::computeImageFeatures(sift, small, out, maskFits ? mask : cv::noArray());
    out.img_idx = imageIndex;
}

bool AngleModel::align(const cv::Mat &live, cv::Mat &output, float matchConfidence)
{
    if (live.empty())
        return false;
    if (static_cast<int>(features.size()) != kFeatureEntries)
        features.assign(kFeatureEntries, cv::detail::ImageFeatures());
    computeFeatures(live, features[kLiveEntry], kLiveEntry);

    std::vector<cv::detail::MatchesInfo> pairwise;
    {
        cv::detail::BestOf2NearestMatcher matcher(false, matchConfidence, kMatchCountThreshold,
                                                  kMatchCountThreshold);
        matcher(features, pairwise);
        matcher.collectGarbage();
    }

    // Every match of the live-to-template pair counts, not only the
    // matcher's own inliers: RANSAC below sorts them out at full resolution.
    std::vector<cv::Point2f> livePoints;
    std::vector<cv::Point2f> templatePoints;
    const size_t pairs[2] = {0, 1};  // (0, 0) is always empty; (0, 1) is live to template
    for (size_t p : pairs) {
        if (p >= pairwise.size())
            continue;
        for (const cv::DMatch &m : pairwise[p].matches) {
            const cv::KeyPoint &a = features[kLiveEntry].keypoints[m.queryIdx];
            const cv::KeyPoint &b = features[kTemplateEntry].keypoints[m.trainIdx];
            livePoints.emplace_back(a.pt.x / workScale, a.pt.y / workScale);
            templatePoints.emplace_back(b.pt.x / workScale, b.pt.y / workScale);
        }
    }
    if (static_cast<int>(livePoints.size()) < kMinPointPairs)
        return false;
    const cv::Mat h = cv::findHomography(livePoints, templatePoints, cv::RANSAC,
                                         kRansacReprojectionPx, cv::noArray(), kRansacMaxIterations,
                                         kRansacConfidence);
    if (h.empty())
        return false;
    homography = h;
    // The output is usually a view of the camera view's own buffer: warp
    // straight into it unless it shares memory with the input.
    const bool writeInPlace = output.size() == live.size() && output.type() == live.type() &&
                              output.data != live.data;
    if (writeInPlace) {
        cv::warpPerspective(live, output, h, live.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                            cv::Scalar(0));
    } else {
        cv::Mat warped;
        cv::warpPerspective(live, warped, h, live.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                            cv::Scalar(0));
        if (output.size() == live.size() && output.type() == live.type())
            warped.copyTo(output);
        else
            output = warped;
    }
    return true;
}
