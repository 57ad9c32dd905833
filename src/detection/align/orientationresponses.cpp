#include "detection/align/orientationresponses.h"

#include <opencv2/core/hal/hal.hpp>
#include <opencv2/core/hal/intrin.hpp>

#include <algorithm>
#include <cmath>

namespace {

// A direction one step (45 degrees) off still agrees by cos 22.5..67.5.
constexpr int kNeighbourResponse = 3;
constexpr float kStepDeg = 360.0f / OrientationResponses::kDirections;
constexpr float kRadToDeg = static_cast<float>(180.0 / CV_PI);

int directionOfDegrees(float degrees)
{
    return static_cast<int>(std::floor(degrees / kStepDeg + 0.5f)) & (OrientationResponses::kDirections - 1);
}

// The response of direction d to each byte of direction bits of a
// continuous grid: the best agreement of d with any of the bits.
void responsesOf(const cv::Mat &grid, int d, cv::Mat &table)
{
    constexpr int kDirections = OrientationResponses::kDirections;
    table.create(grid.size(), CV_8U);
    const uchar own = static_cast<uchar>(1u << d);
    const uchar beside =
        static_cast<uchar>((1u << ((d + 1) % kDirections)) | (1u << ((d + kDirections - 1) % kDirections)));
    const uchar *bits = grid.ptr<uchar>(0);
    uchar *out = table.ptr<uchar>(0);
    const size_t total = grid.total();
    size_t i = 0;
#if CV_SIMD
    using namespace cv;
    const v_uint8 zero = vx_setzero_u8();
    const v_uint8 ownBit = vx_setall_u8(own);
    const v_uint8 besideBits = vx_setall_u8(beside);
    const v_uint8 full = vx_setall_u8(static_cast<uchar>(OrientationResponses::kFullResponse));
    const v_uint8 neighbour = vx_setall_u8(static_cast<uchar>(kNeighbourResponse));
    for (; i + v_uint8::nlanes <= total; i += v_uint8::nlanes) {
        const v_uint8 b = vx_load(bits + i);
        v_store(out + i, v_select((b & ownBit) != zero, full, v_select((b & besideBits) != zero, neighbour, zero)));
    }
#endif
    for (; i < total; ++i)
        out[i] = (bits[i] & own) ? OrientationResponses::kFullResponse : (bits[i] & beside) ? kNeighbourResponse : 0;
}

int floorHalf(int v)
{
    return v >> 1;  // arithmetic shift: rounds toward minus infinity
}

int ceilHalf(int v)
{
    return -floorHalf(-v);
}

}  // namespace

int OrientationResponses::directionOf(float gx, float gy)
{
    float degrees = std::atan2(gy, gx) * kRadToDeg;
    if (degrees < 0.0f)
        degrees += 360.0f;
    return directionOfDegrees(degrees);
}

OrientationResponses::OrientationResponses(const cv::Mat &gradX, const cv::Mat &gradY, const cv::Mat &magnitude,
                                           float minMagnitude, int reach)
{
    compute(gradX, gradY, magnitude, minMagnitude, reach);
}

// One bit per pixel for its direction into bits (one row and column more
// than the image, those 0). The angle is OpenCV's fast one of the unit
// vector, as cv::phase gives it for the whole image, but taken only of the
// pixels whose magnitude counts, a fraction of a whole image. Its vector
// code and its scalar code may differ in the last bit, and it takes the
// vector code for every element of a call of at least two vectors (a short
// tail is taken again from the end): so every call here is long enough, and
// an image too small for that takes the whole-image call as it always did.
void OrientationResponses::directionBits(const cv::Mat &gradX, const cv::Mat &gradY, const cv::Mat &magnitude,
                                         float minMagnitude)
{
    // Two vectors of the widest instruction set, and then some.
    constexpr int kMinCall = 256;
    const int width = gradX.cols;
    const int height = gradX.rows;
    bits.create(height + 1, width + 1, CV_8U);
    bits.setTo(0);
    if (width * height < kMinCall) {
        cv::Mat degrees;
        cv::phase(gradX, gradY, degrees, true);
        for (int r = 0; r < height; ++r) {
            const float *d = degrees.ptr<float>(r);
            const float *m = magnitude.ptr<float>(r);
            uchar *b = bits.ptr<uchar>(r);
            for (int c = 0; c < width; ++c) {
                if (m[c] >= minMagnitude)
                    b[c] = static_cast<uchar>(1u << directionOfDegrees(d[c]));
            }
        }
        return;
    }
    // The strong pixels are gathered without a branch, a chunk of at least
    // kChunk at a time (and a row more): every pixel is written, and the
    // count moves on past the strong ones only.
    constexpr int kChunk = 8192;
    const size_t capacity = static_cast<size_t>(kChunk + width);
    strongX.resize(capacity);
    strongY.resize(capacity);
    strongAt.resize(capacity);
    strongDegrees.resize(capacity);
    uchar *b = bits.ptr<uchar>(0);
    int count = 0;
    auto flush = [&] {
        if (count == 0)
            return;
        // Padding with a plain vector makes a short call long enough.
        const int length = std::max(count, kMinCall);
        std::fill(strongX.begin() + count, strongX.begin() + length, 1.0f);
        std::fill(strongY.begin() + count, strongY.begin() + length, 0.0f);
        cv::hal::fastAtan32f(strongY.data(), strongX.data(), strongDegrees.data(), length, true);
        for (int k = 0; k < count; ++k)
            b[strongAt[k]] = static_cast<uchar>(1u << directionOfDegrees(strongDegrees[k]));
        count = 0;
    };
    float *sx = strongX.data();
    float *sy = strongY.data();
    int *at = strongAt.data();
    for (int r = 0; r < height; ++r) {
        const float *gx = gradX.ptr<float>(r);
        const float *gy = gradY.ptr<float>(r);
        const float *m = magnitude.ptr<float>(r);
        const int rowStart = r * (width + 1);
        for (int c = 0; c < width; ++c) {
            sx[count] = gx[c];
            sy[count] = gy[c];
            at[count] = rowStart + c;
            count += m[c] >= minMagnitude ? 1 : 0;
        }
        if (count >= kChunk)
            flush();
    }
    flush();
}

