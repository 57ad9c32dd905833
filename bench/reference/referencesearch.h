#pragma once

// The edge-shape search and the angle correction as they were before their
// search was bounded and their matcher index kept, for the benchmark only:
// it measures the current code beside this one on the same work and checks
// that both find the same thing.

#include "detection/align/shapematcher.h"

#include <opencv2/core.hpp>
#include <opencv2/stitching/detail/matchers.hpp>

#include <vector>

namespace reference {

// Exhaustive over every angle and offset on the model's coarsest level, then
// refined level by level with gradients of the whole image at every level.
ShapeMatch searchFixed(const EdgeShapeModel &model, const cv::Mat &image);
ShapeMatch searchRotated(const EdgeShapeModel &model, const cv::Mat &image, const MatchSearchParams &params);

// The current search with scalar gradients, pyramid and orientation
// responses, and fresh frame-size buffers for every search.
ShapeMatch scalarSearchFixed(const EdgeShapeModel &model, const cv::Mat &image);
ShapeMatch scalarSearchRotated(const EdgeShapeModel &model, const cv::Mat &image, const MatchSearchParams &params);

// SIFT over the whole work image, the stitching matcher rebuilding the
// template's index for every frame, RANSAC homography, warp.
class AngleModel
{
public:
    AngleModel();
    bool train(const cv::Mat &templateImage, const cv::Mat &maskImage, int minKeypoints);
    bool align(const cv::Mat &live, cv::Mat &output, float matchConfidence);
    const cv::Mat &lastHomography() const { return homography; }

private:
    void computeFeatures(const cv::Mat &image, cv::detail::ImageFeatures &out, int imageIndex);

    cv::Mat mask;
    std::vector<cv::detail::ImageFeatures> features;
    float workScale = 1.0f;
    cv::Mat homography;
};

}  // namespace reference
