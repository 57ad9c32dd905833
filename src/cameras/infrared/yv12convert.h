#pragma once

#include <cstddef>
#include <cstdint>

// Conversions of the infrared camera's decoded YV12 pictures into frames.
// YV12: the Y plane (width x height bytes), then the two chroma planes P1
// and P2 (width/2 x height/2 bytes each); pixel (row, column) takes its
// chroma from (row/2) x (width/2) + column/2 of each.
//
// The colour weights are this camera's own (its thermal palette was tuned
// to them): B = Y + 1.732446 (P2-128), G = Y - 0.698001 (P2-128) -
// 0.703125 (P1-128), R = Y + 1.370705 (P1-128), each truncated toward zero
// and clamped to 0..255; grey is the integer part of 0.587 G + 0.299 R +
// 0.114 B.
//
// Both return false, writing nothing, for null buffers, a width below 2, a
// size of no pixels, or an odd width or height (the chroma planes would not
// cover the picture).

// Bytes of a YV12 picture of this size.
size_t yv12Bytes(int width, int height);

// 4 bytes per pixel: blue, green, red, 0.
bool yv12ToBgrx(const uint8_t *src, uint8_t *dst, int width, int height);
// 1 byte per pixel.
bool yv12ToGray(const uint8_t *src, uint8_t *dst, int width, int height);
