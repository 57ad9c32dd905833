#include "detection/image/imagegeometry.h"

#include <opencv2/core/hal/intrin.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// A destination that already has the source's geometry is written in its
// own buffer, so whoever holds that buffer sees the result and no frame is
// allocated; never one that shares pixels with the source.
bool writableInto(const cv::Mat &destination, const cv::Mat &source)
{
    if (destination.size() != source.size() || destination.type() != source.type())
        return false;
    const bool overlap = destination.datastart < source.dataend && source.datastart < destination.dataend;
    return !overlap;
}

// The move of rotateShiftImage as one affine matrix, destination from source.
cv::Mat shiftTurnMatrix(cv::Point shift, cv::Point centre, double angleDeg)
{
    cv::Mat move = cv::getRotationMatrix2D(
        cv::Point2f(static_cast<float>(centre.x), static_cast<float>(centre.y)), angleDeg, 1.0);
    move.at<double>(0, 2) += move.at<double>(0, 0) * shift.x + move.at<double>(0, 1) * shift.y;
    move.at<double>(1, 2) += move.at<double>(1, 0) * shift.x + move.at<double>(1, 1) * shift.y;
    return move;
}

// cv::warpAffine turns a matrix into source coordinates of every
// destination pixel in fixed point: per row and per column an integer in
// 1/1024 pixel, summed and cut to 1/32 pixel, then the frame is resampled by
// cv::remap with those maps. A region warped with its own origin would round
// differently, so its maps are built here from the frame's own row and
// column numbers, the same way, and handed to the same remap.
constexpr int kAbBits = 10;
constexpr int kAbScale = 1 << kAbBits;
constexpr int kTableSize = cv::INTER_TAB_SIZE;
constexpr int kRoundDelta = kAbScale / kTableSize / 2;
constexpr int kToTable = kAbBits - cv::INTER_BITS;
constexpr int kFractionMask = kTableSize - 1;

// The destination-to-source matrix, inverted with warpAffine's own steps.
std::array<double, 6> inverseAsWarpAffine(const cv::Mat &move)
{
    std::array<double, 6> m{};
    for (int i = 0; i < 6; ++i)
        m[static_cast<size_t>(i)] = move.at<double>(i / 3, i % 3);
    double d = m[0] * m[4] - m[1] * m[3];
    d = d != 0 ? 1. / d : 0;
    const double a11 = m[4] * d;
    const double a22 = m[0] * d;
    m[0] = a11;
    m[1] *= -d;
    m[3] *= -d;
    m[4] = a22;
    const double b1 = -m[0] * m[2] - m[1] * m[5];
    const double b2 = -m[3] * m[2] - m[4] * m[5];
    m[2] = b1;
    m[5] = b2;
    return m;
}

// One row of the maps: the sample's whole pixel and its 1/32 fraction as
// the table index remap takes, saturated to 16 bits as warpAffine does.
void fixedPointRow(int rowX, int rowY, const int *columnX, const int *columnY, int width, short *xy,
                   ushort *table)
{
    int i = 0;
#if CV_SIMD
    const int lanes = cv::v_int16::nlanes;
    const int half = cv::v_int32::nlanes;
    const cv::v_int32 vRowX = cv::vx_setall_s32(rowX);
    const cv::v_int32 vRowY = cv::vx_setall_s32(rowY);
    const cv::v_int32 vMask = cv::vx_setall_s32(kFractionMask);
    for (; i <= width - lanes; i += lanes) {
        const cv::v_int32 x0 = (vRowX + cv::vx_load(columnX + i)) >> kToTable;
        const cv::v_int32 x1 = (vRowX + cv::vx_load(columnX + i + half)) >> kToTable;
        const cv::v_int32 y0 = (vRowY + cv::vx_load(columnY + i)) >> kToTable;
        const cv::v_int32 y1 = (vRowY + cv::vx_load(columnY + i + half)) >> kToTable;
        cv::v_store_interleave(xy + 2 * i, cv::v_pack(x0 >> cv::INTER_BITS, x1 >> cv::INTER_BITS),
                               cv::v_pack(y0 >> cv::INTER_BITS, y1 >> cv::INTER_BITS));
        const cv::v_int32 t0 = ((y0 & vMask) << cv::INTER_BITS) + (x0 & vMask);
        const cv::v_int32 t1 = ((y1 & vMask) << cv::INTER_BITS) + (x1 & vMask);
        cv::v_store(table + i, cv::v_reinterpret_as_u16(cv::v_pack(t0, t1)));
    }
#endif
    for (; i < width; ++i) {
        const int sx = (rowX + columnX[i]) >> kToTable;
        const int sy = (rowY + columnY[i]) >> kToTable;
        xy[2 * i] = cv::saturate_cast<short>(sx >> cv::INTER_BITS);
        xy[2 * i + 1] = cv::saturate_cast<short>(sy >> cv::INTER_BITS);
        table[i] = static_cast<ushort>((sy & kFractionMask) * kTableSize + (sx & kFractionMask));
    }
}

