// Searching an edge-shape model in an image: the coarsest level first, then
// level by level down to full resolution. With rotation the full-resolution
// angle is the middle of the steps that score alike there, and for a small
// model it is last looked for again on gradients sampled between pixels; the
// position stays the pixel found there, and the score the pixel grid's.
#include "detection/align/shapematcher.h"

#include "detection/align/orientationresponses.h"

#include <opencv2/core/hal/intrin.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>
#include <vector>

namespace {

// Finer levels look at +-2 pixels around twice the coarser best position.
constexpr int kRefineRadius = 2;
constexpr double kDegToRad = CV_PI / 180.0;
constexpr double kRadToDeg = 180.0 / CV_PI;
// The first pass's angle step turns the model's farthest point by at most
// about a pixel: gradient directions next to an edge agree with those on it,
// so the right turn still scores nearly its best half a step away.
constexpr double kFirstPassTurnPx = 1.0;
// Pixels with a weaker gradient than this have no direction in the first
// pass: camera noise on flat areas would otherwise agree with anything.
constexpr float kMinOrientationMagnitude = 20.0f;
// Places the first pass keeps for the exact score, and how close to the best
// one a place must come to be kept. The first pass's coarse score ranks a
// busy scene's look-alikes close to the target; the exact score of a place
// is cheap next to the pass itself.
constexpr int kFirstPassPlaces = 128;
constexpr float kFirstPassShare = 0.75f;
// Times a refinement may follow its best over the edge of its window.
constexpr int kMaxClimbs = 3;
// The last step of a search of a small model with rotation: on the pixel
// grid its turned points land on the same pixels over a degree or more, so
// the full-resolution model is turned once more about the found place,
// shifted by fractions of a pixel and scored on gradients sampled between
// pixels. At most kFinePoints points, spread over the model, take part.
constexpr int kFinePoints = 256;
// Every kFineCoarseStride-th angle step within the reach is scored at the
// coarse sub-pixel offsets (-1, 0, 1 times the coarse spacing either way);
// the best of them and kFineNeighbours angle steps either side at the fine
// offsets around the best coarse offset, and further steps out while the
// score still rises.
constexpr int kFineCoarseStride = 2;
constexpr int kFineNeighbours = 2;
constexpr double kFineCoarseSpacingPx = 0.5;
constexpr double kFineSpacingPx = 0.25;
// Rounding of the angle steps must not drop the range's own ends.
constexpr double kAngleSlackDeg = 1e-6;
// The fine angles reach as far as turns the model's farthest point by
// kFineReachPx, and at least kMinFineReachDeg, either side of the found one.
constexpr double kFineReachPx = 1.5;
constexpr double kMinFineReachDeg = 0.3;
// Only models whose farthest point lies closer to the centre than this: a
// larger model has enough points changing pixels at every angle step for
// the pixel grid's own best step to be as good.
constexpr double kFineMaxRadiusPx = 100.0;
constexpr double kFullTurnDeg = 360.0;
// On the pixel grid the model's turned points keep their pixels over a run
// of angle steps around the right turn, and camera noise alone then decides
// which step of the run scores best: an unturned target would come out a
// step or two off zero at random. The full-resolution angle is the middle of
// the run of steps, around the best, that score within kPlateauShare of it;
// the run is looked for as far as turns the farthest point by
// kPlateauTurnPx either side, at most kMaxPlateauSteps steps.
constexpr double kPlateauShare = 5e-4;
constexpr double kPlateauTurnPx = 1.0;
constexpr int kMaxPlateauSteps = 64;
// An angle this close to a multiple of the step (in steps) is that multiple:
// the angle list's float sums leave a turn of 0 at a few 1e-7 degrees.
constexpr double kGridSnapSteps = 1e-3;

// v rounded half away from zero, for offsets well inside the int range:
// floor(v + 0.5) of a non-negative sum is its truncation.
int roundHalfAway(double v)
{
    return v < 0.0 ? -static_cast<int>(-v + 0.5) : static_cast<int>(v + 0.5);
}

bool usableImage(const cv::Mat &image)
{
    return !image.empty() && image.type() == CV_8UC1;
}

// Model points of one level prepared for scoring: integer offsets from the
// candidate position and gradient vectors. A candidate's point lies in the
// image when minX <= px < width and minY <= py < height: for an odd model
// size the offsets are half pixels, and x + offset rounded half away from
// zero would otherwise put a point at -0.5 onto column 0. lo and hi bound
// the offsets.
struct PreparedPoints {
    std::vector<int> offsetX;
    std::vector<int> offsetY;
    std::vector<float> gradX;
    std::vector<float> gradY;
    int minX = 0;
    int minY = 0;
    cv::Point lo;
    cv::Point hi;

