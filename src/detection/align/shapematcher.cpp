#include "shapematcher.h"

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
// Finer levels look at +-2 pixels around twice the coarser best position.
constexpr int kRefineRadius = 2;
constexpr double kDegToRad = CV_PI / 180.0;

double roundHalfAway(double v)
{
    return v < 0.0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5);
}

// Model points of one level prepared for scoring: integer offsets from the
// candidate position and gradient vectors. A candidate's point lies in the
// image when minX <= px < width and minY <= py < height: for an odd model
// size the offsets are half pixels, and x + offset rounded half away from
// zero would otherwise put a point at -0.5 onto column 0.
struct PreparedPoints {
    std::vector<int> offsetX;
    std::vector<int> offsetY;
    std::vector<float> gradX;
    std::vector<float> gradY;
    int minX = 0;
    int minY = 0;
};

PreparedPoints prepareUnrotated(const EdgeShapeModel::Level &level)
{
    PreparedPoints p;
    const int n = level.pointCount();
    p.offsetX.resize(n);
    p.offsetY.resize(n);
    for (int k = 0; k < n; ++k) {
        p.offsetX[k] = static_cast<int>(std::floor(level.pointX[k] + 0.5f));
        p.offsetY[k] = static_cast<int>(std::floor(level.pointY[k] + 0.5f));
    }
    p.gradX = level.gradX;
    p.gradY = level.gradY;
    p.minX = (level.width % 2) ? 1 : 0;
    p.minY = (level.height % 2) ? 1 : 0;
    return p;
}

// Turned offsets are rounded once per angle, before any candidate position
// is added, so that scoring stays a plain integer walk over the points.
PreparedPoints prepareRotated(const EdgeShapeModel::Level &level, double angleDeg)
{
    PreparedPoints p;
    const int n = level.pointCount();
    p.offsetX.resize(n);
    p.offsetY.resize(n);
    p.gradX.resize(n);
    p.gradY.resize(n);
    const double a = angleDeg * kDegToRad;
    const double c = std::cos(a);
    const double s = std::sin(a);
    for (int k = 0; k < n; ++k) {
        const double x = level.pointX[k];
        const double y = level.pointY[k];
        p.offsetX[k] = static_cast<int>(roundHalfAway(x * c - y * s));
        p.offsetY[k] = static_cast<int>(roundHalfAway(x * s + y * c));
        const double gx = level.gradX[k];
        const double gy = level.gradY[k];
        p.gradX[k] = static_cast<float>(gx * c - gy * s);
        p.gradY[k] = static_cast<float>(gx * s + gy * c);
    }
    return p;
}

// Gradient vectors of one search-pyramid level.
struct SearchLevel {
    cv::Mat gradX;
    cv::Mat gradY;
};

struct Window {
    int x0 = 0;
    int y0 = 0;
    int x1 = -1;  // inclusive
    int y1 = -1;
};

struct WindowBest {
    int x = 0;
    int y = 0;
    float score = 0.0f;
};

// Scores every candidate of the window in row order; the first candidate
// strictly above every earlier one (starting from 0) wins.
//
// With earlyStopBest >= 0 a candidate is dropped as soon as even perfect
// agreement of its remaining points could not reach earlyStopBest; when no
// candidate scores above 0 the window's first position is returned. Without
// it, nothing above 0 gives (0, 0).
WindowBest scoreWindow(const SearchLevel &img, const PreparedPoints &pts, const Window &win,
                       float earlyStopBest)
{
    WindowBest best;
    const bool early = earlyStopBest >= 0.0f;
    if (early) {
        best.x = win.x0;
        best.y = win.y0;
    }
    const int n = static_cast<int>(pts.offsetX.size());
    if (n == 0)
        return best;
    const int width = img.gradX.cols;
    const int height = img.gradX.rows;
    const float *gxImage = img.gradX.ptr<float>(0);
    const float *gyImage = img.gradY.ptr<float>(0);
    const int *ox = pts.offsetX.data();
    const int *oy = pts.offsetY.data();
    const float *mx = pts.gradX.data();
    const float *my = pts.gradY.data();
    const float target = static_cast<float>(n) * earlyStopBest;
    const float nf = static_cast<float>(n);

    for (int y = win.y0; y <= win.y1; ++y) {
        for (int x = win.x0; x <= win.x1; ++x) {
            float partial = 0.0f;
            bool dropped = false;
            for (int k = 0; k < n; ++k) {
                const int px = x + ox[k];
                const int py = y + oy[k];
                if (px < pts.minX || py < pts.minY || px >= width || py >= height)
                    continue;
                const int idx = py * width + px;
                partial += mx[k] * gxImage[idx] + my[k] * gyImage[idx];
                if (early && (nf - static_cast<float>(k)) + partial < target) {
                    dropped = true;
                    break;
                }
            }
            const float score = dropped ? 0.0f : partial / nf;
            if (score > best.score) {
                best.x = x;
                best.y = y;
                best.score = score;
            }
        }
    }
    return best;
}

std::vector<SearchLevel> searchPyramid(const cv::Mat &image, int levels)
{
    std::vector<SearchLevel> out(levels);
    cv::Mat current = image;
    for (int l = 0; l < levels; ++l) {
        if (l > 0) {
            cv::Mat half;
            halfSampleMean(current, half);
            current = half;
        }
        cv::Mat magnitude;
        EdgeShapeModel::computeGradientVectors(current, out[l].gradX, out[l].gradY, magnitude);
    }
    return out;
}