// remap's 8-bit linear resampling weighs the four neighbours of a sample
// by the products of its 1/32 fractions, (32 - fx)(32 - fy), fx(32 - fy),
// (32 - fx)fy and fx fy, scaled to 1/32768, and rounds the sum to the
// nearest whole grey; neighbours outside the frame count as 0. Every one
// of those weights is a whole number, so the sum in 1/1024 with the same
// rounding gives exactly remap's pixels, taken straight from the fixed-point
// source positions without writing maps in between.
constexpr int kFractionWhole = kTableSize;
constexpr int kWeightBits = 2 * cv::INTER_BITS;
constexpr int kWeightHalf = 1 << (kWeightBits - 1);

inline int greyOrZero(const cv::Mat &source, int x, int y)
{
    const bool inside = static_cast<unsigned>(x) < static_cast<unsigned>(source.cols) &&
                        static_cast<unsigned>(y) < static_cast<unsigned>(source.rows);
    return inside ? source.ptr<uchar>(y)[x] : 0;
}

// One sample at the source position (sx, sy) in 1/1024 pixel.
inline uchar linearSample(const cv::Mat &source, int sx, int sy)
{
    const int x = sx >> kAbBits;
    const int y = sy >> kAbBits;
    const int fx = (sx >> kToTable) & kFractionMask;
    const int fy = (sy >> kToTable) & kFractionMask;
    const int top = greyOrZero(source, x, y) * (kFractionWhole - fx) + greyOrZero(source, x + 1, y) * fx;
    const int bottom = greyOrZero(source, x, y + 1) * (kFractionWhole - fx) + greyOrZero(source, x + 1, y + 1) * fx;
    return static_cast<uchar>((top * (kFractionWhole - fy) + bottom * fy + kWeightHalf) >> kWeightBits);
}

// Row offsets and the pair sums below are taken in 16-bit lanes.
bool resamplesDirectly(const cv::Mat &source)
{
    return source.type() == CV_8UC1 && source.step[0] <= static_cast<size_t>(SHRT_MAX) &&
           source.rows <= SHRT_MAX;
}

