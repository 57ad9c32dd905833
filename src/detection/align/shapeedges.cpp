// Pyramid, gradient and edge primitives of the edge-shape matcher.
#include "detection/align/shapematcher.h"

#include <opencv2/core/hal/intrin.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Quantised gradient directions of the edge map, in degrees.
enum Direction : signed char {
    DirNone = -1,
    Dir0 = 0,
    Dir45 = 1,
    Dir90 = 2,
    Dir135 = 3,
};

Direction quantise(float degrees)
{
    if (degrees < 22.5f || degrees >= 337.5f || (degrees >= 157.5f && degrees < 202.5f))
        return Dir0;
    if ((degrees >= 22.5f && degrees < 67.5f) || (degrees >= 202.5f && degrees < 247.5f))
        return Dir45;
    if ((degrees >= 67.5f && degrees < 112.5f) || (degrees >= 247.5f && degrees < 292.5f))
        return Dir90;
    return Dir135;
}

enum EdgeClass : unsigned char {
    EdgeNone = 0,
    EdgeWeak = 1,
    EdgeStrong = 2,
};

constexpr float kRadToDeg = static_cast<float>(180.0 / CV_PI);
constexpr unsigned char kEdgeOn = 255;

}  // namespace

void halfSampleMean(const cv::Mat &source, cv::Mat &destination)
{
    cv::Mat out;
    halfSampleMeanInto(source, out);
    destination = out;
}

void halfSampleMeanInto(const cv::Mat &source, cv::Mat &destination)
{
    CV_Assert(source.type() == CV_8UC1 && destination.data != source.data);
    const int rows = source.rows / 2;
    const int cols = source.cols / 2;
    destination.create(rows, cols, CV_8UC1);
    for (int r = 0; r < rows; ++r) {
        const uchar *top = source.ptr<uchar>(2 * r);
        const uchar *bottom = source.ptr<uchar>(2 * r + 1);
        uchar *dst = destination.ptr<uchar>(r);
        int c = 0;
#if CV_SIMD
        using namespace cv;
        constexpr int kLanes = v_uint8::nlanes;
        const v_uint16 lowByte = vx_setall_u16(0xff);
        // A 16-bit lane holds a pixel pair: the pair's sum is its low byte
        // plus its high byte.
        auto pairSums = [&](const uchar *p) {
            const v_uint16 pairs = v_reinterpret_as_u16(vx_load(p));
            return (pairs & lowByte) + (pairs >> 8);
        };
        for (; c + kLanes <= cols; c += kLanes) {
            const int at = 2 * c;
            const v_uint16 first = pairSums(top + at) + pairSums(bottom + at);
            const v_uint16 second = pairSums(top + at + kLanes) + pairSums(bottom + at + kLanes);
            v_store(dst + c, v_pack(first >> 2, second >> 2));
        }
#endif
        for (; c < cols; ++c) {
            // sum * 0.25 truncated, exactly: the sum is a small non-negative int.
            const int sum = top[2 * c] + top[2 * c + 1] + bottom[2 * c] + bottom[2 * c + 1];
            dst[c] = static_cast<uchar>(sum >> 2);
        }
    }
}

