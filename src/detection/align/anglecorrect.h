#pragma once

#include <opencv2/core.hpp>
#include <opencv2/stitching/detail/matchers.hpp>

#include <vector>

// The template side of angle correction for one detection position: SIFT
// features of the taught template, found inside a mask, at a reduced work
// scale. align() matches a live frame's features against them, estimates a
// homography and warps the live frame into the template's geometry.
class AngleModel
{
public:
    AngleModel();

    // Features of the template; true when it gave at least minKeypoints.
    // mask (8-bit, the template's size) limits where features are taken; an
    // empty mask takes them everywhere.
    bool train(const cv::Mat &templateImage, const cv::Mat &maskImage, int minKeypoints);

    // Features of one image at the work scale, into `out`.
    void computeFeatures(const cv::Mat &image, cv::detail::ImageFeatures &out, int imageIndex);

    // Warps `live` onto the template into `output` (the live frame's size);
    // false when no homography is found, `output` then untouched. `output`
    // may be a view of an existing buffer: it is written in place.
    bool align(const cv::Mat &live, cv::Mat &output, float matchConfidence);

    float scale() const { return workScale; }
    const cv::Mat &featureMask() const { return mask; }
    const cv::detail::ImageFeatures &templateFeatures() const { return features[kTemplateEntry]; }
    // The homography of the last successful align(), live to template.
    const cv::Mat &lastHomography() const { return homography; }

    // Feature detection works on images of at most about this many pixels.
    static constexpr double kWorkPixels = 500000.0;
    static constexpr int kLiveEntry = 0;
    static constexpr int kTemplateEntry = 1;

private:
    cv::Mat mask;
    std::vector<cv::detail::ImageFeatures> features;
    float workScale = 1.0f;
    cv::Mat homography;
};