// One destination row of an 8-bit single-channel move.
void resampleRow(const cv::Mat &source, int rowX, int rowY, const int *columnX, const int *columnY, int width,
                 uchar *out)
{
    int i = 0;
#if CV_SIMD128
    // Eight pixels whose neighbours all lie in the frame at a time; the
    // rest one by one.
    constexpr int kLanes = cv::v_int16x8::nlanes;
    constexpr int kHalf = cv::v_int32x4::nlanes;
    const uchar *pixels = source.data;
    const size_t step = source.step[0];
    const cv::v_int32x4 vRowX = cv::v_setall_s32(rowX);
    const cv::v_int32x4 vRowY = cv::v_setall_s32(rowY);
    const cv::v_int32x4 vMask = cv::v_setall_s32(kFractionMask);
    const cv::v_int32x4 vWhole = cv::v_setall_s32(kFractionWhole);
    const cv::v_int32x4 vHalf = cv::v_setall_s32(kWeightHalf);
    const cv::v_int16x8 vZero = cv::v_setzero_s16();
    const cv::v_int16x8 vLastX = cv::v_setall_s16(static_cast<short>(source.cols - 2));
    const cv::v_int16x8 vLastY = cv::v_setall_s16(static_cast<short>(source.rows - 2));
    // (x, y) . (1, step) is the offset of the top left neighbour.
    const cv::v_int16x8 vOffset = cv::v_reinterpret_as_s16(cv::v_setall_s32(1 + (static_cast<int>(step) << 16)));
    const bool anyInside = source.cols >= 2 && source.rows >= 2;
    for (; anyInside && i <= width - kLanes; i += kLanes) {
        const cv::v_int32x4 sx0 = vRowX + cv::v_load(columnX + i);
        const cv::v_int32x4 sx1 = vRowX + cv::v_load(columnX + i + kHalf);
        const cv::v_int32x4 sy0 = vRowY + cv::v_load(columnY + i);
        const cv::v_int32x4 sy1 = vRowY + cv::v_load(columnY + i + kHalf);
        // Saturated to 16 bits, a position off the frame stays off it.
        const cv::v_int16x8 x = cv::v_pack(sx0 >> kAbBits, sx1 >> kAbBits);
        const cv::v_int16x8 y = cv::v_pack(sy0 >> kAbBits, sy1 >> kAbBits);
        if (cv::v_check_any((x < vZero) | (x > vLastX) | (y < vZero) | (y > vLastY))) {
            for (int k = i; k < i + kLanes; ++k)
                out[k] = linearSample(source, rowX + columnX[k], rowY + columnY[k]);
            continue;
        }
        cv::v_int16x8 xy0, xy1;
        cv::v_zip(x, y, xy0, xy1);
        int offset[kLanes];
        cv::v_store(offset, cv::v_dotprod(xy0, vOffset));
        cv::v_store(offset + kHalf, cv::v_dotprod(xy1, vOffset));
        const auto pair = [](const uchar *p) {
            ushort v;
            std::memcpy(&v, p, sizeof v);
            return v;
        };
        const uchar *p[kLanes];
        for (int k = 0; k < kLanes; ++k)
            p[k] = pixels + offset[k];
        const cv::v_uint16x8 top(pair(p[0]), pair(p[1]), pair(p[2]), pair(p[3]), pair(p[4]), pair(p[5]),
                                 pair(p[6]), pair(p[7]));
        const cv::v_uint16x8 bottom(pair(p[0] + step), pair(p[1] + step), pair(p[2] + step), pair(p[3] + step),
                                    pair(p[4] + step), pair(p[5] + step), pair(p[6] + step), pair(p[7] + step));
        // Each pixel's left and right neighbours as a pair of 16-bit lanes.
        cv::v_uint16x8 top0, top1, bottom0, bottom1;
        cv::v_expand(cv::v_reinterpret_as_u8(top), top0, top1);
        cv::v_expand(cv::v_reinterpret_as_u8(bottom), bottom0, bottom1);
        // Weight pairs (32 - f, f) in the same lanes.
        const cv::v_int32x4 fx0 = (sx0 >> kToTable) & vMask;
        const cv::v_int32x4 fx1 = (sx1 >> kToTable) & vMask;
        const cv::v_int32x4 fy0 = (sy0 >> kToTable) & vMask;
        const cv::v_int32x4 fy1 = (sy1 >> kToTable) & vMask;
        const cv::v_int16x8 wx0 = cv::v_reinterpret_as_s16((vWhole - fx0) | (fx0 << 16));
        const cv::v_int16x8 wx1 = cv::v_reinterpret_as_s16((vWhole - fx1) | (fx1 << 16));
        const cv::v_int16x8 wy0 = cv::v_reinterpret_as_s16((vWhole - fy0) | (fy0 << 16));
        const cv::v_int16x8 wy1 = cv::v_reinterpret_as_s16((vWhole - fy1) | (fy1 << 16));
        // A row's sums are at most 32 * 255 and pair up in 16 bits again.
        const cv::v_int32x4 t0 = cv::v_dotprod(cv::v_reinterpret_as_s16(top0), wx0);
        const cv::v_int32x4 t1 = cv::v_dotprod(cv::v_reinterpret_as_s16(top1), wx1);
        const cv::v_int32x4 b0 = cv::v_dotprod(cv::v_reinterpret_as_s16(bottom0), wx0);
        const cv::v_int32x4 b1 = cv::v_dotprod(cv::v_reinterpret_as_s16(bottom1), wx1);
        const cv::v_int32x4 sum0 = cv::v_dotprod(cv::v_reinterpret_as_s16(t0 | (b0 << 16)), wy0);
        const cv::v_int32x4 sum1 = cv::v_dotprod(cv::v_reinterpret_as_s16(t1 | (b1 << 16)), wy1);
        cv::v_pack_u_store(out + i, cv::v_pack((sum0 + vHalf) >> kWeightBits, (sum1 + vHalf) >> kWeightBits));
    }
#endif
    for (; i < width; ++i)
        out[i] = linearSample(source, rowX + columnX[i], rowY + columnY[i]);
}

