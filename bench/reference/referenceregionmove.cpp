// The region move through maps and cv::remap (see referenceregionmove.h).
#include "referenceregionmove.h"

#include <opencv2/core/hal/intrin.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <vector>

namespace reference {

namespace {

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
    constexpr int kToTable = kAbBits - cv::INTER_BITS;
    constexpr int kFractionMask = kTableSize - 1;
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

// Maps of at most this many pixels are built at a time (384 KiB kept per
// thread): a larger region is moved in strips of rows.
constexpr int kMapPixels = 64 * 1024;

void warpRegionAsWholeFrame(const cv::Mat &source, cv::Mat &destination, const cv::Mat &move, cv::Rect region)
{
    const std::array<double, 6> m = inverseAsWarpAffine(move);
    // Kept for the next region: freed and taken anew for each of many
    // regions, the maps would cost fresh pages every time.
    thread_local std::vector<int> columnX;
    thread_local std::vector<int> columnY;
    thread_local std::vector<short> wholeBuffer;
    thread_local std::vector<ushort> fractionBuffer;
    const int stripRows = std::clamp(kMapPixels / region.width, 1, region.height);
    const size_t stripPixels = static_cast<size_t>(stripRows) * static_cast<size_t>(region.width);
    columnX.resize(static_cast<size_t>(region.width));
    columnY.resize(static_cast<size_t>(region.width));
    wholeBuffer.resize(std::max(wholeBuffer.size(), 2 * stripPixels));
    fractionBuffer.resize(std::max(fractionBuffer.size(), stripPixels));
    for (int i = 0; i < region.width; ++i) {
        const int x = region.x + i;
        columnX[static_cast<size_t>(i)] = cv::saturate_cast<int>(m[0] * x * kAbScale);
        columnY[static_cast<size_t>(i)] = cv::saturate_cast<int>(m[3] * x * kAbScale);
    }
    for (int top = region.y; top < region.br().y; top += stripRows) {
        const cv::Rect strip(region.x, top, region.width, std::min(stripRows, region.br().y - top));
        cv::Mat whole(strip.size(), CV_16SC2, wholeBuffer.data());
        cv::Mat fraction(strip.size(), CV_16UC1, fractionBuffer.data());
        for (int j = 0; j < strip.height; ++j) {
            const int y = strip.y + j;
            const int rowX = cv::saturate_cast<int>((m[1] * y + m[2]) * kAbScale) + kRoundDelta;
            const int rowY = cv::saturate_cast<int>((m[4] * y + m[5]) * kAbScale) + kRoundDelta;
            fixedPointRow(rowX, rowY, columnX.data(), columnY.data(), strip.width, whole.ptr<short>(j),
                          fraction.ptr<ushort>(j));
        }
        cv::Mat target = destination(strip);
        cv::remap(source, target, whole, fraction, cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(0));
    }
}

}  // namespace

void rotateShiftImageRegionByMaps(const cv::Mat &source, cv::Mat &destination, cv::Point shift, cv::Point centre,
                                  double angleDeg, cv::Rect region)
{
    const cv::Rect area = region & cv::Rect(cv::Point(), source.size());
    if (area.empty() || destination.size() != source.size() || destination.type() != source.type())
        return;
    warpRegionAsWholeFrame(source, destination, shiftTurnMatrix(shift, centre, angleDeg), area);
}

}  // namespace reference
