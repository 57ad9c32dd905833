/*
 * Converts YV12 pictures into 4-byte BGRX or 8-bit grey frames. Each public converter first checks
 * its inputs with usable, then runs the shared convert template. For every pixel, convert computes
 * a clamped blue, green and red from Y and the pixel's two chroma samples. It passes them with the
 * pixel's luma index to a writer lambda, which stores them in the target layout.
 */
#include "cameras/infrared/yv12convert.h"

#include <algorithm>

namespace {

constexpr int kChromaZero = 128;
constexpr int kMaxLevel = 255;
// Grey weights in thousandths, so the integer part is exact (white stays 255).
constexpr int kGreyGreen = 587;
constexpr int kGreyRed = 299;
constexpr int kGreyBlue = 114;
constexpr int kGreyScale = 1000;

struct Bgr {
    int b;
    int g;
    int r;
};

int level(double value)
{
    // Example: 255.9 becomes 255, and −3.2 truncates to −3 and clamps to 0.
    return std::clamp(static_cast<int>(value), 0, kMaxLevel);  // truncation toward zero
}

bool usable(const uint8_t *src, const uint8_t *dst, int width, int height)
{
    return src && dst && width > 1 && height > 0 && width % 2 == 0 && height % 2 == 0;
}

template <typename Write>
void convert(const uint8_t *src, int width, int height, Write write)
{
    const size_t lumaBytes = size_t(width) * size_t(height);
    // P1 starts right after the width × height luma plane, and P2 starts a quarter of that size
    // further on.
    const uint8_t *p1 = src + lumaBytes;
    const uint8_t *p2 = p1 + lumaBytes / 4;
    const int chromaWidth = width / 2;
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            const size_t i = size_t(row) * size_t(width) + size_t(column);
            // Each 2 × 2 block of pixels shares one chroma sample; e.g. width 4, row 3, column 2
            // gives c = 1 × 2 + 1 = 3.
            const size_t c = size_t(row / 2) * size_t(chromaWidth) + size_t(column / 2);
            const double y = src[i];
            const double d1 = p1[c] - kChromaZero;
            const double d2 = p2[c] - kChromaZero;
            write(i, Bgr{level(y + 1.732446 * d2), level(y - 0.698001 * d2 - 0.703125 * d1),
                         level(y + 1.370705 * d1)});
        }
    }
}

}  // namespace

size_t yv12Bytes(int width, int height)
{
    if (width <= 0 || height <= 0)
        return 0;
    // Example: 640 × 480 gives 307200 × 3 / 2 = 460800 bytes.
    return size_t(width) * size_t(height) * 3 / 2;
}

bool yv12ToBgrx(const uint8_t *src, uint8_t *dst, int width, int height)
{
    if (!usable(src, dst, width, height))
        return false;
    convert(src, width, height, [dst](size_t i, Bgr p) {
        uint8_t *out = dst + i * 4;
        out[0] = uint8_t(p.b);
        out[1] = uint8_t(p.g);
        out[2] = uint8_t(p.r);
        out[3] = 0;
    });
    return true;
}

bool yv12ToGray(const uint8_t *src, uint8_t *dst, int width, int height)
{
    if (!usable(src, dst, width, height))
        return false;
    convert(src, width, height, [dst](size_t i, Bgr p) {
        // Integer division floors the weighted sum; e.g. pure blue (0, 0, 255) gives 114 × 255 /
        // 1000 = 29.
        dst[i] = uint8_t((kGreyGreen * p.g + kGreyRed * p.r + kGreyBlue * p.b) / kGreyScale);
    });
    return true;
}
