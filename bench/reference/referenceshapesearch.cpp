// The edge-shape search before its coarsest level was bounded and its finer
// levels cut to the candidate (see referencesearch.h).
#include "referencesearch.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace reference {

namespace {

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

ShapeMatch searchFixed(const EdgeShapeModel &model, const cv::Mat &image)
{
    ShapeMatch match;
    if (model.isEmpty() || !usableImage(image))
        return match;
    const int count = model.levelCount();
    const std::vector<SearchLevel> pyramid = searchPyramid(image, count);
    WindowBest best;
    for (int l = count - 1; l >= 0; --l) {
        const PreparedPoints pts = prepareUnrotated(model.level(l));
        const Window win = l == count - 1 ? coarsestWindow(model.level(l), pyramid[l])
                                          : refineWindow(best.x, best.y);
        best = scoreWindow(pyramid[l], pts, win, -1.0f);
    }
    match.x = static_cast<float>(best.x);
    match.y = static_cast<float>(best.y);
    match.score = best.score;
    return match;
}

ShapeMatch searchRotated(const EdgeShapeModel &model, const cv::Mat &image, const MatchSearchParams &params)
{
    ShapeMatch match;
    if (model.isEmpty() || !usableImage(image) || !(params.angleStep > 0.0f))
        return match;
    const int count = model.levelCount();
    const std::vector<SearchLevel> pyramid = searchPyramid(image, count);
    auto stepOf = [&](int l) { return params.angleStep * static_cast<float>(1 << l); };

    // Coarsest level: every angle over the whole window; candidates that can
    // no longer beat the earlier angles' best are dropped early.
    const int top = count - 1;
    const float topStep = stepOf(top);
    const int angleCount = static_cast<int>((params.angleEnd - params.angleStart) / topStep);
    const Window topWindow = coarsestWindow(model.level(top), pyramid[top]);
    WindowBest best;
    float bestAngle = 0.0f;
    for (int k = 0; k <= angleCount; ++k) {
        const float angle = params.angleStart + static_cast<float>(k) * topStep;
        const PreparedPoints pts = prepareRotated(model.level(top), angle);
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
            const PreparedPoints pts = prepareRotated(model.level(l), angle);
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

}  // namespace reference