    int size() const { return static_cast<int>(offsetX.size()); }
    void findBounds()
    {
        if (offsetX.empty())
            return;
        const auto [xLo, xHi] = std::minmax_element(offsetX.begin(), offsetX.end());
        const auto [yLo, yHi] = std::minmax_element(offsetY.begin(), offsetY.end());
        lo = cv::Point(*xLo, *yLo);
        hi = cv::Point(*xHi, *yHi);
    }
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
    p.findBounds();
    return p;
}

// Turned offsets are rounded once per angle, before any candidate position
// is added, so that scoring stays a plain integer walk over the points.
// The vector code does the scalar code's operations in the same order in
// double lanes, so both give the same offsets and vectors bit for bit.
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
    int loX = INT_MAX, loY = INT_MAX, hiX = INT_MIN, hiY = INT_MIN;
    int k = 0;
#if CV_SIMD_64F
    {
        using namespace cv;
        constexpr int kLanes = v_float32::nlanes;
        const v_float64 vc = vx_setall_f64(c);
        const v_float64 vs = vx_setall_f64(s);
        const v_float64 half = vx_setall_f64(0.5);
        const v_float64 zero = vx_setzero_f64();
        // roundHalfAway, as a whole number in a double.
        auto rounded = [&](const v_float64 &v) {
            const v_float64 t = v_cvt_f64(v_trunc(v_abs(v) + half));
            return v_select(v < zero, zero - t, t);
        };
        v_int32 minX = vx_setall_s32(INT_MAX), minY = minX;
        v_int32 maxX = vx_setall_s32(INT_MIN), maxY = maxX;
        for (; k + kLanes <= n; k += kLanes) {
            const v_float32 px = vx_load(level.pointX.data() + k), py = vx_load(level.pointY.data() + k);
            const v_float32 gx = vx_load(level.gradX.data() + k), gy = vx_load(level.gradY.data() + k);
            const v_float64 x0 = v_cvt_f64(px), x1 = v_cvt_f64_high(px);
            const v_float64 y0 = v_cvt_f64(py), y1 = v_cvt_f64_high(py);
            const v_float64 gx0 = v_cvt_f64(gx), gx1 = v_cvt_f64_high(gx);
            const v_float64 gy0 = v_cvt_f64(gy), gy1 = v_cvt_f64_high(gy);
            const v_int32 ox = v_round(rounded(x0 * vc - y0 * vs), rounded(x1 * vc - y1 * vs));
            const v_int32 oy = v_round(rounded(x0 * vs + y0 * vc), rounded(x1 * vs + y1 * vc));
            v_store(p.offsetX.data() + k, ox);
            v_store(p.offsetY.data() + k, oy);
            v_store(p.gradX.data() + k, v_cvt_f32(gx0 * vc - gy0 * vs, gx1 * vc - gy1 * vs));
            v_store(p.gradY.data() + k, v_cvt_f32(gx0 * vs + gy0 * vc, gx1 * vs + gy1 * vc));
            minX = v_min(minX, ox);
            maxX = v_max(maxX, ox);
            minY = v_min(minY, oy);
            maxY = v_max(maxY, oy);
        }
        loX = v_reduce_min(minX);
        hiX = v_reduce_max(maxX);
        loY = v_reduce_min(minY);
        hiY = v_reduce_max(maxY);
    }
#endif
    for (; k < n; ++k) {
        const double x = level.pointX[k];
        const double y = level.pointY[k];
        p.offsetX[k] = roundHalfAway(x * c - y * s);
        p.offsetY[k] = roundHalfAway(x * s + y * c);
        const double gx = level.gradX[k];
        const double gy = level.gradY[k];
        p.gradX[k] = static_cast<float>(gx * c - gy * s);
        p.gradY[k] = static_cast<float>(gx * s + gy * c);
        loX = std::min(loX, p.offsetX[k]);
        hiX = std::max(hiX, p.offsetX[k]);
        loY = std::min(loY, p.offsetY[k]);
        hiY = std::max(hiY, p.offsetY[k]);
    }
    if (n > 0) {
        p.lo = cv::Point(loX, loY);
        p.hi = cv::Point(hiX, hiY);
    }
    return p;
}

// The farthest point's distance from the level's centre.
double modelRadius(const EdgeShapeModel::Level &level)
{
    double r2 = 0.0;
    for (int k = 0; k < level.pointCount(); ++k) {
        const double x = level.pointX[k];
        const double y = level.pointY[k];
        r2 = std::max(r2, x * x + y * y);
    }
    return std::sqrt(r2);
}

// Candidate positions, both ends included.
struct Window {
    int x0 = 0;
    int y0 = 0;
    int x1 = -1;
    int y1 = -1;

    bool empty() const { return x1 < x0 || y1 < y0; }
    Window cutTo(const Window &other) const
    {
        return {std::max(x0, other.x0), std::max(y0, other.y0), std::min(x1, other.x1), std::min(y1, other.y1)};
    }
};

Window aroundTwice(int x, int y)
{
    return {2 * x - kRefineRadius, 2 * y - kRefineRadius, 2 * x + kRefineRadius, 2 * y + kRefineRadius};
}

// Every position where the model's centre keeps half the model inside the
// level image.
Window wholeWindow(const EdgeShapeModel::Level &model, const cv::Mat &image)
{
    return {model.width / 2, model.height / 2, image.cols - model.width / 2, image.rows - model.height / 2};
}

// Gradient vectors of a rectangle of one pyramid level; width and height are
// the level's.
struct GradientField {
    cv::Mat gradX;
    cv::Mat gradY;
    cv::Rect region;
    int width = 0;
    int height = 0;
};

// The field that every point of every prepared angle reaches from the
// window's candidates: the window widened by the points' extent. `last`,
// the field taken last in the same image, serves again when it covers that
// already: a pixel's gradient does not depend on the region it is taken in.
GradientField fieldFor(const cv::Mat &image, const Window &win, const std::vector<PreparedPoints> &angles,
                       std::optional<GradientField> &last)
{
    cv::Point lo(0, 0), hi(0, 0);
    for (const PreparedPoints &p : angles) {
        lo = cv::Point(std::min(lo.x, p.lo.x), std::min(lo.y, p.lo.y));
        hi = cv::Point(std::max(hi.x, p.hi.x), std::max(hi.y, p.hi.y));
    }
    const cv::Rect wanted(cv::Point(win.x0 + lo.x, win.y0 + lo.y), cv::Point(win.x1 + hi.x + 1, win.y1 + hi.y + 1));
    const cv::Rect region = wanted & cv::Rect(0, 0, image.cols, image.rows);
    if (!(last && !region.empty() && (last->region & region) == region)) {
        GradientField f;
        f.width = image.cols;
        f.height = image.rows;
        f.region = region;
        EdgeShapeModel::computeGradientVectors(image, f.region, f.gradX, f.gradY);
        last = f;
    }
    return *last;
}

