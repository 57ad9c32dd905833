#pragma once

#include <opencv2/core.hpp>

#include <vector>

// Learns, for every pixel of one ROI, the range of grey values the good
// template samples show there, and marks the pixels of a live ROI image that
// leave it (the defect tool).
//
// Usage: init, addSample for every present sample, build; then compare per
// run. Training again starts with reset and init.
class DefectModel
{
public:
    // 0: per-pixel bounds; 2: the live image is compared with every kept
    // sample and the closest one decides.
    enum Mode { PixelBounds = 0, BestSample = 2 };
    // The diffFactor that selects the best-sample mode.
    static constexpr int kBestSampleFactor = 4;

    // Allocates the model at height by width, all 0, and keeps a copy of the
    // ROI mask (non-zero = pixel belongs to the model).
    void init(int width, int height, const cv::Mat &mask, int mode);
    // An 8-bit image of the ROI's size; kept as an image of its own.
    void addSample(const cv::Mat &sample);
    // tolerance: the smallest accepted deviation in grey values, held to
    // 0..255; factor: how many standard deviations a pixel may leave the
    // mean (0: the samples' own range; 4: best-sample mode). One sample:
    // pixels near the sample's edges (Canny, dilated by factor, at most 3)
    // accept anything.
    void build(int tolerance, int factor, int cannyThreshold1, int cannyThreshold2);
    // out := 255 at defect pixels, 0 elsewhere (same size as image). Writes
    // nothing while untrained.
    void compare(const cv::Mat &image, cv::Mat &out) const;
    bool isTrained() const { return trained; }
    void reset();

    int mode() const { return modelMode; }
    // The ROI size the model was set up for; it compares images of this size only.
    cv::Size size() const { return mask.size(); }
    // How many samples the last build learned from; a model built from none
    // vouches for nothing.
    int trainedSampleCount() const { return trainedSamples; }
    const cv::Mat &highBound() const { return high; }
    const cv::Mat &lowBound() const { return low; }
    int sampleCount() const { return static_cast<int>(samples.size()); }

private:
    void buildBounds(int tolerance, int factor);
    void releaseTrainingSums();

    bool trained = false;
    // Training only, released by build().
    cv::Mat sum;        // CV_32F
    cv::Mat mean;       // CV_32F
    cv::Mat deviation;  // CV_32F: standard deviation, or dilated edges for one sample
    cv::Mat high;       // CV_8U
    cv::Mat low;        // CV_8U
    cv::Mat mask;       // CV_8U
    std::vector<cv::Mat> samples;
    mutable std::vector<cv::Mat> sampleDiffs;
    double cannyThreshold2 = 150;
    double cannyThreshold1 = 100;
    int modelMode = PixelBounds;
    int tolerance = 0;
    int trainedSamples = 0;
};