namespace {

// Unit vector and magnitude of one gradient; 0, 0, 0 where it is 0.
inline void storeGradient(float x, float y, float *gx, float *gy, float *magnitude)
{
    const float m = std::sqrt(x * x + y * y);
    if (m == 0.0f) {
        *gx = 0.0f;
        *gy = 0.0f;
        if (magnitude)
            *magnitude = 0.0f;
        return;
    }
    *gx = x / m;
    *gy = y / m;
    if (magnitude)
        *magnitude = m;
}

#if CV_SIMD
// storeGradient for a vector of pixels. The sums are small integers, so
// x * x + y * y is exact however it is formed, and the square root and the
// divisions round correctly in every lane as they do in scalar code: the
// results are those of storeGradient, bit for bit.
inline void storeGradients(const cv::v_float32 &x, const cv::v_float32 &y, float *gx, float *gy, float *magnitude)
{
    using namespace cv;
    const v_float32 zero = vx_setzero_f32();
    const v_float32 m = v_sqrt(x * x + y * y);
    const v_float32 flat = m == zero;
    v_store(gx, v_select(flat, zero, x / m));
    v_store(gy, v_select(flat, zero, y / m));
    if (magnitude)
        v_store(magnitude, m);
}

// The interior columns [c, end) of an interior row (end <= cols - 1), a
// vector of pixels at a time, into the outputs' element c - first; answers
// the first column left over.
int interiorGradients(const uchar *up, const uchar *mid, const uchar *down, int c, int end, int first, float *ox,
                      float *oy, float *om)
{
    using namespace cv;
    constexpr int kLanes = v_uint16::nlanes;
    for (; c + kLanes <= end; c += kLanes) {
        // At most 4 * 255 either way: the sums fit 16 bits.
        const v_uint16 upL = vx_load_expand(up + c - 1), upC = vx_load_expand(up + c),
                       upR = vx_load_expand(up + c + 1);
        const v_uint16 midL = vx_load_expand(mid + c - 1), midR = vx_load_expand(mid + c + 1);
        const v_uint16 downL = vx_load_expand(down + c - 1), downC = vx_load_expand(down + c),
                       downR = vx_load_expand(down + c + 1);
        const v_int16 x = v_reinterpret_as_s16(upR + midR + midR + downR) -
                          v_reinterpret_as_s16(upL + midL + midL + downL);
        const v_int16 y = v_reinterpret_as_s16(downL + downC + downC + downR) -
                          v_reinterpret_as_s16(upL + upC + upC + upR);
        v_int32 x0, x1, y0, y1;
        v_expand(x, x0, x1);
        v_expand(y, y0, y1);
        constexpr int kHalf = v_float32::nlanes;
        const int i = c - first;
        storeGradients(v_cvt_f32(x0), v_cvt_f32(y0), ox + i, oy + i, om ? om + i : nullptr);
        storeGradients(v_cvt_f32(x1), v_cvt_f32(y1), ox + i + kHalf, oy + i + kHalf, om ? om + i + kHalf : nullptr);
    }
    return c;
}
#endif

// The gradient vectors of the whole image inside `region` (which lies in
// the image) into images of the region's size. Every pixel gets what the
// whole-image computation gives it: the rules depend on where the pixel lies
// in the image, not in the region. The outputs keep their buffers when they
// have the region's size already.
void gradientsInRegion(const cv::Mat &image, const cv::Rect &region, cv::Mat &gradX, cv::Mat &gradY,
                       cv::Mat *magnitude)
{
    CV_Assert(image.type() == CV_8UC1);
    const int rows = image.rows;
    const int cols = image.cols;
    gradX.create(region.size(), CV_32F);
    gradY.create(region.size(), CV_32F);
    if (magnitude)
        magnitude->create(region.size(), CV_32F);
    if (rows < 2 || cols < 2) {
        gradX.setTo(0);
        gradY.setTo(0);
        if (magnitude)
            magnitude->setTo(0);
        return;
    }
    for (int r = region.y; r < region.y + region.height; ++r) {
        float *ox = gradX.ptr<float>(r - region.y);
        float *oy = gradY.ptr<float>(r - region.y);
        float *om = magnitude ? magnitude->ptr<float>(r - region.y) : nullptr;
        auto put = [&](int c, float x, float y) {
            const int i = c - region.x;
            storeGradient(x, y, ox + i, oy + i, om ? om + i : nullptr);
        };
        const int c0 = region.x;
        const int c1 = region.x + region.width;  // exclusive
        const bool borderRow = r == 0 || r == rows - 1;
        if (borderRow) {
            // Only the derivative along the row, from the row and its
            // inner neighbour; the corners 0.
            const uchar *line = image.ptr<uchar>(r);
            const uchar *inner = image.ptr<uchar>(r == 0 ? 1 : rows - 2);
            for (int c = c0; c < c1; ++c) {
                if (c == 0 || c == cols - 1) {
                    put(c, 0.0f, 0.0f);
                    continue;
                }
                const int x = 2 * (line[c + 1] + inner[c + 1]) - 2 * (line[c - 1] + inner[c - 1]);
                put(c, static_cast<float>(x), 0.0f);
            }
            continue;
        }
        const uchar *up = image.ptr<uchar>(r - 1);
        const uchar *mid = image.ptr<uchar>(r);
        const uchar *down = image.ptr<uchar>(r + 1);
        auto borderColumn = [&](int c) {
            // Only the derivative along the column.
            const int ci = c == 0 ? 1 : cols - 2;
            const int y = 2 * (down[c] + down[ci]) - 2 * (up[c] + up[ci]);
            put(c, 0.0f, static_cast<float>(y));
        };
        int c = c0;
        if (c == 0)
            borderColumn(c++);
        const int interiorEnd = std::min(c1, cols - 1);
#if CV_SIMD
        c = interiorGradients(up, mid, down, c, interiorEnd, region.x, ox, oy, om);
#endif
        for (; c < interiorEnd; ++c) {
            const int x = (up[c + 1] + 2 * mid[c + 1] + down[c + 1]) - (up[c - 1] + 2 * mid[c - 1] + down[c - 1]);
            const int y = (down[c - 1] + 2 * down[c] + down[c + 1]) - (up[c - 1] + 2 * up[c] + up[c + 1]);
            put(c, static_cast<float>(x), static_cast<float>(y));
        }
        if (c < c1)
            borderColumn(c);
    }
}

}  // namespace

