#pragma once

#include "cameras/thermal/ironpalette.h"

#include <cstdint>

// Colours a raw thermal frame: the frame's own coldest value takes palette
// entry 0 and its warmest entry 255, linearly between (integer division).
// bgrx receives 4 bytes per pixel: blue, green, red, 0.
void colourRawFrame(const uint16_t *raw, int pixels, const IronPalette &palette, uint8_t *bgrx);

// The palette entry of value in a frame whose values run from min to max.
int paletteIndex(int value, int min, int max);
