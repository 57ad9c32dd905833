#include "imageconvert.h"

#include <array>
#include <cstddef>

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

}  // namespace

int grayWeightTable(int channel, int value)
{
    if (channel < 0 || channel > 2 || value < 0 || value > 255)
        return 0;
    return greyTables()[static_cast<size_t>(channel)][static_cast<size_t>(value)];
}

void rgb24ToRgb32(uint8_t *destination32, const uint8_t *source24, int width, int height)
{
    if (!usable(destination32, source24, width, height))
        return;
    const size_t count = pixelCount(width, height);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t *s = source24 + 3 * i;
        uint8_t *d = destination32 + 4 * i;
        d[0] = s[2];
        d[1] = s[1];
        d[2] = s[0];
        d[3] = 0;
    }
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
    if (!usable(source8, destination32, width, height))
        return;
    const size_t count = pixelCount(width, height);
    for (size_t i = 0; i < count; ++i) {
        uint8_t *d = destination32 + 4 * i;
        d[0] = d[1] = d[2] = source8[i];
        d[3] = 0;
    }
}
