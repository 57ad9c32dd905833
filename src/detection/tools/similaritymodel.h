#pragma once

#include <opencv2/core.hpp>

#include <vector>

// Scores how well the masked grey values of a live ROI correlate with those
// of the template samples (the similarity tool). Each sample keeps its own
// vector, so the score is the best match over all samples.
class SimilarityModel
{
public:
    // Keeps a copy of the ROI mask at height by width.
    void init(int width, int height, const cv::Mat &mask);
    void addSample(const cv::Mat &sample);
    // Turns every sample into its vector and drops the sample images.
    void build();
    // The best correlation with any sample, times 100 (negative correlations
    // count as 0; no sample scores 0). Clears every byte of toClear.
    float score(const cv::Mat &image, cv::Mat &toClear) const;
    void reset();

    bool isTrained() const { return trained; }
    int vectorCount() const { return static_cast<int>(vectors.size()); }
    // The ROI size the model was set up for.
    cv::Size size() const { return mask.size(); }

private:
    bool trained = false;
    cv::Mat mask;
    std::vector<cv::Mat> samples;
    std::vector<std::vector<float>> vectors;
};

// The image's pixels where the mask is non-zero, in row order. Empty when
// the two differ in size or are not 8-bit single channel.
std::vector<float> maskedPixels(const cv::Mat &image, const cv::Mat &mask);

// Pearson correlation of a and b over the first a.size() elements. Two
// constant vectors correlate 1.0 only when they hold the same value; one
// constant vector against a varying one gives 0. 0 when b is shorter than a
// or a is empty.
double pearsonCorrelation(const std::vector<float> &a, const std::vector<float> &b);
