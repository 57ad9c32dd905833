#pragma once

#include <array>
#include <cstdint>

// The "iron" false-colour palette of the thermal images: 256 colours
// (red, green, blue) from dark blue through purple, red, orange and yellow
// to near white, index 0 the coldest.
using PaletteColour = std::array<uint8_t, 3>;
using IronPalette = std::array<PaletteColour, 256>;

const IronPalette &ironPalette();