void EdgeShapeModel::computeGradientVectors(const cv::Mat &image, cv::Mat &gradX, cv::Mat &gradY,
                                            cv::Mat &magnitude)
{
    gradientsInRegion(image, cv::Rect(0, 0, image.cols, image.rows), gradX, gradY, &magnitude);
}

void EdgeShapeModel::computeGradientVectors(const cv::Mat &image, const cv::Rect &region, cv::Mat &gradX,
                                            cv::Mat &gradY)
{
    const cv::Rect inside = region & cv::Rect(0, 0, image.cols, image.rows);
    gradientsInRegion(image, inside, gradX, gradY, nullptr);
}

void EdgeShapeModel::computeEdgeMap(const cv::Mat &image, cv::Mat &edges, float highThreshold,
                                    float lowThreshold)
{
    CV_Assert(image.type() == CV_8UC1);
    const int rows = image.rows;
    const int cols = image.cols;
    cv::Mat out = cv::Mat::zeros(rows, cols, CV_8UC1);
    if (rows < 3 || cols < 3) {
        edges = out;
        return;
    }
    cv::Mat sx, sy;
    cv::Sobel(image, sx, CV_32F, 1, 0, 3);
    cv::Sobel(image, sy, CV_32F, 0, 1, 3);

    cv::Mat mag = cv::Mat::zeros(rows, cols, CV_32F);
    cv::Mat dir(rows, cols, CV_8SC1, cv::Scalar(DirNone));
    for (int r = 1; r < rows - 1; ++r) {
        for (int c = 1; c < cols - 1; ++c) {
            const float x = sx.at<float>(r, c);
            const float y = sy.at<float>(r, c);
            const float m = std::sqrt(x * x + y * y);
            mag.at<float>(r, c) = m;
            if (m == 0.0f)
                continue;
            float degrees = std::atan2(y, x) * kRadToDeg;
            if (degrees < 0.0f)
                degrees += 360.0f;
            dir.at<signed char>(r, c) = quantise(degrees);
        }
    }

    // Non-maximum suppression along the quantised direction.
    cv::Mat cls = cv::Mat::zeros(rows, cols, CV_8UC1);
    for (int r = 1; r < rows - 1; ++r) {
        for (int c = 1; c < cols - 1; ++c) {
            const signed char d = dir.at<signed char>(r, c);
            if (d == DirNone)
                continue;
            const float m = mag.at<float>(r, c);
            float a = 0.0f;
            float b = 0.0f;
            switch (d) {
            case Dir0:
                a = mag.at<float>(r, c - 1);
                b = mag.at<float>(r, c + 1);
                break;
            case Dir45:
                a = mag.at<float>(r - 1, c - 1);
                b = mag.at<float>(r + 1, c + 1);
                break;
            case Dir90:
                a = mag.at<float>(r - 1, c);
                b = mag.at<float>(r + 1, c);
                break;
            default:
                a = mag.at<float>(r + 1, c - 1);
                b = mag.at<float>(r - 1, c + 1);
                break;
            }
            if (m > a && m > b && m >= lowThreshold)
                cls.at<uchar>(r, c) = m >= highThreshold ? EdgeStrong : EdgeWeak;
        }
    }

    // Hysteresis: a component of weak pixels survives whole when any of its
    // pixels touches a strong one.
    cv::Mat taken = cv::Mat::zeros(rows, cols, CV_8UC1);
    std::vector<cv::Point> stack;
    std::vector<cv::Point> component;
    for (int r = 1; r < rows - 1; ++r) {
        for (int c = 1; c < cols - 1; ++c) {
            if (cls.at<uchar>(r, c) != EdgeWeak || taken.at<uchar>(r, c))
                continue;
            component.clear();
            stack.clear();
            stack.emplace_back(c, r);
            taken.at<uchar>(r, c) = 1;
            bool touchesStrong = false;
            while (!stack.empty()) {
                const cv::Point p = stack.back();
                stack.pop_back();
                component.push_back(p);
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = p.x + dx;
                        const int ny = p.y + dy;
                        if (nx < 0 || ny < 0 || nx >= cols || ny >= rows)
                            continue;
                        const uchar k = cls.at<uchar>(ny, nx);
                        if (k == EdgeStrong)
                            touchesStrong = true;
                        else if (k == EdgeWeak && !taken.at<uchar>(ny, nx)) {
                            taken.at<uchar>(ny, nx) = 1;
                            stack.emplace_back(nx, ny);
                        }
                    }
                }
            }
            if (touchesStrong) {
                for (const cv::Point &p : component)
                    cls.at<uchar>(p.y, p.x) = EdgeStrong;
            }
        }
    }
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            if (cls.at<uchar>(r, c) == EdgeStrong)
                out.at<uchar>(r, c) = kEdgeOn;
    edges = out;
}
