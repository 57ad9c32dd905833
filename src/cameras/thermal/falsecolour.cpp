/*
 * Colours raw thermal pixels by stretching the frame's own min..max over palette entries 0..255
 * and writing blue, green, red and a zero byte per pixel.
 */
#include "cameras/thermal/falsecolour.h"

#include <algorithm>

namespace {

constexpr int kTopEntry = 255;
constexpr int kBytesPerPixel = 4;
enum { Red, Green, Blue };

}  // namespace

int paletteIndex(int value, int min, int max)
{
    // A flat frame (max equal to min) uses range 1, so every pixel takes entry 0.
    const int range = max > min ? max - min : 1;
    // Example: min 1000, max 2000, value 1500 gives 500 x 255 / 1000 = 127.
    return std::clamp((value - min) * kTopEntry / range, 0, kTopEntry);
}

void colourRawFrame(const uint16_t *raw, int pixels, const IronPalette &palette, uint8_t *bgrx)
{
    if (!raw || !bgrx || pixels <= 0)
        return;
    const auto [lowest, highest] = std::minmax_element(raw, raw + pixels);
    const int min = *lowest;
    const int max = *highest;
    for (int i = 0; i < pixels; ++i) {
        const PaletteColour &colour = palette[size_t(paletteIndex(raw[i], min, max))];
        uint8_t *out = bgrx + size_t(i) * kBytesPerPixel;
        out[0] = colour[Blue];
        out[1] = colour[Green];
        out[2] = colour[Red];
        out[3] = 0;
    }
}
