// The edge-shape search as it was before its last step refined the angle
// between the pixel grid's steps (see referencelocate.h).
#include "referencelocate.h"

#include "detection/align/orientationresponses.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace reference {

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

double roundHalfAway(double v)
{
    return v < 0.0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5);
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
    p.findBounds();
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
// window's candidates: the window widened by the points' extent.
GradientField fieldFor(const cv::Mat &image, const Window &win, const std::vector<PreparedPoints> &angles)
{
    GradientField f;
    f.width = image.cols;
    f.height = image.rows;
    cv::Point lo(0, 0), hi(0, 0);
    for (const PreparedPoints &p : angles) {
        lo = cv::Point(std::min(lo.x, p.lo.x), std::min(lo.y, p.lo.y));
        hi = cv::Point(std::max(hi.x, p.hi.x), std::max(hi.y, p.hi.y));
    }
    const cv::Rect wanted(cv::Point(win.x0 + lo.x, win.y0 + lo.y), cv::Point(win.x1 + hi.x + 1, win.y1 + hi.y + 1));
    f.region = wanted & cv::Rect(0, 0, image.cols, image.rows);
    EdgeShapeModel::computeGradientVectors(image, f.region, f.gradX, f.gradY);
    return f;
}

// The field of the whole image, and its gradient magnitudes when asked for.
GradientField wholeField(const cv::Mat &image, cv::Mat *magnitude = nullptr)
{
    GradientField f;
    f.width = image.cols;
    f.height = image.rows;
    f.region = cv::Rect(0, 0, image.cols, image.rows);
    if (magnitude)
        EdgeShapeModel::computeGradientVectors(image, f.gradX, f.gradY, *magnitude);
    else
        EdgeShapeModel::computeGradientVectors(image, f.region, f.gradX, f.gradY);
    return f;
}

// Scores the window's candidates in row order: the mean dot product of model
// and image gradient vectors; points outside the image add 0 but count.
// A candidate is dropped as soon as even perfect agreement of its remaining
// points could not bring it up to `threshold`. Every other candidate goes to
// offer(x, y, score), which answers the threshold for the next ones.
// Answers the number of candidates scored.
template <typename Offer>
long long scanWindow(const GradientField &f, const PreparedPoints &pts, const Window &win, float threshold,
                     Offer &&offer)
{
    const int n = pts.size();
    if (n == 0 || win.empty() || f.region.empty())
        return 0;
    const int stride = static_cast<int>(f.gradX.step1());
    const float *gxField = f.gradX.ptr<float>(0);
    const float *gyField = f.gradY.ptr<float>(0);
    const int *ox = pts.offsetX.data();
    const int *oy = pts.offsetY.data();
    const float *mx = pts.gradX.data();
    const float *my = pts.gradY.data();
    std::vector<int> linear(n);
    for (int k = 0; k < n; ++k)
        linear[k] = oy[k] * stride + ox[k];
    const float nf = static_cast<float>(n);

    for (int y = win.y0; y <= win.y1; ++y) {
        const bool rowInside = y + pts.lo.y >= pts.minY && y + pts.hi.y < f.height;
        for (int x = win.x0; x <= win.x1; ++x) {
            const float target = nf * threshold;
            float partial = 0.0f;
            bool dropped = false;
            if (rowInside && x + pts.lo.x >= pts.minX && x + pts.hi.x < f.width) {
                const int base = (y - f.region.y) * stride + (x - f.region.x);
                for (int k = 0; k < n; ++k) {
                    const int idx = base + linear[k];
                    partial += mx[k] * gxField[idx] + my[k] * gyField[idx];
                    if ((nf - static_cast<float>(k)) + partial < target) {
                        dropped = true;
                        break;
                    }
                }
            } else {
                for (int k = 0; k < n; ++k) {
                    const int px = x + ox[k];
                    const int py = y + oy[k];
                    if (px < pts.minX || py < pts.minY || px >= f.width || py >= f.height)
                        continue;
                    const int idx = (py - f.region.y) * stride + (px - f.region.x);
                    partial += mx[k] * gxField[idx] + my[k] * gyField[idx];
                    if ((nf - static_cast<float>(k)) + partial < target) {
                        dropped = true;
                        break;
                    }
                }
            }
            if (!dropped)
                threshold = offer(x, y, partial / nf);
        }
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

// The pyramid of the search image by halving, level 0 the image itself.
std::vector<cv::Mat> imagePyramid(const cv::Mat &image, int levels)
{
    std::vector<cv::Mat> out(levels);
    out[0] = image;
    for (int l = 1; l < levels; ++l)
        halfSampleMean(out[l - 1], out[l]);
    return out;
}

bool better(const Place &a, const Place &b);

// One search of a model in an image, with rotation when `rotation` is given.
class Search
{
public:
    Search(const EdgeShapeModel &model, const cv::Mat &image, const MatchSearchParams *rotation)
        : model(model), rotation(rotation), top(model.levelCount() - 1)
    {
        images = imagePyramid(image, model.levelCount());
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
        const GradientField field = wholeField(images[top]);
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
        cv::Mat magnitude;
        const GradientField field = wholeField(images[top], &magnitude);
        const PlaceList places = firstPass(field, magnitude, ks, whole);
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
        OrientationResponses responses(field.gradX, field.gradY, magnitude, kMinOrientationMagnitude, reach);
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
                for (int c = 0; c < sums.cols; ++c) {
                    if (row[c] < lowestSum)
                        continue;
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
        const GradientField field = fieldFor(images[l], win, angles);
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
        bestAngle = levelAngle;
    }

    const EdgeShapeModel &model;
    const MatchSearchParams *rotation;
    const int top;
    std::vector<cv::Mat> images;
    float topStep = 0.0f;
    int angleCount = 0;
    mutable std::vector<std::optional<PreparedPoints>> topAngles;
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

ShapeMatch gridSearchRotated(const EdgeShapeModel &model, const cv::Mat &image, const MatchSearchParams &params)
{
    if (model.isEmpty() || !usableImage(image) || !(params.angleStep > 0.0f))
        return ShapeMatch();
    return Search(model, image, &params).run();
}

void rotateShiftImage(cv::Mat source, cv::Mat &destination, cv::Point shift, cv::Point centre, double angleDeg)
{
    if (source.empty()) {
        destination = cv::Mat();
        return;
    }
    cv::Mat move = cv::getRotationMatrix2D(
        cv::Point2f(static_cast<float>(centre.x), static_cast<float>(centre.y)), angleDeg, 1.0);
    move.at<double>(0, 2) += move.at<double>(0, 0) * shift.x + move.at<double>(0, 1) * shift.y;
    move.at<double>(1, 2) += move.at<double>(1, 0) * shift.x + move.at<double>(1, 1) * shift.y;
    cv::Mat turned;
    cv::warpAffine(source, turned, move, source.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(0));
    destination = turned;
}

}  // namespace reference