// The field of the whole image, and its gradient magnitudes when asked for,
// into the given buffers.
GradientField wholeField(const cv::Mat &image, cv::Mat &gradX, cv::Mat &gradY, cv::Mat *magnitude = nullptr)
{
    GradientField f;
    f.width = image.cols;
    f.height = image.rows;
    f.region = cv::Rect(0, 0, image.cols, image.rows);
    if (magnitude)
        EdgeShapeModel::computeGradientVectors(image, gradX, gradY, *magnitude);
    else
        EdgeShapeModel::computeGradientVectors(image, f.region, gradX, gradY);
    f.gradX = gradX;
    f.gradY = gradY;
    return f;
}

// The exact score of one candidate as scanWindow defines it: false when
// it is dropped against `target` (the threshold times the point count).
bool scoreCandidate(const GradientField &f, const PreparedPoints &pts, const int *linear, int stride, int x, int y,
                    bool inside, float target, float *score)
{
    const int n = pts.size();
    const float nf = static_cast<float>(n);
    const float *gxField = f.gradX.ptr<float>(0);
    const float *gyField = f.gradY.ptr<float>(0);
    const float *mx = pts.gradX.data();
    const float *my = pts.gradY.data();
    float partial = 0.0f;
    if (inside) {
        const int base = (y - f.region.y) * stride + (x - f.region.x);
        for (int k = 0; k < n; ++k) {
            const int idx = base + linear[k];
            partial += mx[k] * gxField[idx] + my[k] * gyField[idx];
            if ((nf - static_cast<float>(k)) + partial < target)
                return false;
        }
    } else {
        const int *ox = pts.offsetX.data();
        const int *oy = pts.offsetY.data();
        for (int k = 0; k < n; ++k) {
            const int px = x + ox[k];
            const int py = y + oy[k];
            if (px < pts.minX || py < pts.minY || px >= f.width || py >= f.height)
                continue;
            const int idx = (py - f.region.y) * stride + (px - f.region.x);
            partial += mx[k] * gxField[idx] + my[k] * gyField[idx];
            if ((nf - static_cast<float>(k)) + partial < target)
                return false;
        }
    }
    *score = partial / nf;
    return true;
}

#if CV_SIMD
// scoreCandidate for a row of v_float32::nlanes neighbouring candidates
// whose points all lie in the image, against one target: every lane adds
// its points in the same order and with the same operations as the scalar
// code, so its sum is the scalar one bit for bit. `partials` gets the
// lanes' sums, `dropped` whether each was dropped, and `lowest` the lowest
// bound (remaining points plus the sum so far) each met: the scalar code
// drops a candidate against any higher target exactly when its lowest
// bound lies below that target. The loop ends when all lanes were dropped.
void scoreCandidateRow(const GradientField &f, const PreparedPoints &pts, const int *linear, int stride, int x,
                       int y, float target, float *partials, int *dropped, float *lowest)
{
    using namespace cv;
    const int n = pts.size();
    const float nf = static_cast<float>(n);
    const float *mx = pts.gradX.data();
    const float *my = pts.gradY.data();
    const int base = (y - f.region.y) * stride + (x - f.region.x);
    const float *gxField = f.gradX.ptr<float>(0) + base;
    const float *gyField = f.gradY.ptr<float>(0) + base;
    const v_float32 bar = vx_setall_f32(target);
    v_float32 partial = vx_setzero_f32();
    v_float32 least = vx_setall_f32(nf + 1.0f);
    v_float32 out = partial < partial;  // no lane yet
    for (int k = 0; k < n; ++k) {
        const int idx = linear[k];
        const v_float32 along = vx_setall_f32(mx[k]) * vx_load(gxField + idx);
        const v_float32 across = vx_setall_f32(my[k]) * vx_load(gyField + idx);
        partial = partial + (along + across);
        const v_float32 bound = vx_setall_f32(nf - static_cast<float>(k)) + partial;
        least = v_min(least, bound);
        out = out | (bound < bar);
        if (v_check_all(out))
            break;
    }
    v_store(partials, partial);
    v_store(dropped, v_reinterpret_as_s32(out));
    v_store(lowest, least);
}
#endif

// Scores the window's candidates in row order: the mean dot product of model
// and image gradient vectors; points outside the image add 0 but count.
// A candidate is dropped as soon as even perfect agreement of its remaining
// points could not bring it up to `threshold`. Every other candidate goes to
// offer(x, y, score), which answers the threshold for the next ones.
// Answers the number of candidates scored.
//
// Neighbouring candidates inside the image are scored side by side against
// the threshold of the first of them; where an offer has raised the
// threshold since, the later ones are judged against the new one by the
// lowest bound they met (scored again alone should it ever fall), so that
// every candidate meets the threshold it meets one by one.
template <typename Offer>
long long scanWindow(const GradientField &f, const PreparedPoints &pts, const Window &win, float threshold,
                     Offer &&offer)
{
    const int n = pts.size();
    if (n == 0 || win.empty() || f.region.empty())
        return 0;
    const int stride = static_cast<int>(f.gradX.step1());
    std::vector<int> linear(n);
    for (int k = 0; k < n; ++k)
        linear[k] = pts.offsetY[k] * stride + pts.offsetX[k];
    const float nf = static_cast<float>(n);

    for (int y = win.y0; y <= win.y1; ++y) {
        const bool rowInside = y + pts.lo.y >= pts.minY && y + pts.hi.y < f.height;
        auto scoreAlone = [&](int x) {
            const bool inside = rowInside && x + pts.lo.x >= pts.minX && x + pts.hi.x < f.width;
            float score = 0.0f;
            if (scoreCandidate(f, pts, linear.data(), stride, x, y, inside, nf * threshold, &score))
                threshold = offer(x, y, score);
        };
        int x = win.x0;
#if CV_SIMD
        constexpr int kLanes = cv::v_float32::nlanes;
        if (rowInside) {
            const int firstInside = std::max(win.x0, pts.minX - pts.lo.x);
            for (; x < firstInside && x <= win.x1; ++x)
                scoreAlone(x);
            float partials[kLanes];
            int dropped[kLanes];
            float lowest[kLanes];
            for (; x + kLanes - 1 <= win.x1 && x + kLanes - 1 + pts.hi.x < f.width; x += kLanes) {
                const float used = threshold;
                scoreCandidateRow(f, pts, linear.data(), stride, x, y, nf * used, partials, dropped, lowest);
                for (int j = 0; j < kLanes; ++j) {
                    float score = partials[j] / nf;
                    bool kept = !dropped[j];
                    if (threshold > used)
                        kept = kept && !(lowest[j] < nf * threshold);
                    else if (threshold != used)
                        kept = scoreCandidate(f, pts, linear.data(), stride, x + j, y, true, nf * threshold, &score);
                    if (kept)
                        threshold = offer(x + j, y, score);
                }
            }
        }
#endif
        for (; x <= win.x1; ++x)
            scoreAlone(x);
    }
    return static_cast<long long>(win.x1 - win.x0 + 1) * (win.y1 - win.y0 + 1);
}