Window coarsestWindow(const EdgeShapeModel::Level &model, const SearchLevel &img)
{
    Window w;
    w.x0 = model.width / 2;
    w.y0 = model.height / 2;
    w.x1 = img.gradX.cols - model.width / 2;
    w.y1 = img.gradX.rows - model.height / 2;
    return w;
}

Window refineWindow(int bx, int by)
{
    Window w;
    w.x0 = 2 * bx - kRefineRadius;
    w.x1 = 2 * bx + kRefineRadius;
    w.y0 = 2 * by - kRefineRadius;
    w.y1 = 2 * by + kRefineRadius;
    return w;
}

bool usableImage(const cv::Mat &image)
{
    return !image.empty() && image.type() == CV_8UC1;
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
        cv::Mat gx, gy, magnitude;
        computeGradientVectors(img, gx, gy, magnitude);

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

        Level &level = levels[l];
        level.width = img.cols;
        level.height = img.rows;
        const float halfW = static_cast<float>(img.cols) * 0.5f;
        const float halfH = static_cast<float>(img.rows) * 0.5f;
        for (int r = 0; r < img.rows; ++r) {
            const uchar *e = edges.ptr<uchar>(r);
            const uchar *m = useMask ? masks[l].ptr<uchar>(r) : nullptr;
            for (int c = 0; c < img.cols; ++c) {
                if (!e[c] || (m && !m[c]))
                    continue;
                level.pointX.push_back(static_cast<float>(c) - halfW);
                level.pointY.push_back(static_cast<float>(r) - halfH);
                level.gradX.push_back(gx.at<float>(r, c));
                level.gradY.push_back(gy.at<float>(r, c));
            }
        }
    }
}

ShapeMatch EdgeShapeModel::searchFixed(const cv::Mat &image) const
{
    ShapeMatch match;
    if (levels.empty() || !usableImage(image))
        return match;
    const int count = levelCount();
    const std::vector<SearchLevel> pyramid = searchPyramid(image, count);
    WindowBest best;
    for (int l = count - 1; l >= 0; --l) {
        const PreparedPoints pts = prepareUnrotated(levels[l]);
        const Window win = l == count - 1 ? coarsestWindow(levels[l], pyramid[l])
                                          : refineWindow(best.x, best.y);
        best = scoreWindow(pyramid[l], pts, win, -1.0f);
    }
    match.x = static_cast<float>(best.x);
    match.y = static_cast<float>(best.y);
    match.score = best.score;
    return match;
}

ShapeMatch EdgeShapeModel::searchRotated(const cv::Mat &image, const MatchSearchParams &params) const
{
    ShapeMatch match;
    if (levels.empty() || !usableImage(image) || !(params.angleStep > 0.0f))
        return match;
    const int count = levelCount();
    const std::vector<SearchLevel> pyramid = searchPyramid(image, count);
    auto stepOf = [&](int l) { return params.angleStep * static_cast<float>(1 << l); };

    // Coarsest level: every angle over the whole window; candidates that can
    // no longer beat the earlier angles' best are dropped early.
    const int top = count - 1;
    const float topStep = stepOf(top);
    const int angleCount = static_cast<int>((params.angleEnd - params.angleStart) / topStep);
    const Window topWindow = coarsestWindow(levels[top], pyramid[top]);
    WindowBest best;
    float bestAngle = 0.0f;
    for (int k = 0; k <= angleCount; ++k) {
        const float angle = params.angleStart + static_cast<float>(k) * topStep;
        const PreparedPoints pts = prepareRotated(levels[top], angle);
        const WindowBest found = scoreWindow(pyramid[top], pts, topWindow, best.score);
        if (found.score > best.score) {
            best = found;
            bestAngle = angle;
        }
    }

    for (int l = top - 1; l >= 0; --l) {
        const float step = stepOf(l);
        const float coarserStep = stepOf(l + 1);
        const float first = bestAngle - 2.0f * coarserStep;
        const int steps = static_cast<int>((4.0f * coarserStep) / step) + 1;
        const Window win = refineWindow(best.x, best.y);
        WindowBest levelBest;
        float levelAngle = 0.0f;
        for (int k = 0; k < steps; ++k) {
            const float angle = first + static_cast<float>(k) * step;
            const PreparedPoints pts = prepareRotated(levels[l], angle);
            const WindowBest found = scoreWindow(pyramid[l], pts, win, -1.0f);
            if (found.score > levelBest.score) {
                levelBest = found;
                levelAngle = angle;
            }
        }
        best = levelBest;
        bestAngle = levelAngle;
    }
    match.x = static_cast<float>(best.x);
    match.y = static_cast<float>(best.y);
    match.angle = bestAngle;
    match.score = best.score;
    return match;
}

bool EdgeShapeModel::search(const cv::Mat &image, const MatchSearchParams &params, bool rotate,
                            float *x, float *y, float *angle) const
{
    const ShapeMatch found = rotate ? searchRotated(image, params) : searchFixed(image);
    // A model that was never built finds nothing, whatever the minimum.
    const bool ok = !levels.empty() && !(params.minScore > found.score);
    if (x)
        *x = ok ? found.x : 0.0f;
    if (y)
        *y = ok ? found.y : 0.0f;
    if (angle)
        *angle = ok ? found.angle : 0.0f;
    return ok;
}
