#include "detection/image/imageconvert.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace {

constexpr int kGreyShift = 10;  // tables are scaled by 1024
constexpr double kWeights[3] = {0.299, 0.587, 0.114};
constexpr float kHueScale = 42.5f;  // six sectors of 42.5 cover 0..255

using GreyTable = std::array<int, 256>;

GreyTable makeTable(double weight)
{
    GreyTable table{};
    for (int v = 0; v < 256; ++v)
        table[static_cast<size_t>(v)] = static_cast<int>(v * weight * (1 << kGreyShift));
    return table;
}

const std::array<GreyTable, 3> &greyTables()
{
    static const std::array<GreyTable, 3> tables = {makeTable(kWeights[0]), makeTable(kWeights[1]),
                                                    makeTable(kWeights[2])};
    return tables;
}

bool usable(const void *a, const void *b, int width, int height)
{
    return a && b && width > 0 && height > 0;
}

size_t pixelCount(int width, int height)
{
    return static_cast<size_t>(width) * static_cast<size_t>(height);
}

// Rows converted at a time: OpenCV's conversion writes an opaque fourth byte,
// which is cleared while the strip is still in the cache (a 1920-pixel strip
// of 3- and 4-byte rows is some 840 KiB; shorter strips cost more in calls
// than they gain).
constexpr int kStripRows = 64;
const cv::Scalar kClearFourthByte(255, 255, 255, 0);

// Converts `source` into `destination` (same size, 4 channels, its own
// buffer) with `code`, whose fourth byte comes out opaque, leaving it 0.
void convertToZeroFourth(const cv::Mat &source, cv::Mat &destination, int code)
{
    for (int y = 0; y < source.rows; y += kStripRows) {
        const cv::Range rows(y, std::min(y + kStripRows, source.rows));
        cv::Mat strip = destination.rowRange(rows);
        cv::cvtColor(source.rowRange(rows), strip, code);
        cv::bitwise_and(strip, kClearFourthByte, strip);
    }
}

// One pass over a colour frame where the processor has AVX2: OpenCV has no
// conversion that writes 0 into the fourth byte, and clearing it after
// cv::cvtColor costs as much as the conversion (cv::mixChannels and
// cv::transform are slower still). One byte shuffle per eight pixels takes
// 24 source bytes (two overlapping 16-byte loads, one per 128-bit lane) to
// 32 destination bytes, the index -128 writing the zero.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define MOULD_HAVE_AVX2_SHUFFLE 1
constexpr int kShufflePixels = 8;
// The second 16-byte load of a step starts 12 bytes in and so reads up to
// byte 28: the vector loop stops while 10 pixels are left in the row.
constexpr int kShuffleReadPixels = 10;

__attribute__((target("avx2"))) void swapRowToZeroFourth(uint8_t *destination, const uint8_t *source, int width)
{
    const __m256i order = _mm256_setr_epi8(2, 1, 0, -128, 5, 4, 3, -128, 8, 7, 6, -128, 11, 10, 9, -128,  //
                                           2, 1, 0, -128, 5, 4, 3, -128, 8, 7, 6, -128, 11, 10, 9, -128);
    int x = 0;
    for (; x + kShuffleReadPixels <= width; x += kShufflePixels) {
        const uint8_t *s = source + 3 * x;
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + 12));
        const __m256i pixels = _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(destination + 4 * x), _mm256_shuffle_epi8(pixels, order));
    }
    for (; x < width; ++x) {
        destination[4 * x] = source[3 * x + 2];
        destination[4 * x + 1] = source[3 * x + 1];
        destination[4 * x + 2] = source[3 * x];
        destination[4 * x + 3] = 0;
    }
}

// Asked at every frame (a table lookup), so cv::setUseOptimized(false)
// takes the plain path, as it does for OpenCV's own.
bool avx2Shuffle()
{
    return cv::checkHardwareSupport(CV_CPU_AVX2);
}
#endif

