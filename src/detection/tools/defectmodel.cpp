/*
 * Trains and applies a per-ROI model of good grey values. init sizes the planes and copies the ROI
 * mask, addSample keeps a copy of each good sample and adds it to a float sum, and build turns
 * these into per-pixel low and high bounds, or with factor 4 keeps the samples for best-sample
 * comparison. compare then marks the masked pixels of a live image that leave the bounds or differ
 * from the closest sample. The float training planes are freed after build.
 */
#include "detection/tools/defectmodel.h"

#include <opencv2/imgproc.hpp>

#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr int kCannyAperture = 3;
constexpr float kMaxGrey = 255.0f;
// A negative factor from a damaged setting is read as the usual one.
constexpr int kFallbackFactor = 2;
// The largest factor of the per-pixel bounds; it also caps the dilation of
// a single sample's edges, whatever factor a damaged setting holds.
constexpr int kLargestBoundsFactor = DefectModel::kBestSampleFactor - 1;
constexpr int kMaxTolerance = 255;

int greyTolerance(int tolerance)
{
    return std::clamp(tolerance, 0, kMaxTolerance);
}

constexpr int kNoDifferenceYet = 99999999;

bool sameGeometry(const cv::Mat &a, const cv::Mat &b)
{
    return a.size() == b.size() && a.type() == CV_8UC1 && b.type() == CV_8UC1;
}

}  // namespace

void DefectModel::init(int width, int height, const cv::Mat &roiMask, int mode)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    sum = cv::Mat::zeros(height, width, CV_32F);
    mean = cv::Mat::zeros(height, width, CV_32F);
    deviation = cv::Mat::zeros(height, width, CV_32F);
    high = cv::Mat::zeros(height, width, CV_8U);
    low = cv::Mat::zeros(height, width, CV_8U);
    // A mask of the wrong size or type becomes all zero; the model still allocates, but compare
    // ANDs with this mask and so reports no defect.
    if (roiMask.size() == cv::Size(width, height) && roiMask.type() == CV_8UC1) {
        mask = roiMask.clone();
    } else {
        qWarning("defect model: mask of %dx%d does not fit the ROI of %dx%d; no pixel is checked",
                 roiMask.cols, roiMask.rows, width, height);
        mask = cv::Mat::zeros(height, width, CV_8U);
    }
    modelMode = mode;
    samples.clear();
    sampleDiffs.clear();
}

void DefectModel::addSample(const cv::Mat &sample)
{
    // high was sized by init, so a sample of another size or type is dropped and does not count
    // toward n in build.
    if (!sameGeometry(sample, high)) {
        qWarning("defect model: sample of %dx%d skipped, the ROI is %dx%d", sample.cols, sample.rows, high.cols,
                 high.rows);
        return;
    }
    samples.push_back(sample.clone());
    cv::Mat asFloat;
    samples.back().convertTo(asFloat, CV_32F);
    // The float sum gives the mean in build without another pass; 8-bit sums would saturate.
    sum += asFloat;
}

void DefectModel::build(int toleranceGrey, int factor, int cannyThreshold1Value, int cannyThreshold2Value)
{
    cannyThreshold1 = cannyThreshold1Value;
    cannyThreshold2 = cannyThreshold2Value;
    toleranceGrey = greyTolerance(toleranceGrey);
    trainedSamples = static_cast<int>(samples.size());

    // Best-sample mode needs no bounds, because compare works on the kept samples; sampleDiffs
    // gets one zero plane per sample.
    if (factor == kBestSampleFactor) {
        modelMode = BestSample;
        trained = true;
        tolerance = toleranceGrey;
        sampleDiffs.clear();
        for (size_t i = 0; i < samples.size(); ++i)
            sampleDiffs.push_back(cv::Mat::zeros(samples.front().size(), CV_8U));
        releaseTrainingSums();
        return;
    }

    modelMode = PixelBounds;
    const int n = static_cast<int>(samples.size());
    if (n == 1) {
        cv::Mat edges;
        // One sample has no spread, so its edges stand in for the deviation: Canny marks them 255,
        // a k×k square (factor held to 1..3) widens them, and as floats they give deviation 255
        // there and 0 elsewhere. In buildBounds edge pixels then get low 0 and high 255 and accept
        // anything; other pixels get the tolerance, e.g. sample 120 with tolerance 10 gives
        // 110..130.
        cv::Canny(samples.front(), edges, cannyThreshold1, cannyThreshold2, kCannyAperture, false);
        const int k = std::clamp(factor, 1, kLargestBoundsFactor);
        const cv::Mat element = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(k, k));
        cv::dilate(edges, edges, element, cv::Point(-1, -1), 1, cv::BORDER_CONSTANT,
                   cv::morphologyDefaultBorderValue());
        edges.convertTo(deviation, CV_32F);
        mean = sum.clone();
        // Keeps u at an edge pixel at 255 or more and keeps factor 0 off the min/max path.
        factor = std::max(factor, 1);
    } else if (n >= 2) {
        mean = sum / n;
        cv::Mat squares = cv::Mat::zeros(sum.size(), CV_32F);
        for (const cv::Mat &sample : samples) {
            cv::Mat difference;
            sample.convertTo(difference, CV_32F);
            difference = mean - difference;
            squares += difference.mul(difference);
        }
        cv::sqrt(squares / n, deviation);
    }
    // Must run before samples.clear: buildBounds reads the sample count and, for factor 0, the
    // samples themselves.
    buildBounds(toleranceGrey, factor);
    trained = true;
    samples.clear();
    releaseTrainingSums();
}

