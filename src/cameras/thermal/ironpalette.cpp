/*
 * Builds the 256-entry iron palette once, interpolating each colour channel linearly between
 * anchor entries and rounding to the nearest byte.
 */
#include "cameras/thermal/ironpalette.h"

#include <cmath>

namespace {

struct Anchor {
    int index;
    PaletteColour colour;
};

// The palette is fixed at these entries; those between change linearly.
constexpr Anchor kAnchors[] = {
    {0, {0, 15, 20}},      {16, {18, 0, 102}},    {32, {74, 0, 145}},    {48, {123, 0, 162}},
    {64, {161, 8, 154}},   {80, {193, 28, 129}},  {96, {215, 54, 93}},   {112, {220, 83, 57}},
    {128, {220, 114, 22}}, {144, {220, 145, 0}},  {160, {220, 178, 0}},  {176, {220, 206, 14}},
    {192, {220, 230, 65}}, {208, {220, 230, 157}}, {224, {220, 230, 189}}, {240, {220, 230, 205}},
    {255, {220, 230, 220}},
};

IronPalette build()
{
    IronPalette palette{};
    for (size_t a = 0; a + 1 < std::size(kAnchors); ++a) {
        const Anchor &from = kAnchors[a];
        const Anchor &to = kAnchors[a + 1];
        const int span = to.index - from.index;
        // k runs to span inclusive, so each inner anchor is written as the end of one segment and
        // again as the start of the next with its own colour; the last segment, 240 to 255, spans
        // 15 and fills entry 255.
        for (int k = 0; k <= span; ++k) {
            for (size_t c = 0; c < 3; ++c) {
                const double value = from.colour[c] + double(to.colour[c] - from.colour[c]) * k / span;
                palette[size_t(from.index + k)][c] = uint8_t(std::lround(value));
            }
        }
    }
    return palette;
}

}  // namespace

const IronPalette &ironPalette()
{
    // A function-local static is built on first call, and C++ makes that initialisation run once
    // even with concurrent callers.
    static const IronPalette palette = build();
    return palette;
}