// A candidate of the search: position on its level, index into the angle
// grid of the coarsest level, score.
struct Place {
    int x = 0;
    int y = 0;
    int angleIndex = 0;
    float score = 0.0f;
};

// The best places found so far, best first (of equal scores the one offered
// first), at most one of each angle index within `radius` pixels: a target
// can score well at two angles a few steps apart, and only one of them is
// its peak.
class PlaceList
{
public:
    PlaceList(int capacity, int radius) : capacity(capacity), radius(radius) {}

    void offer(const Place &p)
    {
        if (!(p.score > 0.0f) || (full() && !(p.score > places.back().score)))
            return;
        for (const Place &q : places) {
            if (near(p, q) && q.score >= p.score)
                return;
        }
        places.erase(std::remove_if(places.begin(), places.end(), [&](const Place &q) { return near(p, q); }),
                     places.end());
        const auto at = std::upper_bound(places.begin(), places.end(), p,
                                         [](const Place &a, const Place &b) { return a.score > b.score; });
        places.insert(at, p);
        if (static_cast<int>(places.size()) > capacity)
            places.pop_back();
        // A new best leaves the places too far behind it.
        const float floor = kFirstPassShare * places.front().score;
        while (!places.empty() && places.back().score < floor)
            places.pop_back();
    }

    // Scores below this cannot enter the list: too far behind the best
    // (the list's, or `best` when that is better) to be worth refining, or
    // behind all of a full list.
    float threshold(float best) const
    {
        const float kth = full() ? places.back().score : 0.0f;
        const float top = places.empty() ? best : std::max(best, places.front().score);
        return std::max(kth, kFirstPassShare * top);
    }

    const std::vector<Place> &items() const { return places; }

private:
    bool full() const { return static_cast<int>(places.size()) >= capacity; }
    bool near(const Place &a, const Place &b) const
    {
        return a.angleIndex == b.angleIndex && std::abs(a.x - b.x) <= radius && std::abs(a.y - b.y) <= radius;
    }

    int capacity;
    int radius;
    std::vector<Place> places;
};

// The frame-size images of the searches of one thread, kept from one search
// to the next: fresh buffers of megabytes for every search cost more in
// page faults than their contents cost to compute. A thread's searches run
// one after the other; searches of other threads (checks of other cameras
// on the worker pool) have buffers of their own.
struct SearchBuffers {
    std::vector<cv::Mat> pyramid;
    // The coarsest level's whole field.
    cv::Mat gradX;
    cv::Mat gradY;
    cv::Mat magnitude;
    OrientationResponses responses;

    static SearchBuffers &ofThisThread()
    {
        thread_local SearchBuffers buffers;
        return buffers;
    }
};

// The pyramid of the search image by halving, level 0 the image itself,
// levels 1 and up in `kept`.
std::vector<cv::Mat> imagePyramid(const cv::Mat &image, int levels, std::vector<cv::Mat> &kept)
{
    std::vector<cv::Mat> out(levels);
    if (static_cast<int>(kept.size()) < levels)
        kept.resize(levels);
    out[0] = image;
    for (int l = 1; l < levels; ++l) {
        halfSampleMeanInto(out[l - 1], kept[l]);
        out[l] = kept[l];
    }
    return out;
}

bool better(const Place &a, const Place &b);

// The first index from c on whose byte is at least `bar` (cols if none).
int firstAtLeast(const uchar *row, int c, int cols, int bar)
{
    if (bar > UCHAR_MAX)
        return cols;
#if CV_SIMD
    using namespace cv;
    if (bar > 0) {
        const v_uint8 below = vx_setall_u8(static_cast<uchar>(bar - 1));
        while (c + v_uint8::nlanes <= cols && !v_check_any(vx_load(row + c) > below))
            c += v_uint8::nlanes;
    }
#endif
    while (c < cols && row[c] < bar)
        ++c;
    return c;
}

// One search of a model in an image, with rotation when `rotation` is given.
class Search
{
public:
    Search(const EdgeShapeModel &model, const cv::Mat &image, const MatchSearchParams *rotation)
        : model(model), rotation(rotation), top(model.levelCount() - 1), buffers(SearchBuffers::ofThisThread())
    {
        images = imagePyramid(image, model.levelCount(), buffers.pyramid);
        lastFields.resize(images.size());
        if (rotation) {
            topStep = rotation->angleStep * static_cast<float>(1 << top);
            angleCount = static_cast<int>((rotation->angleEnd - rotation->angleStart) / topStep);
            topAngles.resize(std::max(0, angleCount + 1));
        }
    }

