#pragma once

// Angle correction as it was before its features were found without the
// detector's doubled first octave and its homography fitted to the
// template's followed corners, for the benchmark only: it measures the
// current code beside this one on the same frames.

#include <opencv2/core.hpp>

#include <memory>
#include <vector>

namespace cv::flann {
class Index;
}

namespace reference {

// SIFT on the work image (doubled by the detector) inside the mask's box and
// a margin, the strongest 1000 live features, the template's index kept, a
// RANSAC homography refitted by least squares, a full-frame warp.
class FullOctaveAngleModel
{
public:
    FullOctaveAngleModel();
    ~FullOctaveAngleModel();
    FullOctaveAngleModel(const FullOctaveAngleModel &) = delete;
    FullOctaveAngleModel &operator=(const FullOctaveAngleModel &) = delete;

    bool train(const cv::Mat &templateImage, const cv::Mat &maskImage, int minKeypoints);
    bool align(const cv::Mat &live, cv::Mat &output, float matchConfidence);
    const cv::Mat &lastHomography() const { return homography; }
    size_t liveFeatureCount() const { return liveKeypoints.size(); }

private:
    cv::Mat workImage(const cv::Mat &image) const;

    cv::Mat mask;
    float workScale = 1.0f;
    cv::Mat homography;
    std::vector<cv::KeyPoint> templateKeypoints;
    cv::Mat templateDescriptors;
    std::vector<cv::KeyPoint> liveKeypoints;
    std::unique_ptr<cv::flann::Index> templateIndex;
    cv::Rect searchRegion;
};

}  // namespace reference
