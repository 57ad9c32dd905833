#pragma once

#include <opencv2/core.hpp>

#include <memory>
#include <vector>

namespace cv::flann {
class Index;
}

// The template side of angle correction for one detection position: SIFT
// features of the taught template, found inside a mask, at a reduced work
// scale, a search index over their descriptors built once, and the
// template's corners with the pixels around them. align() matches a live
// frame's features against the template's for a first homography, follows
// the template's corners into the live frame brought into the template's
// geometry by it, fits the homography again to where they were found and
// warps the live frame into the template's geometry.
//
// Same frame in, same homography out: features are kept in one fixed order
// whatever threads found them, the index is built from a fixed seed, and
// matching, the homography fits and following the corners draw on nothing
// else at random.
class AngleModel
{
public:
    // SIFT keypoints at the work scale and their descriptors, one row per
    // keypoint.
    struct Features {
        std::vector<cv::KeyPoint> keypoints;
        cv::Mat descriptors;
    };

    AngleModel();
    ~AngleModel();
    AngleModel(const AngleModel &) = delete;
    AngleModel &operator=(const AngleModel &) = delete;

    // Features of the template; true when it gave at least minKeypoints.
    // mask (8-bit, the template's size) limits where features are taken; an
    // empty mask takes them everywhere. A template or mask that cannot be
    // used leaves the model untrained: frames then pass unaligned.
    bool train(const cv::Mat &templateImage, const cv::Mat &maskImage, int minKeypoints);

    // Warps `live` onto the template into `output` (the live frame's size);
    // false when no homography is found, `output` then untouched. `output`
    // may be a view of an existing buffer: it is written in place.
    // matchConfidence: a live feature matches when its nearest template
    // feature is nearer than (1 - matchConfidence) times the second nearest.
    bool align(const cv::Mat &live, cv::Mat &output, float matchConfidence);

    // Forgets the template: the model is untrained and frames pass unturned.
    void clear();

    float scale() const { return workScale; }
    const cv::Mat &featureMask() const { return mask; }
    const Features &templateFeatures() const { return templateSide; }
    // The live features of the last align() that got as far as finding them.
    const Features &liveFeatures() const { return liveSide; }
    // Where live features are looked for, at the work scale: the mask's
    // bounding box and a margin for the turn and shift to be undone.
    const cv::Rect &liveRegion() const { return searchRegion; }
    // The homography of the last successful align(), live to template.
    const cv::Mat &lastHomography() const { return homography; }
    // Template corners followed into live frames, at the work scale.
    const std::vector<cv::Point2f> &trackedCorners() const { return corners; }

    // Feature detection works on images of at most about this many pixels.
    static constexpr double kWorkPixels = 500000.0;
    // At most this many template corners are followed into each live frame.
    static constexpr int kMaxTrackedCorners = 500;
    // The live region reaches this far (full-resolution pixels) past the
    // mask's bounding box.
    static constexpr int kLiveMarginPx = 64;
    // At most this many live features, the strongest: a busy 1080p frame
    // gives some 2000 in the default region, each costing some 30 us to
    // describe and match, and 700 give the first homography as closely as
    // all of them; the followed corners give the final one.
    static constexpr int kMaxLiveFeatures = 700;

private:
    void reset();
    // An image in grey at the work scale.
    cv::Mat workImage(const cv::Mat &image) const;
    // The template's corners and the pixels around them, from the template
    // at the work scale.
    void keepCorners(const cv::Mat &workTemplate);
    // `coarse` (live to template, full resolution) fitted again to where
    // the template's corners are found in `liveWork`; `coarse` itself when
    // too few of them are.
    cv::Mat followCorners(const cv::Mat &coarse, const cv::Mat &liveWork) const;

    cv::Mat mask;
    float workScale = 1.0f;
    cv::Mat homography;
    Features templateSide;
    Features liveSide;
    // Reads templateSide's descriptors in place; declared after them so that
    // it is destroyed first.
    std::unique_ptr<cv::flann::Index> templateIndex;
    cv::Rect searchRegion;
    std::vector<cv::Point2f> corners;
    // The template at the work scale around the corners, and where that
    // piece lies in the work image.
    cv::Mat cornerPatch;
    cv::Rect cornerBox;
};
