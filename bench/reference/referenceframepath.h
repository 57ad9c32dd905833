#pragma once

// A colour frame's way from the camera library's callback to copyFrame as it
// was before the conversion went through OpenCV and straight into the frame
// buffer, for the frame-path benchmark only.

#include <cstdint>
#include <vector>

class FrameBuffer;

namespace reference {

// The conversion one pixel at a time: bytes 0, 1, 2 := source bytes 2, 1, 0;
// byte 3 := 0.
void rgb24ToRgb32(uint8_t *destination32, const uint8_t *source24, int width, int height);

// The driver's part of a colour frame the library processed into packed
// 24-bit rows: converted into the driver's own 32-bit frame, then copied into
// the frame buffer.
void writeColourFrame(FrameBuffer &frames, std::vector<uint8_t> &conversion, const uint8_t *processed, int width,
                      int height);

}  // namespace reference