// Maps of at most this many pixels are built at a time (384 KiB kept per
// thread): a larger region is moved in strips of rows.
constexpr int kMapPixels = 64 * 1024;

// Whole frames are moved in stripes of about this many pixels on OpenCV's
// threads, as warpAffine itself divides them; a region goes in one piece.
constexpr double kStripePixels = 1 << 16;

void warpRegionAsWholeFrame(const cv::Mat &source, cv::Mat &destination, const cv::Mat &move, cv::Rect region,
                            bool onThreads = false)
{
    const std::array<double, 6> m = inverseAsWarpAffine(move);
    // Kept for the next region: freed and taken anew for each of many
    // regions, the maps would cost fresh pages every time.
    thread_local std::vector<int> columnX;
    thread_local std::vector<int> columnY;
    thread_local std::vector<short> wholeBuffer;
    thread_local std::vector<ushort> fractionBuffer;
    columnX.resize(static_cast<size_t>(region.width));
    columnY.resize(static_cast<size_t>(region.width));
    for (int i = 0; i < region.width; ++i) {
        const int x = region.x + i;
        columnX[static_cast<size_t>(i)] = cv::saturate_cast<int>(m[0] * x * kAbScale);
        columnY[static_cast<size_t>(i)] = cv::saturate_cast<int>(m[3] * x * kAbScale);
    }
    const auto rowStart = [&m](int y) {
        return std::make_pair(cv::saturate_cast<int>((m[1] * y + m[2]) * kAbScale) + kRoundDelta,
                              cv::saturate_cast<int>((m[4] * y + m[5]) * kAbScale) + kRoundDelta);
    };
    if (resamplesDirectly(source)) {
        const int *xs = columnX.data();
        const int *ys = columnY.data();
        const auto rows = [&](const cv::Range &range) {
            for (int y = range.start; y < range.end; ++y) {
                const auto [rowX, rowY] = rowStart(y);
                resampleRow(source, rowX, rowY, xs, ys, region.width, destination.ptr<uchar>(y) + region.x);
            }
        };
        const cv::Range all(region.y, region.br().y);
        if (onThreads)
            cv::parallel_for_(all, rows, static_cast<double>(region.area()) / kStripePixels);
        else
            rows(all);
        return;
    }
    const int stripRows = std::clamp(kMapPixels / region.width, 1, region.height);
    const size_t stripPixels = static_cast<size_t>(stripRows) * static_cast<size_t>(region.width);
    wholeBuffer.resize(std::max(wholeBuffer.size(), 2 * stripPixels));
    fractionBuffer.resize(std::max(fractionBuffer.size(), stripPixels));
    for (int top = region.y; top < region.br().y; top += stripRows) {
        const cv::Rect strip(region.x, top, region.width, std::min(stripRows, region.br().y - top));
        cv::Mat whole(strip.size(), CV_16SC2, wholeBuffer.data());
        cv::Mat fraction(strip.size(), CV_16UC1, fractionBuffer.data());
        for (int j = 0; j < strip.height; ++j) {
            const auto [rowX, rowY] = rowStart(strip.y + j);
            fixedPointRow(rowX, rowY, columnX.data(), columnY.data(), strip.width, whole.ptr<short>(j),
                          fraction.ptr<ushort>(j));
        }
        cv::Mat target = destination(strip);
        cv::remap(source, target, whole, fraction, cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(0));
    }
}

// Column spans [first, second) of one band of rows.
using Span = std::pair<int, int>;

std::vector<Span> mergedSpans(std::vector<Span> spans)
{
    std::sort(spans.begin(), spans.end());
    std::vector<Span> merged;
    for (const Span &s : spans) {
        if (!merged.empty() && s.first <= merged.back().second)
            merged.back().second = std::max(merged.back().second, s.second);
        else
            merged.push_back(s);
    }
    return merged;
}