void DefectModel::releaseTrainingSums()
{
    // Only the bounds (or the kept samples) compare; a camera holds many models.
    sum.release();
    mean.release();
    deviation.release();
}

void DefectModel::buildBounds(int toleranceGrey, int factor)
{
    const int n = static_cast<int>(samples.size());
    // Factor 0 uses the samples' own range, which needs two of them; a negative factor, or 0 with
    // fewer samples, falls back to 2 deviations.
    if (factor < 0 || (factor == 0 && n < 2))
        factor = kFallbackFactor;

    cv::Mat smallest, largest;
    // Per-pixel minimum and maximum over all samples, e.g. samples 100 and 120 with tolerance 10
    // give low 90, high 130.
    if (factor == 0) {
        smallest = samples.front().clone();
        largest = samples.front().clone();
        for (const cv::Mat &sample : samples) {
            cv::min(smallest, sample, smallest);
            cv::max(largest, sample, largest);
        }
    }

    const float tol = static_cast<float>(toleranceGrey);
    for (int y = 0; y < mask.rows; ++y) {
        const uchar *m = mask.ptr<uchar>(y);
        const float *mu = mean.ptr<float>(y);
        const float *dev = deviation.ptr<float>(y);
        uchar *hi = high.ptr<uchar>(y);
        uchar *lo = low.ptr<uchar>(y);
        for (int x = 0; x < mask.cols; ++x) {
            // Pixels outside the mask keep the 0 from init; compare ANDs them away, so their
            // bounds do not matter.
            if (!m[x])
                continue;
            if (n == 0) {
                hi[x] = 255;
                lo[x] = 0;
            } else if (factor == 0) {
                // The tolerance is held to 0..255, so the sums stay small.
                hi[x] = cv::saturate_cast<uchar>(largest.at<uchar>(y, x) + toleranceGrey);
                lo[x] = cv::saturate_cast<uchar>(smallest.at<uchar>(y, x) - toleranceGrey);
            } else {
                // The band is factor deviations wide but never narrower than the tolerance: mean
                // 100, deviation 5, factor 2 and tolerance 3 give u 10 and bounds 90..110;
                // tolerance 15 gives 85..115. Results are clamped to 0..255 and truncated.
                const float u = std::max(static_cast<float>(factor) * dev[x], tol);
                hi[x] = static_cast<uchar>(static_cast<int>(std::min(mu[x] + u, kMaxGrey)));
                lo[x] = static_cast<uchar>(static_cast<int>(std::max(mu[x] - u, 0.0f)));
            }
        }
    }
}

void DefectModel::compare(const cv::Mat &image, cv::Mat &out) const
{
    if (!trained)
        return;
    if (!sameGeometry(image, mask)) {
        qWarning("defect model: image of %dx%d does not fit the model of %dx%d; nothing compared", image.cols,
                 image.rows, mask.cols, mask.rows);
        return;
    }
    if (out.size() != image.size() || out.type() != CV_8UC1)
        out.create(image.size(), CV_8UC1);

    cv::Mat result;
    if (modelMode == BestSample) {
        result = cv::Mat::zeros(image.size(), CV_8U);
        // Each sample's difference is set to 255 where it exceeds the tolerance, masked and
        // counted; the sample with the fewest such pixels decides, the earlier one on a tie. With
        // no kept samples, result stays all zero.
        int fewest = kNoDifferenceYet;
        sampleDiffs.resize(samples.size());
        for (size_t j = 0; j < samples.size(); ++j) {
            cv::Mat &difference = sampleDiffs[j];
            cv::absdiff(image, samples[j], difference);
            cv::threshold(difference, difference, tolerance, 255, cv::THRESH_BINARY);
            cv::bitwise_and(difference, mask, difference);
            const int count = cv::countNonZero(difference);
            if (count < fewest) {
                fewest = count;
                result = difference;
            }
        }
    } else {
        cv::Mat below, above;
        cv::compare(image, low, below, cv::CMP_LT);
        cv::compare(image, high, above, cv::CMP_GT);
        cv::bitwise_or(below, above, result);
        cv::bitwise_and(result, mask, result);
    }
    result.copyTo(out);
}

void DefectModel::reset()
{
    trained = false;
    if (modelMode == BestSample) {
        samples.clear();
        sampleDiffs.clear();
    }
}