    ShapeMatch run()
    {
        ShapeMatch match;
        Place best = rotation ? coarsestRotated() : coarsestFixed();
        float bestAngle = 0.0f;
        if (best.score > 0.0f && rotation)
            bestAngle = angleAt(best.angleIndex);
        else if (!(best.score > 0.0f))
            best = Place();
        for (int l = top - 1; l >= 0; --l)
            refineLevel(l, best, bestAngle);
        if (rotation && best.score > 0.0f)
            bestAngle = fineAngle(best, bestAngle);
        match.x = static_cast<float>(best.x);
        match.y = static_cast<float>(best.y);
        match.angle = rotation ? bestAngle : 0.0f;
        match.score = best.score;
        match.scored = scored;
        return match;
    }

private:
    float angleAt(int k) const { return rotation->angleStart + static_cast<float>(k) * topStep; }
    // The coarsest level's points turned to angle index k, prepared once:
    // the places of the first pass share most of their angles.
    const PreparedPoints &prepareTop(int k) const
    {
        std::optional<PreparedPoints> &p = topAngles[k];
        if (!p)
            p = prepareRotated(model.level(top), angleAt(k));
        return *p;
    }

    // Steps of the coarsest level's angle grid that turn its model by about
    // a pixel at the farthest point.
    int angleStride() const
    {
        const double radius = modelRadius(model.level(top));
        if (radius <= 0.0)
            return std::max(1, angleCount);
        const double turnDeg = 2.0 * std::asin(std::min(1.0, kFirstPassTurnPx / (2.0 * radius))) * kRadToDeg;
        return std::max(1, static_cast<int>(turnDeg / topStep));
    }

    // Every stride-th angle index, and the last one when the grid would
    // otherwise stop more than half a stride short of it.
    std::vector<int> firstPassAngles(int stride) const
    {
        std::vector<int> ks;
        for (int k = 0; k <= angleCount; k += stride)
            ks.push_back(k);
        if (!ks.empty() && angleCount - ks.back() > stride / 2)
            ks.push_back(angleCount);
        return ks;
    }

    // Without rotation the coarsest level is scored exhaustively: the first
    // strictly best position in row order.
    Place coarsestFixed() const
    {
        Place best;
        const GradientField field = wholeField(images[top], buffers.gradX, buffers.gradY);
        const PreparedPoints pts = prepareUnrotated(model.level(top));
        const Window whole = wholeWindow(model.level(top), images[top]);
        scored += scanWindow(field, pts, whole, 0.0f, [&](int x, int y, float score) {
            if (score > best.score)
                best = {x, y, 0, score};
            return best.score;
        });
        return best;
    }

    // With rotation, a first pass over the whole window at the angle stride
    // keeps the best places; each is then refined to the level's own angle
    // step, and the best of them wins as the first strictly best in angle
    // order, then row order.
    Place coarsestRotated() const
    {
        const int stride = angleStride();
        const std::vector<int> ks = firstPassAngles(stride);
        const Window whole = wholeWindow(model.level(top), images[top]);
        const GradientField field = wholeField(images[top], buffers.gradX, buffers.gradY, &buffers.magnitude);
        const PlaceList places = firstPass(field, buffers.magnitude, ks, whole);
        Place best;
        for (const Place &p : places.items()) {
            const Window win{p.x - kRefineRadius, p.y - kRefineRadius, p.x + kRefineRadius, p.y + kRefineRadius};
            const Place found = climb(field, win, p.angleIndex, stride, whole, best.score);
            if (better(found, best))
                best = found;
        }
        return best;
    }

    int placeRadius() const
    {
        return std::max(kRefineRadius, static_cast<int>(std::ceil(modelRadius(model.level(top)) / 2.0)));
    }

    // The orientation responses at every even position of the window and
    // every angle of the stride grid, with at most kMaxPoints points of the
    // model spread over all of it.
    PlaceList firstPass(const GradientField &field, const cv::Mat &magnitude, const std::vector<int> &ks,
                        const Window &whole) const
    {
        PlaceList list(kFirstPassPlaces, placeRadius());
        const EdgeShapeModel::Level &level = model.level(top);
        const int n = level.pointCount();
        if (n == 0)
            return list;
        const int reach = static_cast<int>(std::ceil(modelRadius(level))) + 1;
        OrientationResponses &responses = buffers.responses;
        responses.compute(field.gradX, field.gradY, magnitude, kMinOrientationMagnitude, reach);
        const int used = std::min(n, OrientationResponses::kMaxPoints);
        const float full = static_cast<float>(used * OrientationResponses::kFullResponse);
        std::vector<OrientationResponses::Point> points(used);
        cv::Mat sums;
        for (int k : ks) {
            const PreparedPoints &pts = prepareTop(k);
            for (int q = 0; q < used; ++q) {
                const int i = static_cast<int>(static_cast<long long>(q) * n / used);
                points[q] = {pts.offsetX[i], pts.offsetY[i],
                             OrientationResponses::directionOf(pts.gradX[i], pts.gradY[i])};
            }
            const cv::Point first = responses.score(points, whole.x0, whole.y0, whole.x1, whole.y1, sums);
            if (sums.empty())
                continue;
            double angleBest = 0.0;
            cv::minMaxLoc(sums, nullptr, &angleBest);
            const float angleBestScore = static_cast<float>(angleBest) / full;
            // Sums below the threshold, the most by far, are passed over in
            // a plain byte loop; the threshold only rises.
            auto lowest = [&] {
                return std::max(1, static_cast<int>(std::ceil(list.threshold(angleBestScore) * full)));
            };
            int lowestSum = lowest();
            for (int r = 0; r < sums.rows; ++r) {
                const uchar *row = sums.ptr<uchar>(r);
                for (int c = firstAtLeast(row, 0, sums.cols, lowestSum); c < sums.cols;
                     c = firstAtLeast(row, c + 1, sums.cols, lowestSum)) {
                    list.offer({2 * (first.x + c), 2 * (first.y + r), k, static_cast<float>(row[c]) / full});
                    lowestSum = lowest();
                }
            }
        }
        return list;
    }

