// Angle correction before its template index was kept (see referencesearch.h).
#include "referencesearch.h"

#include <opencv2/calib3d.hpp>
#include <opencv2/features2d.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>

namespace reference {

namespace {

// AngleModel keeps two feature entries, the live frame's at index 0 and the template's at 1, both
// found with SIFT on the image scaled down to a working size. train() clears both entries, fixes
// the scale and mask, and fills the template's entry; align() refills the live entry, matches the
// two entries, fits a RANSAC homography from live to template points in full-frame pixels and
// warps the live frame with it. align() relies on train() having set workScale and the template
// entry first.
constexpr int kFeatureEntries = 2;
constexpr int kLiveEntry = 0;
constexpr int kTemplateEntry = 1;
constexpr double kWorkPixels = 500000.0;
constexpr int kMatchCountThreshold = 6;
constexpr int kMinPointPairs = 4;
constexpr double kRansacReprojectionPx = 3.0;
constexpr int kRansacMaxIterations = 2000;
constexpr double kRansacConfidence = 0.995;

}  // namespace

AngleModel::AngleModel() : features(kFeatureEntries) {}

bool AngleModel::train(const cv::Mat &templateImage, const cv::Mat &maskImage, int minKeypoints)
{
    features.assign(kFeatureEntries, cv::detail::ImageFeatures());
    if (templateImage.total() == 0)
        return false;
    const double pixels = static_cast<double>(templateImage.rows) * templateImage.cols;
    // Scale so that the work image has at most about kWorkPixels pixels, never enlarging: 1920 x
    // 1080 = 2,073,600 pixels gives sqrt(500000 / 2073600) ≈ 0.49.
    workScale = std::min(1.0f, static_cast<float>(std::sqrt(kWorkPixels / pixels)));
    if (!maskImage.empty())
        cv::resize(maskImage, mask, cv::Size(), workScale, workScale, cv::INTER_LINEAR_EXACT);
    else
        mask.release();
    computeFeatures(templateImage, features[kTemplateEntry], kTemplateEntry);
    return static_cast<int>(features[kTemplateEntry].keypoints.size()) >= minKeypoints;
}

void AngleModel::computeFeatures(const cv::Mat &image, cv::detail::ImageFeatures &out, int imageIndex)
{
    cv::Ptr<cv::SIFT> sift = cv::SIFT::create(0, 3, 0.04, 10.0, 1.6);
    cv::Mat small;
    cv::resize(image, small, cv::Size(), workScale, workScale, cv::INTER_LINEAR_EXACT);
    // The mask was scaled from the template, so a live frame of another size is searched without
    // it.
    const bool maskFits = !mask.empty() && mask.size() == small.size();
    cv::detail::computeImageFeatures(sift, small, out, maskFits ? mask : cv::noArray());
    out.img_idx = imageIndex;
}

bool AngleModel::align(const cv::Mat &live, cv::Mat &output, float matchConfidence)
{
    if (live.empty())
        return false;
    computeFeatures(live, features[kLiveEntry], kLiveEntry);
    std::vector<cv::detail::MatchesInfo> pairwise;
    {
        cv::detail::BestOf2NearestMatcher matcher(false, matchConfidence, kMatchCountThreshold,
                                                  kMatchCountThreshold);
        // Matching runs over both entries, so it is redone for every live frame.
        matcher(features, pairwise);
        matcher.collectGarbage();
    }
    std::vector<cv::Point2f> livePoints;
    std::vector<cv::Point2f> templatePoints;
    // Only the first two entries of the pairwise list are read; for each match, queryIdx indexes
    // the live keypoints and trainIdx the template's.
    for (size_t p : {size_t(0), size_t(1)}) {
        if (p >= pairwise.size())
            continue;
        for (const cv::DMatch &m : pairwise[p].matches) {
            const cv::KeyPoint &a = features[kLiveEntry].keypoints[m.queryIdx];
            const cv::KeyPoint &b = features[kTemplateEntry].keypoints[m.trainIdx];
            // Dividing by workScale turns work-image coordinates back into full-frame pixels.
            livePoints.emplace_back(a.pt.x / workScale, a.pt.y / workScale);
            templatePoints.emplace_back(b.pt.x / workScale, b.pt.y / workScale);
        }
    }
    // A homography needs at least four point pairs.
    if (static_cast<int>(livePoints.size()) < kMinPointPairs)
        return false;
    const cv::Mat h = cv::findHomography(livePoints, templatePoints, cv::RANSAC, kRansacReprojectionPx,
                                         cv::noArray(), kRansacMaxIterations, kRansacConfidence);
    if (h.empty())
        return false;
    homography = h;
    // Pixels mapped from outside the live frame become 0.
    cv::warpPerspective(live, output, h, live.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(0));
    return true;
}

}  // namespace reference