void OrientationResponses::compute(const cv::Mat &gradX, const cv::Mat &gradY, const cv::Mat &magnitude,
                                   float minMagnitude, int reach)
{
    CV_Assert(gradX.type() == CV_32F && gradY.size() == gradX.size() && magnitude.size() == gradX.size());
    const int width = gradX.cols;
    const int height = gradX.rows;

    // One bit per pixel for its direction, then the OR over the 2 x 2 block
    // that starts at the pixel.
    directionBits(gradX, gradY, magnitude, minMagnitude);
    const cv::Rect at(0, 0, width, height);
    bits(at).copyTo(spread);
    cv::bitwise_or(spread, bits(at + cv::Point(1, 0)), spread);
    cv::bitwise_or(spread, bits(at + cv::Point(0, 1)), spread);
    cv::bitwise_or(spread, bits(at + cv::Point(1, 1)), spread);

    padding = ceilHalf(std::max(0, reach)) + 1;
    gridWidth = ceilHalf(width) + 2 * padding + 1;
    gridHeight = ceilHalf(height) + 2 * padding + 2;

    tables.resize(kDirections * 4);
    for (int py = 0; py < 2; ++py) {
        for (int px = 0; px < 2; ++px) {
            grid.create(gridHeight, gridWidth, CV_8U);
            grid.setTo(0);
            for (int r = py, j = 0; r < height; r += 2, ++j) {
                const uchar *s = spread.ptr<uchar>(r);
                uchar *g = grid.ptr<uchar>(j + padding) + padding;
                for (int c = px, i = 0; c < width; c += 2, ++i)
                    g[i] = s[c];
            }
            for (int d = 0; d < kDirections; ++d)
                responsesOf(grid, d, tables[(d * 2 + py) * 2 + px]);
        }
    }
}

cv::Point OrientationResponses::score(const std::vector<Point> &points, int x0, int y0, int x1, int y1,
                                      cv::Mat &scores)
{
    CV_Assert(static_cast<int>(points.size()) <= kMaxPoints);
    const int lastI = gridWidth - 2 * padding - 1;
    const int lastJ = gridHeight - 2 * padding - 2;
    const int i0 = std::max(0, ceilHalf(x0));
    const int j0 = std::max(0, ceilHalf(y0));
    const int i1 = std::min(lastI, floorHalf(x1));
    const int j1 = std::min(lastJ, floorHalf(y1));
    if (i1 < i0 || j1 < j0) {
        scores.release();
        return cv::Point(i0, j0);
    }
    const int rows = j1 - j0 + 1;
    const int length = rows * gridWidth;
    accumulator.create(rows, gridWidth, CV_8U);
    accumulator.setTo(0);
    uchar *acc = accumulator.ptr<uchar>(0);
    sources.clear();
    for (const Point &p : points) {
        CV_Assert(std::abs(floorHalf(p.dx)) < padding && std::abs(floorHalf(p.dy)) < padding);
        const cv::Mat &t = table(p.direction, p.dx & 1, p.dy & 1);
        sources.push_back(t.ptr<uchar>(0) + (j0 + padding + floorHalf(p.dy)) * gridWidth + floorHalf(p.dx));
    }
    // Saturating byte additions over whole rows at once; a row's ends read
    // the padding, never another row's responses. A stretch of the sums at
    // a time takes every point's responses while it stays in the cache.
    constexpr int kStretch = 16384;
    for (int start = 0; start < length; start += kStretch) {
        const int len = std::min(kStretch, length - start);
        for (const uchar *src : sources)
            cv::hal::add8u(acc + start, len, src + start, len, acc + start, len, len, 1, nullptr);
    }
    scores = accumulator(cv::Rect(padding + i0, 0, i1 - i0 + 1, rows));
    return cv::Point(i0, j0);
}
