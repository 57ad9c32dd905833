#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace cv {
class Mat;
}

namespace camcore {

// GenICam pixel format codes (PFNC) the core converts between. The vendor
// libraries use the same codes for their pixel types.
namespace PixelFormat {
constexpr uint32_t Mono8 = 0x01080001;
constexpr uint32_t BayerGR8 = 0x01080008;
constexpr uint32_t BayerRG8 = 0x01080009;
constexpr uint32_t BayerGB8 = 0x0108000A;
constexpr uint32_t BayerBG8 = 0x0108000B;
constexpr uint32_t Mono16 = 0x01100007;
constexpr uint32_t RGB8 = 0x02180014;  // red first
constexpr uint32_t BGR8 = 0x02180015;  // blue first
}  // namespace PixelFormat

int bitsPerPixel(uint32_t format);
bool isBayer8(uint32_t format);
bool isColourFormat(uint32_t format);
// Formats convertFrame reads.
bool isKnownFormat(uint32_t format);
// Bytes of a packed frame; 0 for a non-positive size.
size_t packedFrameBytes(int width, int height, uint32_t format);

// One frame as it came from a device: rows top to bottom, `rowBytes` apart.
struct FrameView {
    const uint8_t *data = nullptr;
    size_t bytes = 0;
    int width = 0;
    int height = 0;
    size_t rowBytes = 0;  // 0: packed rows
    uint32_t pixelFormat = 0;
    uint64_t frameId = 0;
    uint64_t timestampNs = 0;
    // The host's monotonic clock (std::chrono::steady_clock) in
    // microseconds: the frame's exposure began no later than this. 0: not
    // known.
    int64_t capturedUs = 0;

    // A frame of packed rows.
    static FrameView packed(const uint8_t *data, size_t bytes, int width, int height, uint32_t pixelFormat);

    size_t stride() const;
    // The rows fit in `bytes` and the format is one the core knows.
    bool isComplete() const;
};

// Converts a frame into `dst` as packed Mono8, RGB8 or BGR8. false (dst
// untouched) when the source is incomplete, its format unknown, the target
// format not one of the three, or dst smaller than the packed frame.
bool convertFrame(const FrameView &source, uint32_t targetFormat, uint8_t *dst, size_t dstBytes);

// What a sensor would deliver for an 8-bit BGR image of its size, in
// `format` (Mono8, Mono16, RGB8, BGR8 or an 8-bit Bayer pattern), packed
// into dst. false when the format is not one of those or dst is too small.
bool renderSensorImage(const cv::Mat &bgr, uint32_t format, uint8_t *dst, size_t dstBytes);

// A picture file as a sensor of width x height would deliver it in
// `format`: read as OpenCV reads image files, scaled to the sensor's size,
// mirrored, and rendered into `pixels` (resized to the packed frame). A file
// OpenCV cannot or will not read is NotAPicture; nothing is thrown.
enum class PictureRender { Rendered, NotAPicture, NotRendered };
PictureRender renderPictureFile(const std::string &path, int width, int height, uint32_t format, bool mirrorX,
                                bool mirrorY, std::vector<uint8_t> &pixels);

}  // namespace camcore