    // The best exact candidate around a place: the window and the angles
    // up to reach steps either side of angleIndex, cut to the coarsest
    // level's window and angle range. When the best lies on the edge of what
    // was looked at, the look is centred on it again, a few times at most: a
    // place of the first pass can be a pixel or an angle step off its peak.
    // Candidates below `floor` (the best of the places before) are of no
    // interest: they are dropped early, and a place without any ends at 0.
    Place climb(const GradientField &field, Window win, int angleIndex, int reach, const Window &clip,
                float floor) const
    {
        Place best;
        for (int round = 0; round <= kMaxClimbs; ++round) {
            win = win.cutTo(clip);
            std::vector<int> ks;
            for (int k = std::max(0, angleIndex - reach); k <= std::min(angleCount, angleIndex + reach); ++k)
                ks.push_back(k);
            if (win.empty() || ks.empty())
                return best;
            const Place before = best;
            for (size_t a = 0; a < ks.size(); ++a) {
                const float bar = std::max(floor, best.score);
                scored += scanWindow(field, prepareTop(ks[a]), win, bar, [&](int x, int y, float score) {
                    const Place c{x, y, ks[a], score};
                    if (score >= floor && better(c, best))
                        best = c;
                    return std::max(floor, best.score);
                });
            }
            const bool moved = best.x != before.x || best.y != before.y || best.angleIndex != before.angleIndex;
            const bool onEdge = (best.x == win.x0 && win.x0 > clip.x0) || (best.x == win.x1 && win.x1 < clip.x1) ||
                                (best.y == win.y0 && win.y0 > clip.y0) || (best.y == win.y1 && win.y1 < clip.y1) ||
                                (best.angleIndex == ks.front() && ks.front() > 0) ||
                                (best.angleIndex == ks.back() && ks.back() < angleCount);
            if (!(best.score > 0.0f) || !moved || !onEdge)
                return best;
            win = Window{best.x - kRefineRadius, best.y - kRefineRadius, best.x + kRefineRadius,
                         best.y + kRefineRadius};
            angleIndex = best.angleIndex;
        }
        return best;
    }

    // Level l around twice the best of the level above: +-2 pixels, and with
    // rotation +-2 angle steps of the level above in this level's steps. The
    // first strictly best candidate in angle order, then row order, wins;
    // without any above 0 the position is (0, 0) and the angle 0. Gradients
    // are taken only where the candidates' points reach.
    void refineLevel(int l, Place &best, float &bestAngle) const
    {
        const Window win = aroundTwice(best.x, best.y);
        std::vector<float> angleList;
        std::vector<PreparedPoints> angles;
        if (rotation) {
            const float step = rotation->angleStep * static_cast<float>(1 << l);
            const float coarserStep = rotation->angleStep * static_cast<float>(1 << (l + 1));
            const float first = bestAngle - 2.0f * coarserStep;
            const int steps = static_cast<int>((4.0f * coarserStep) / step) + 1;
            for (int k = 0; k < steps; ++k) {
                angleList.push_back(first + static_cast<float>(k) * step);
                angles.push_back(prepareRotated(model.level(l), angleList.back()));
            }
        } else {
            angleList.push_back(0.0f);
            angles.push_back(prepareUnrotated(model.level(l)));
        }
        const GradientField field = fieldFor(images[l], win, angles, lastFields[l]);
        Place levelBest;
        float levelAngle = 0.0f;
        for (size_t a = 0; a < angles.size(); ++a) {
            scored += scanWindow(field, angles[a], win, levelBest.score, [&](int x, int y, float score) {
                if (score > levelBest.score) {
                    levelBest = {x, y, 0, score};
                    levelAngle = angleList[a];
                }
                return levelBest.score;
            });
        }
        best = levelBest;
        bestAngle = l == 0 && rotation && best.score > 0.0f ? middleOfRun(best, levelAngle) : levelAngle;
    }

    // The middle of the run of full-resolution angle steps about `angle`
    // that score at the found place within kPlateauShare of the score at
    // `angle` (see kPlateauShare); of two middle steps the better one, the
    // first on a tie. Cut to the searched range unless that is a full turn.
    float middleOfRun(const Place &found, float angle) const
    {
        const EdgeShapeModel::Level &level = model.level(0);
        const double step = rotation->angleStep;
        const double radius = modelRadius(level);
        if (level.pointCount() == 0 || radius <= 0.0)
            return angle;
        const double turnDeg = std::asin(std::min(1.0, kPlateauTurnPx / radius)) * kRadToDeg;
        const int reach = std::clamp(static_cast<int>(std::ceil(turnDeg / step)), 1, kMaxPlateauSteps);
        const double lowest = rotation->angleStart;
        const double highest = rotation->angleEnd;
        const bool fullTurn = highest - lowest >= kFullTurnDeg;
        auto angleOf = [&](int i) { return static_cast<double>(angle) + (i - reach) * step; };
        auto inRange = [&](int i) {
            return fullTurn || (angleOf(i) >= lowest - kAngleSlackDeg && angleOf(i) <= highest + kAngleSlackDeg);
        };
        const Window at{found.x, found.y, found.x, found.y};
        std::vector<PreparedPoints> turned;
        for (int i = 0; i <= 2 * reach; ++i)
            turned.push_back(prepareRotated(level, angleOf(i)));
        const GradientField field = fieldFor(images[0], at, turned, lastFields[0]);
        std::vector<float> scores(turned.size(), 0.0f);
        for (int i = 0; i <= 2 * reach; ++i) {
            if (!inRange(i))
                continue;
            scored += scanWindow(field, turned[static_cast<size_t>(i)], at, 0.0f, [&](int, int, float score) {
                scores[static_cast<size_t>(i)] = score;
                return 0.0f;
            });
        }
        const float centre = scores[static_cast<size_t>(reach)];
        const float bar = centre - static_cast<float>(kPlateauShare) * std::abs(centre);
        auto within = [&](int i) { return inRange(i) && scores[static_cast<size_t>(i)] >= bar; };
        int lo = reach;
        int hi = reach;
        while (lo > 0 && within(lo - 1))
            --lo;
        while (hi < 2 * reach && within(hi + 1))
            ++hi;
        int middle = (lo + hi) / 2;
        if ((lo + hi) % 2 != 0 && scores[static_cast<size_t>(middle + 1)] > scores[static_cast<size_t>(middle)])
            ++middle;
        double chosen = angleOf(middle);
        if (fullTurn)
            chosen = lowest + std::fmod(std::fmod(chosen - lowest, kFullTurnDeg) + kFullTurnDeg, kFullTurnDeg);
        return onGrid(chosen);
    }