// Both merged: what of `spans` no hole covers.
std::vector<Span> spansWithout(const std::vector<Span> &spans, const std::vector<Span> &holes)
{
    std::vector<Span> left;
    for (const Span &s : spans) {
        int from = s.first;
        for (const Span &h : holes) {
            if (h.second <= from || h.first >= s.second)
                continue;
            if (h.first > from)
                left.emplace_back(from, h.first);
            from = std::max(from, h.second);
        }
        if (from < s.second)
            left.emplace_back(from, s.second);
    }
    return left;
}

// The column spans of the rectangles that cover the band [top, bottom);
// every rectangle's top and bottom is a band edge, so a rectangle covers a
// band whole or not at all.
std::vector<Span> spansOfBand(const std::vector<cv::Rect> &rects, int top, int bottom)
{
    std::vector<Span> spans;
    for (const cv::Rect &r : rects)
        if (r.y <= top && r.br().y >= bottom)
            spans.emplace_back(r.x, r.br().x);
    return mergedSpans(std::move(spans));
}

int limitTolerance(int tolerance)
{
    return std::clamp(tolerance, kMinPickTolerance, kMaxPickTolerance);
}

int cutInto(int v, int upper)
{
    if (v <= kImageMargin - 1)
        return kImageMargin;
    return v > upper ? upper : v;
}

}  // namespace

void clampCoordinate(int &v, bool isX, int width, int height)
{
    if (v <= kImageMargin - 1) {
        v = kImageMargin;
        return;
    }
    const int upper = (isX ? width : height) - kImageMargin;
    if (v > upper)
        v = upper;
}

void clampCoordinate(int *v, bool isX, int width, int height)
{
    if (v)
        clampCoordinate(*v, isX, width, height);
}

void clampRectToImage(QRect &rect, int width, int height, bool shift)
{
    int left = rect.left(), right = rect.right();
    int top = rect.top(), bottom = rect.bottom();
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
    const int a = width - kImageMargin;
    const int b = height - kImageMargin;

    if (shift) {
        if (left < kImageMargin) {
            right += kImageMargin - left;
            left = kImageMargin;
        }
        if (top < kImageMargin) {
            bottom += kImageMargin - top;
            top = kImageMargin;
        }
        if (right > a) {
            left += a - right;
            right = a;
        }
        if (bottom > b) {
            top += b - bottom;
            bottom = b;
        }
        // A rectangle larger than the image would now stick out on the left
        // or top; cut it there rather than hand a frame-leaving ROI on.
        left = std::max(left, kImageMargin);
        top = std::max(top, kImageMargin);
    } else {
        left = cutInto(left, a);
        right = cutInto(right, a);
        top = cutInto(top, b);
        bottom = cutInto(bottom, b);
    }
    rect.setTopLeft(QPoint(left, top));
    rect.setBottomRight(QPoint(right, bottom));
}

void clampRectToImage(QRect *rect, int width, int height, bool shift)
{
    if (rect)
        clampRectToImage(*rect, width, height, shift);
}

bool isNear(int a, int b, int tolerance)
{
    return std::abs(a - b) < limitTolerance(tolerance);
}

bool nearEdge(int a, int b, int c, int lo, int hi, int tolerance)
{
    return isNear(a, b, tolerance) && lo <= c && c <= hi;
}

bool nearPoint(QPoint p, QPoint q, int tolerance)
{
    const int t = limitTolerance(tolerance);
    return std::abs(p.x() - q.x()) < t && std::abs(p.y() - q.y()) < t;
}

cv::Rect rectInsideImage(const cv::Rect &rect, int width, int height)
{
    if (rect.width <= 0 || rect.height <= 0 || width <= 0 || height <= 0)
        return cv::Rect();
    const cv::Rect inside = rect & cv::Rect(0, 0, width, height);
    return inside.width > 0 && inside.height > 0 ? inside : cv::Rect();
}

cv::Rect rectInsideImage(const QRect &rect, int width, int height)
{
    return rectInsideImage(cv::Rect(rect.x(), rect.y(), rect.width(), rect.height()), width, height);
}

