// The frame path before (see referenceframepath.h).
#include "referenceframepath.h"

#include "cameras/framebuffer.h"

#include <cstddef>

namespace reference {

// Converts packed 24-bit pixels to 32-bit ones one pixel at a time, then copies the result into
// the frame buffer.
void rgb24ToRgb32(uint8_t *destination32, const uint8_t *source24, int width, int height)
{
    // Null pointers or a non-positive size leave the destination untouched.
    if (!destination32 || !source24 || width <= 0 || height <= 0)
        return;
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t *s = source24 + 3 * i;
        uint8_t *d = destination32 + 4 * i;
        d[0] = s[2];
        d[1] = s[1];
        d[2] = s[0];
        d[3] = 0;
    }
}

void writeColourFrame(FrameBuffer &frames, std::vector<uint8_t> &conversion, const uint8_t *processed, int width,
                      int height)
{
    // The conversion buffer is reused across frames; 1920 x 1080 needs 8,294,400 bytes.
    conversion.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    rgb24ToRgb32(conversion.data(), processed, width, height);
    frames.write(conversion.data(), static_cast<qsizetype>(conversion.size()));
}

}  // namespace reference