bool stridesFit(int destinationStride, int destinationBytesPerPixel, int sourceStride, int sourceBytesPerPixel,
                int width)
{
    const int64_t columns = width;
    return destinationStride >= columns * destinationBytesPerPixel && sourceStride >= columns * sourceBytesPerPixel;
}

}  // namespace

int grayWeightTable(int channel, int value)
{
    if (channel < 0 || channel > 2 || value < 0 || value > 255)
        return 0;
    return greyTables()[static_cast<size_t>(channel)][static_cast<size_t>(value)];
}

void rgb24ToRgb32(uint8_t *destination32, const uint8_t *source24, int width, int height)
{
    rgb24ToRgb32(destination32, width * 4, source24, width * 3, width, height);
}

void rgb24ToRgb32(uint8_t *destination32, int destinationStride, const uint8_t *source24, int sourceStride,
                  int width, int height)
{
    if (!usable(destination32, source24, width, height) || !stridesFit(destinationStride, 4, sourceStride, 3, width))
        return;
    const cv::Mat source(height, width, CV_8UC3, const_cast<uint8_t *>(source24), static_cast<size_t>(sourceStride));
    cv::Mat destination(height, width, CV_8UC4, destination32, static_cast<size_t>(destinationStride));
#ifdef MOULD_HAVE_AVX2_SHUFFLE
    if (avx2Shuffle()) {
        for (int y = 0; y < height; ++y)
            swapRowToZeroFourth(destination.ptr<uint8_t>(y), source.ptr<uint8_t>(y), width);
        return;
    }
#endif
    // Byte 0 of the source lands in byte 2: the swap of red and blue.
    convertToZeroFourth(source, destination, cv::COLOR_RGB2BGRA);
}

void rgb32ToGray(uint8_t *destination8, const uint8_t *source32, int width, int height)
{
    if (!usable(destination8, source32, width, height))
        return;
    const auto &t = greyTables();
    const size_t count = pixelCount(width, height);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t *s = source32 + 4 * i;
        destination8[i] = static_cast<uint8_t>((t[0][s[0]] + t[1][s[1]] + t[2][s[2]]) >> kGreyShift);
    }
}

void rgb32ToHue(uint8_t *destination8, const uint8_t *source32, int width, int height)
{
    if (!usable(destination8, source32, width, height))
        return;
    const size_t count = pixelCount(width, height);
    for (size_t i = 0; i < count; ++i) {
        const int c0 = source32[4 * i];
        const int c1 = source32[4 * i + 1];
        const int c2 = source32[4 * i + 2];
        int mx = c0, mn = c0;
        if (c1 > mx) mx = c1;
        if (c2 > mx) mx = c2;
        if (c1 < mn) mn = c1;
        if (c2 < mn) mn = c2;
        if (mx == 0 || mx == mn) {
            destination8[i] = 0;
            continue;
        }
        const float d = static_cast<float>(mx - mn);
        float h;
        if (c0 == mx) {
            h = static_cast<float>(c1 - c2) / d;
            if (c1 < c2)
                h += 6.0f;
        } else if (c1 == mx) {
            h = static_cast<float>(c2 - c0) / d + 2.0f;
        } else {
            h = static_cast<float>(c0 - c1) / d + 4.0f;
        }
        destination8[i] = static_cast<uint8_t>(static_cast<int>(h * kHueScale));
    }
}

void grayToRgb32(const uint8_t *source8, uint8_t *destination32, int width, int height)
{
    grayToRgb32(source8, width, destination32, width * 4, width, height);
}

void grayToRgb32(const uint8_t *source8, int sourceStride, uint8_t *destination32, int destinationStride, int width,
                 int height)
{
    if (!usable(source8, destination32, width, height) || !stridesFit(destinationStride, 4, sourceStride, 1, width))
        return;
    const cv::Mat source(height, width, CV_8UC1, const_cast<uint8_t *>(source8), static_cast<size_t>(sourceStride));
    cv::Mat destination(height, width, CV_8UC4, destination32, static_cast<size_t>(destinationStride));
    convertToZeroFourth(source, destination, cv::COLOR_GRAY2BGRA);
}