    // `angle` as the multiple of the step it lies on, when it lies on one.
    float onGrid(double angle) const
    {
        const double step = rotation->angleStep;
        const double steps = std::round(angle / step);
        // + 0.0 makes a turn of -0 steps a plain 0.
        return static_cast<float>(std::abs(angle / step - steps) < kGridSnapSteps ? steps * step + 0.0 : angle);
    }

    // The turn of the full-resolution model about the found place that
    // agrees best with the image's gradients sampled between pixels: the
    // coarse angles within the reach at the coarse sub-pixel offsets, the
    // best one and its neighbours at the fine offsets around its best
    // offset, and the step nearest the top of the parabola through the best
    // of those and its two neighbours. Cut to the searched range unless
    // that is a full turn.
    float fineAngle(const Place &found, float angle) const
    {
        const EdgeShapeModel::Level &level = model.level(0);
        const int n = level.pointCount();
        const double step = rotation->angleStep;
        const double radius = modelRadius(level);
        if (n == 0 || radius <= 0.0 || radius >= kFineMaxRadiusPx)
            return angle;
        const double turnDeg = 2.0 * std::asin(std::min(1.0, kFineReachPx / (2.0 * radius))) * kRadToDeg;
        const int reach = kFineCoarseStride * static_cast<int>(std::ceil(std::max(kMinFineReachDeg, turnDeg) /
                                                                         (step * kFineCoarseStride)));
        const double lowest = rotation->angleStart;
        const double highest = rotation->angleEnd;
        const bool fullTurn = highest - lowest >= kFullTurnDeg;
        auto angleOf = [&](int i) { return static_cast<double>(angle) + (i - reach) * step; };
        auto inRange = [&](int i) {
            return i >= 0 && i <= 2 * reach &&
                   (fullTurn || (angleOf(i) >= lowest - kAngleSlackDeg && angleOf(i) <= highest + kAngleSlackDeg));
        };

        FineField field;
        const int pad = static_cast<int>(std::ceil(radius + kFineCoarseSpacingPx + kFineSpacingPx)) + 3;
        field.region = cv::Rect(found.x - pad, found.y - pad, 2 * pad + 1, 2 * pad + 1) &
                       cv::Rect(0, 0, images[0].cols, images[0].rows);
        if (field.region.empty())
            return angle;
        // Gradients as they are, not unit vectors: their strength peaks on
        // the edge, where a unit vector's direction is the same a pixel off.
        // Smoothed as the model's image was; the field reaches beyond the
        // farthest point sampled, so its own border rows never count.
        cv::Mat smooth;
        cv::medianBlur(images[0](field.region), smooth, 3);
        cv::Sobel(smooth, field.gradX, CV_32F, 1, 0, 3);
        cv::Sobel(smooth, field.gradY, CV_32F, 0, 1, 3);
        const int used = std::min(n, kFinePoints);
        field.picked.resize(static_cast<size_t>(used));
        for (int q = 0; q < used; ++q)
            field.picked[static_cast<size_t>(q)] = static_cast<int>(static_cast<long long>(q) * n / used);
        const cv::Point2d centre(found.x - field.region.x, found.y - field.region.y);

        FineScore coarse;
        int coarseIndex = -1;
        for (int i = 0; i <= 2 * reach; i += kFineCoarseStride) {
            if (!inRange(i))
                continue;
            const FineScore f = fineScore(field, centre, kFineCoarseSpacingPx, angleOf(i));
            if (coarseIndex < 0 || f.score > coarse.score) {
                coarse = f;
                coarseIndex = i;
            }
        }
        if (coarseIndex < 0)
            return angle;
        std::vector<double> fine(static_cast<size_t>(2 * reach + 1), 0.0);
        std::vector<bool> scored(fine.size(), false);
        auto scoreAt = [&](int i) {
            if (!inRange(i))
                return false;
            if (!scored[static_cast<size_t>(i)])
                fine[static_cast<size_t>(i)] =
                    fineScore(field, centre + coarse.offset, kFineSpacingPx, angleOf(i)).score;
            scored[static_cast<size_t>(i)] = true;
            return true;
        };
        int bestI = coarseIndex;
        scoreAt(bestI);
        for (int i = coarseIndex - kFineNeighbours; i <= coarseIndex + kFineNeighbours; ++i) {
            if (scoreAt(i) && fine[static_cast<size_t>(i)] > fine[static_cast<size_t>(bestI)])
                bestI = i;
        }
        // The steps scored so far: one run about coarseIndex.
        int lo = coarseIndex;
        int hi = coarseIndex;
        while (lo > 0 && scored[static_cast<size_t>(lo - 1)])
            --lo;
        while (hi < 2 * reach && scored[static_cast<size_t>(hi + 1)])
            ++hi;
        // A best on the edge of the steps looked at has its top further out:
        // followed step by step while the score still rises.
        while (bestI == hi && scoreAt(hi + 1)) {
            ++hi;
            if (fine[static_cast<size_t>(hi)] > fine[static_cast<size_t>(bestI)])
                bestI = hi;
        }
        while (bestI == lo && scoreAt(lo - 1)) {
            --lo;
            if (fine[static_cast<size_t>(lo)] > fine[static_cast<size_t>(bestI)])
                bestI = lo;
        }
        double shift = 0.0;
        if (bestI > lo && bestI < hi) {
            const double before = fine[static_cast<size_t>(bestI - 1)];
            const double at = fine[static_cast<size_t>(bestI)];
            const double after = fine[static_cast<size_t>(bestI + 1)];
            const double bend = before - 2.0 * at + after;
            if (bend < 0.0)
                shift = std::clamp(0.5 * (before - after) / bend, -0.5, 0.5);
        }
        // On the step nearest the top: what lies between two steps is camera
        // noise (a few thousandths of a degree on an unturned target), and an
        // unturned target keeps a turn of exactly 0.
        double refined = std::round(angleOf(bestI) / step + shift) * step;
        if (fullTurn)
            refined = lowest + std::fmod(std::fmod(refined - lowest, kFullTurnDeg) + kFullTurnDeg, kFullTurnDeg);
        else
            refined = std::clamp(refined, lowest, highest);
        return onGrid(refined);
    }

