/*
 * Template matching by correlation. init fixes the ROI mask and empties the pending samples;
 * addSample copies each template image; build turns every sample that fits the mask into a vector
 * of masked grey values; score compares a live image against each vector. The vectors survive
 * init, and only reset empties them along with the trained flag. build marks the model trained
 * even when every sample was skipped, and then each score is 0.
 */
#include "detection/tools/similaritymodel.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>

namespace {
constexpr double kFlatVariance = 2.220446049250313e-16;  // 2^-52
constexpr double kPercent = 100.0;
}

void SimilarityModel::init(int width, int height, const cv::Mat &roiMask)
{
    // A mask of another size or type is replaced by an all-zero one. maskedPixels then gives no
    // pixels, so each score ends at 0.
    if (roiMask.size() == cv::Size(width, height) && roiMask.type() == CV_8UC1) {
        mask = roiMask.clone();
    } else {
        qWarning("similarity model: mask of %dx%d does not fit the ROI of %dx%d; no pixel is compared",
                 roiMask.cols, roiMask.rows, width, height);
        mask = cv::Mat::zeros(std::max(height, 0), std::max(width, 0), CV_8U);
    }
    samples.clear();
}

void SimilarityModel::addSample(const cv::Mat &sample)
{
    samples.push_back(sample.clone());
}

void SimilarityModel::build()
{
    for (const cv::Mat &sample : samples) {
        // A skipped sample adds no vector.
        if (sample.size() != mask.size()) {
            qWarning("similarity model: sample of %dx%d skipped, the ROI is %dx%d", sample.cols, sample.rows,
                     mask.cols, mask.rows);
            continue;
        }
        vectors.push_back(maskedPixels(sample, mask));
    }
    samples.clear();
    trained = true;
}

float SimilarityModel::score(const cv::Mat &image, cv::Mat &toClear) const
{
    const std::vector<float> live = maskedPixels(image, mask);
    // Starting at 0 makes negative correlations and an empty model score 0.
    double best = 0.0;
    for (const std::vector<float> &sample : vectors) {
        const double r = pearsonCorrelation(sample, live);
        if (r > best)
            best = r;
    }
    // toClear is zeroed so that the similarity tool's binary image holds no contours.
    if (!toClear.empty())
        toClear.setTo(0);
    return static_cast<float>(best * kPercent);
}

void SimilarityModel::reset()
{
    vectors.clear();
    trained = false;
}

std::vector<float> maskedPixels(const cv::Mat &image, const cv::Mat &mask)
{
    std::vector<float> values;
    if (image.size() != mask.size() || image.type() != CV_8UC1 || mask.type() != CV_8UC1)
        return values;
    for (int y = 0; y < image.rows; ++y) {
        const uchar *p = image.ptr<uchar>(y);
        const uchar *m = mask.ptr<uchar>(y);
        for (int x = 0; x < image.cols; ++x) {
            if (m[x])
                values.push_back(p[x]);
        }
    }
    return values;
}

double pearsonCorrelation(const std::vector<float> &a, const std::vector<float> &b)
{
    const size_t n = a.size();
    // Only the first n elements of b are used, so a longer b is accepted.
    if (n == 0 || b.size() < n)
        return 0.0;
    double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
    for (size_t i = 0; i < n; ++i) {
        const double x = a[i], y = b[i];
        sa += x;
        sb += y;
        saa += x * x;
        sbb += y * y;
        sab += x * y;
    }
    const double count = static_cast<double>(n);
    // These are n times the variances. For a = {1,2,3} and b = {2,4,6}: varianceA is 14 - 36/3 = 2
    // and varianceB is 56 - 144/3 = 8. The covariance term 28 - 72/3 = 4, divided by sqrt(16),
    // gives 1.
    const double varianceA = saa - sa * sa / count;
    const double varianceB = sbb - sb * sb / count;
    const double d = varianceA * varianceB;
    // Below the threshold the product counts as zero and is never divided by.
    if (std::fabs(d) > kFlatVariance)
        return (sab - sa * sb / count) / std::sqrt(d);
    if (std::fabs(varianceA) < kFlatVariance && std::fabs(varianceB) < kFlatVariance)
        return a[0] == b[0] ? 1.0 : 0.0;  // two flat images match only at the same grey
    return 0.0;
}
