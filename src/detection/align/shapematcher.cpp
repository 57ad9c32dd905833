// Building an edge-shape model: pyramid levels and their edge points.
#include "detection/align/shapematcher.h"

#include <QtGlobal>

#include <opencv2/imgproc.hpp>

#include <cmath>

namespace {

// The coarsest level keeps at least this many pixels across the model.
constexpr int kCoarsestMinSide = 15;
// Edge thresholds of the coarsest level's own detector.
constexpr float kCoarseHighThreshold = 50.0f;
constexpr float kCoarseLowThreshold = 25.0f;
// Canny's upper threshold runs from 60 on the level below the coarsest to
// 200 at full resolution, where noise edges are most numerous.
constexpr int kCannyBase = 60;
constexpr int kCannySpan = 140;
// A level with too few edges retries with lower thresholds until it has
// enough, or the threshold reaches this floor.
constexpr int kMinEdgePixels = 30;
constexpr double kCannyFloor = 10.0;
constexpr double kCannyRetryFactor = 0.8;
constexpr float kEdgeShareBase = 0.015f;
constexpr int kMedianSize = 3;
bool usableImage(const cv::Mat &image)
{
    return !image.empty() && image.type() == CV_8UC1;
}

// The points of one level: every edge pixel inside the mask (an empty mask
// lets every one count), in row order, with its gradient vector.
EdgeShapeModel::Level edgePoints(const cv::Mat &img, const cv::Mat &edges, const cv::Mat &mask)
{
    cv::Mat gx, gy, magnitude;
    EdgeShapeModel::computeGradientVectors(img, gx, gy, magnitude);
    EdgeShapeModel::Level level;
    level.width = img.cols;
    level.height = img.rows;
    const float halfW = static_cast<float>(img.cols) * 0.5f;
    const float halfH = static_cast<float>(img.rows) * 0.5f;
    for (int r = 0; r < img.rows; ++r) {
        const uchar *e = edges.ptr<uchar>(r);
        const uchar *m = mask.empty() ? nullptr : mask.ptr<uchar>(r);
        for (int c = 0; c < img.cols; ++c) {
            if (!e[c] || (m && !m[c]))
                continue;
            level.pointX.push_back(static_cast<float>(c) - halfW);
            level.pointY.push_back(static_cast<float>(r) - halfH);
            level.gradX.push_back(gx.at<float>(r, c));
            level.gradY.push_back(gy.at<float>(r, c));
        }
    }
    return level;
}

}  // namespace

int EdgeShapeModel::levelsFor(int width, int height)
{
    const int side = std::min(width, height);
    int h = 1;
    while (kCoarsestMinSide * (1 << h) <= side)
        ++h;
    return h;
}

void EdgeShapeModel::build(const cv::Mat &image, const cv::Mat &mask)
{
    levels.clear();
    if (!usableImage(image)) {
        qWarning("EdgeShapeModel: model image is empty or not 8-bit grey; no model built");
        return;
    }
    const bool useMask = !mask.empty();
    if (useMask && (mask.type() != CV_8UC1 || mask.size() != image.size())) {
        qWarning("EdgeShapeModel: mask %dx%d does not fit the model image %dx%d; no model built",
                 mask.cols, mask.rows, image.cols, image.rows);
        return;
    }

    const int count = levelsFor(image.cols, image.rows);
    std::vector<cv::Mat> images(count);
    std::vector<cv::Mat> masks(count);
    cv::medianBlur(image, images[0], kMedianSize);
    if (useMask)
        masks[0] = mask;
    for (int l = 1; l < count; ++l) {
        halfSampleMean(images[l - 1], images[l]);
        if (useMask)
            halfSampleMean(masks[l - 1], masks[l]);
    }

    levels.resize(count);
    for (int l = count - 1, above = 0; l >= 0; --l, ++above) {
        const cv::Mat &img = images[l];
        cv::Mat edges;
        if (l == count - 1) {
            computeEdgeMap(img, edges, kCoarseHighThreshold, kCoarseLowThreshold);
        } else {
            double high = (kCannySpan * above) / (count - 1) + kCannyBase;
            cv::Canny(img, edges, 2.0 * high / 3.0, high, 3, false);
            int found = cv::countNonZero(edges);
            const float wanted =
                (kEdgeShareBase * static_cast<float>(l) / static_cast<float>(count) + kEdgeShareBase) *
                static_cast<float>(img.rows * img.cols);
            if (found < kMinEdgePixels && static_cast<float>(found) < wanted) {
                while (high > kCannyFloor) {
                    high *= kCannyRetryFactor;
                    cv::Canny(img, edges, 2.0 * high / 3.0, high, 3, false);
                    found = cv::countNonZero(edges);
                    if (static_cast<float>(found) >= wanted)
                        break;
                }
            }
        }
        levels[l] = edgePoints(img, edges, useMask ? masks[l] : cv::Mat());
    }
}

bool EdgeShapeModel::search(const cv::Mat &image, const MatchSearchParams &params, bool rotate,
                            float *x, float *y, float *angle, float *score) const
{
    const ShapeMatch found = rotate ? searchRotated(image, params) : searchFixed(image);
    // A model that was never built finds nothing, whatever the minimum.
    const bool ok = !levels.empty() && !(params.minScore > found.score);
    if (score)
        *score = levels.empty() ? 0.0f : found.score;
    if (x)
        *x = ok ? found.x : 0.0f;
    if (y)
        *y = ok ? found.y : 0.0f;
    if (angle)
        *angle = ok ? found.angle : 0.0f;
    return ok;
}