    // Full-resolution gradients around the found place, and the model
    // points that take part in the fine score.
    struct FineField {
        cv::Mat gradX;
        cv::Mat gradY;
        cv::Rect region;
        std::vector<int> picked;
    };
    struct FineScore {
        double score = 0.0;
        cv::Point2d offset;
    };

    // The best agreement of the picked points turned by angleDeg about
    // `centre` (field coordinates) shifted by -1, 0 or 1 times `spacing`
    // either way, with its offset: the mean dot product of the turned model
    // gradient and the image gradient interpolated bilinearly. Points whose
    // four pixels are not all in the field add 0.
    FineScore fineScore(const FineField &field, cv::Point2d centre, double spacing, double angleDeg) const
    {
        const EdgeShapeModel::Level &level = model.level(0);
        const double a = angleDeg * kDegToRad;
        const double c = std::cos(a);
        const double s = std::sin(a);
        const size_t used = field.picked.size();
        std::vector<double> px(used), py(used), mx(used), my(used);
        for (size_t q = 0; q < used; ++q) {
            const int k = field.picked[q];
            px[q] = centre.x + level.pointX[k] * c - level.pointY[k] * s;
            py[q] = centre.y + level.pointX[k] * s + level.pointY[k] * c;
            mx[q] = level.gradX[k] * c - level.gradY[k] * s;
            my[q] = level.gradX[k] * s + level.gradY[k] * c;
        }
        const int width = field.region.width;
        const int height = field.region.height;
        FineScore best;
        bool first = true;
        for (int iy = -1; iy <= 1; ++iy) {
            for (int ix = -1; ix <= 1; ++ix) {
                const double ox = ix * spacing;
                const double oy = iy * spacing;
                double sum = 0.0;
                for (size_t q = 0; q < used; ++q) {
                    const double x = px[q] + ox;
                    const double y = py[q] + oy;
                    const int x0 = static_cast<int>(std::floor(x));
                    const int y0 = static_cast<int>(std::floor(y));
                    if (x0 < 0 || y0 < 0 || x0 + 1 >= width || y0 + 1 >= height)
                        continue;
                    const double wx = x - x0;
                    const double wy = y - y0;
                    const float *gx0 = field.gradX.ptr<float>(y0) + x0;
                    const float *gx1 = field.gradX.ptr<float>(y0 + 1) + x0;
                    const float *gy0 = field.gradY.ptr<float>(y0) + x0;
                    const float *gy1 = field.gradY.ptr<float>(y0 + 1) + x0;
                    const double gx =
                        (1.0 - wy) * ((1.0 - wx) * gx0[0] + wx * gx0[1]) + wy * ((1.0 - wx) * gx1[0] + wx * gx1[1]);
                    const double gy =
                        (1.0 - wy) * ((1.0 - wx) * gy0[0] + wx * gy0[1]) + wy * ((1.0 - wx) * gy1[0] + wx * gy1[1]);
                    sum += mx[q] * gx + my[q] * gy;
                }
                const double mean = sum / static_cast<double>(used);
                if (first || mean > best.score) {
                    best = {mean, cv::Point2d(ox, oy)};
                    first = false;
                }
            }
        }
        return best;
    }

    const EdgeShapeModel &model;
    const MatchSearchParams *rotation;
    const int top;
    SearchBuffers &buffers;
    std::vector<cv::Mat> images;
    float topStep = 0.0f;
    int angleCount = 0;
    mutable std::vector<std::optional<PreparedPoints>> topAngles;
    // The field each level's gradients were taken in last.
    mutable std::vector<std::optional<GradientField>> lastFields;
    mutable long long scored = 0;
};

// Strictly better, or as good and earlier in angle order, then row order.
bool better(const Place &a, const Place &b)
{
    if (a.score != b.score)
        return a.score > b.score;
    if (!(a.score > 0.0f))
        return false;
    if (a.angleIndex != b.angleIndex)
        return a.angleIndex < b.angleIndex;
    if (a.y != b.y)
        return a.y < b.y;
    return a.x < b.x;
}

}  // namespace

ShapeMatch EdgeShapeModel::searchFixed(const cv::Mat &image) const
{
    if (levels.empty() || !usableImage(image))
        return ShapeMatch();
    return Search(*this, image, nullptr).run();
}

ShapeMatch EdgeShapeModel::searchRotated(const cv::Mat &image, const MatchSearchParams &params) const
{
    if (levels.empty() || !usableImage(image) || !(params.angleStep > 0.0f))
        return ShapeMatch();
    return Search(*this, image, &params).run();
}
