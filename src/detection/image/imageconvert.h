#pragma once

#include <cstdint>

// Pixel-format conversions between the cameras' 24-bit and 32-bit frames and
// the 8-bit planes that detection works on. Buffers are row-major; the
// functions without strides take rows without padding. In a 32-bit pixel c0, c1, c2 are bytes 0, 1, 2 in memory;
// byte 3 is ignored on input and written as 0.
//
// The conversions read c0 as red and c2 as blue, while camera frames hold
// blue in byte 0. That order is deliberate and must stay: templates, learned
// models and every stored threshold were taken through these same functions,
// so "fixing" it would shift every grey value a machine was taught with.
//
// A null buffer or a width or height below 1 leaves the destination alone.

// destination bytes 0, 1, 2 := source bytes 2, 1, 0; byte 3 := 0.
void rgb24ToRgb32(uint8_t *destination32, const uint8_t *source24, int width, int height);
// The same between rows `destinationStride` and `sourceStride` bytes apart
// (a camera library's padded rows, a region of a larger frame); a stride
// shorter than the row leaves the destination alone. Padding bytes of the
// destination stay as they were.
void rgb24ToRgb32(uint8_t *destination32, int destinationStride, const uint8_t *source24, int sourceStride,
                  int width, int height);

// grey := (0.299 c0 + 0.587 c1 + 0.114 c2) in 10-bit fixed point, rounded
// down (so white gives 254).
void rgb32ToGray(uint8_t *destination8, const uint8_t *source32, int width, int height);

// Hue with c0 as red, c1 as green, c2 as blue, scaled to 0..254; 0 for grey
// and black pixels.
void rgb32ToHue(uint8_t *destination8, const uint8_t *source32, int width, int height);

// Each grey byte v becomes the pixel (v, v, v, 0).
void grayToRgb32(const uint8_t *source8, uint8_t *destination32, int width, int height);
// The same between rows `sourceStride` and `destinationStride` bytes apart.
void grayToRgb32(const uint8_t *source8, int sourceStride, uint8_t *destination32, int destinationStride, int width,
                 int height);

// The fixed-point tables behind rgb32ToGray: v * weight * 1024, truncated.
int grayWeightTable(int channel, int value);