void shiftImage(cv::Mat source, cv::Mat &destination, int dx, int dy)
{
    if (!writableInto(destination, source))
        destination = cv::Mat(source.size(), source.type());
    destination.setTo(0);
    const cv::Rect from = rectInsideImage(cv::Rect(-dx, -dy, source.cols, source.rows), source.cols,
                                          source.rows);
    if (!from.empty())
        source(from).copyTo(destination(from + cv::Point(dx, dy)));
}

void rotateShiftImage(cv::Mat source, cv::Mat &destination, cv::Point shift, cv::Point centre,
                      double angleDeg)
{
    if (source.empty()) {
        destination = cv::Mat();
        return;
    }
    // Shift, then turn about `centre`, as one warp of the frame itself: the
    // same pixels as shifting and turning a canvas padded by the diagonal
    // and cutting the frame back out, without the work on the padding.
    // Unturned, every source point of the warp is a whole pixel: a shifted
    // copy gives the same pixels for a fraction of the work.
    if (angleDeg == 0.0) {
        shiftImage(source, destination, shift.x, shift.y);
        return;
    }
    const cv::Mat move = shiftTurnMatrix(shift, centre, angleDeg);
    if (!writableInto(destination, source))
        destination = cv::Mat(source.size(), source.type());
    if (resamplesDirectly(source))
        warpRegionAsWholeFrame(source, destination, move, cv::Rect(cv::Point(), source.size()), true);
    else
        cv::warpAffine(source, destination, move, source.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                       cv::Scalar(0));
}

void shiftImageRegion(const cv::Mat &source, cv::Mat &destination, cv::Point shift, cv::Rect region)
{
    const cv::Rect area = rectInsideImage(region, source.cols, source.rows);
    if (area.empty() || !writableInto(destination, source))
        return;
    cv::Mat target = destination(area);
    target.setTo(0);
    const cv::Rect from = rectInsideImage(area - shift, source.cols, source.rows);
    if (!from.empty())
        source(from).copyTo(destination(from + shift));
}

void rotateShiftImageRegion(const cv::Mat &source, cv::Mat &destination, cv::Point shift, cv::Point centre,
                            double angleDeg, cv::Rect region)
{
    const cv::Rect area = rectInsideImage(region, source.cols, source.rows);
    if (area.empty() || !writableInto(destination, source))
        return;
    if (angleDeg == 0.0)
        shiftImageRegion(source, destination, shift, area);
    else
        warpRegionAsWholeFrame(source, destination, shiftTurnMatrix(shift, centre, angleDeg), area);
}

std::vector<cv::Rect> disjointParts(const std::vector<cv::Rect> &included, const std::vector<cv::Rect> &excluded)
{
    std::vector<cv::Rect> wanted;
    cv::Rect bounds;
    for (const cv::Rect &r : included) {
        if (r.width <= 0 || r.height <= 0)
            continue;
        bounds = wanted.empty() ? r : (bounds | r);
        wanted.push_back(r);
    }
    std::vector<cv::Rect> done;
    for (const cv::Rect &r : excluded) {
        const cv::Rect near = r & bounds;
        if (near.width > 0 && near.height > 0)
            done.push_back(near);
    }
    std::vector<int> edges;
    for (const std::vector<cv::Rect> *rects : {&wanted, &done})
        for (const cv::Rect &r : *rects) {
            edges.push_back(r.y);
            edges.push_back(r.br().y);
        }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());

    std::vector<cv::Rect> parts;
    std::vector<Span> previous;
    size_t previousFirst = 0;
    for (size_t k = 0; k + 1 < edges.size(); ++k) {
        const int top = edges[k];
        const int bottom = edges[k + 1];
        std::vector<Span> spans = spansWithout(spansOfBand(wanted, top, bottom), spansOfBand(done, top, bottom));
        // The bands are contiguous: the same spans as the band above make
        // its rectangles taller.
        if (!spans.empty() && spans == previous) {
            for (size_t i = 0; i < spans.size(); ++i)
                parts[previousFirst + i].height += bottom - top;
            continue;
        }
        previousFirst = parts.size();
        for (const Span &s : spans)
            parts.emplace_back(s.first, top, s.second - s.first, bottom - top);
        previous = std::move(spans);
    }
    return parts;
}
