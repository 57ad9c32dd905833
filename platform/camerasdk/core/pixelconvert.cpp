/*
 * Converts frames between the pixel formats the core knows and renders 8-bit BGR images as a
 * sensor would deliver them. A format's bit depth comes from bits 16 to 23 of its code and its
 * channel count from that; Bayer formats are recognised through the table of OpenCV demosaic
 * codes. convertFrame wraps source and destination in cv::Mat headers and lets OpenCV convert,
 * renderSensorImage reduces BGR to grey, 16-bit grey, RGB, BGR or a Bayer mosaic, and
 * renderPictureFile feeds it from an image file.
 */
#include "pixelconvert.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cstring>

namespace camcore {

namespace {

enum class Target { Rgb, Bgr };

// OpenCV names a Bayer pattern by the 2 x 2 block that starts at the second
// row and column, GenICam by the one at the first: GenICam's RG is OpenCV's BG.
struct Demosaic {
    uint32_t format;
    int toRgb;
    int toBgr;
};

// demosaicCode looks formats up here, so a format absent from this table is not Bayer to isBayer8.
const Demosaic kDemosaics[] = {
    {PixelFormat::BayerRG8, cv::COLOR_BayerBG2RGB, cv::COLOR_BayerBG2BGR},
    {PixelFormat::BayerBG8, cv::COLOR_BayerRG2RGB, cv::COLOR_BayerRG2BGR},
    {PixelFormat::BayerGR8, cv::COLOR_BayerGB2RGB, cv::COLOR_BayerGB2BGR},
    {PixelFormat::BayerGB8, cv::COLOR_BayerGR2RGB, cv::COLOR_BayerGR2BGR},
};

int demosaicCode(uint32_t format, Target target)
{
    for (const Demosaic &d : kDemosaics) {
        if (d.format == format)
            return target == Target::Rgb ? d.toRgb : d.toBgr;
    }
    return -1;
}

// Offsets of red and blue in the 2 x 2 block of a Bayer pattern (row * 2 + col).
struct BayerLayout {
    int red;
    int blue;
};

// For BayerRG8 red sits at row 0, column 0 (offset 0) and blue at row 1, column 1 (offset 3); any
// non-Bayer format yields -1, -1.
BayerLayout bayerLayout(uint32_t format)
{
    switch (format) {
    case PixelFormat::BayerRG8: return {0, 3};
    case PixelFormat::BayerBG8: return {3, 0};
    case PixelFormat::BayerGR8: return {1, 2};
    case PixelFormat::BayerGB8: return {2, 1};
    default: return {-1, -1};
    }
}

int channelsOf(uint32_t format)
{
    return bitsPerPixel(format) / 8;
}

}  // namespace

int bitsPerPixel(uint32_t format)
{
    // Mono8, 0x01080001, shifted right 16 and masked gives 0x08, so 8 bits; RGB8, 0x02180014,
    // gives 0x18, so 24 bits and 3 channels.
    return int((format >> 16) & 0xFF);
}

bool isBayer8(uint32_t format)
{
    return demosaicCode(format, Target::Rgb) >= 0;
}

bool isColourFormat(uint32_t format)
{
    return isBayer8(format) || format == PixelFormat::RGB8 || format == PixelFormat::BGR8;
}

bool isKnownFormat(uint32_t format)
{
    return format == PixelFormat::Mono8 || isColourFormat(format);
}

size_t packedFrameBytes(int width, int height, uint32_t format)
{
    if (width <= 0 || height <= 0)
        return 0;
    // All factors are widened to size_t before multiplying; a 1920 x 1080 RGB8 frame is 1920 *
    // 1080 * 24 / 8 = 6220800 bytes.
    return size_t(width) * size_t(height) * size_t(bitsPerPixel(format)) / 8;
}

FrameView FrameView::packed(const uint8_t *data, size_t bytes, int width, int height, uint32_t pixelFormat)
{
    FrameView view;
    view.data = data;
    view.bytes = bytes;
    view.width = width;
    view.height = height;
    view.pixelFormat = pixelFormat;
    return view;
}

size_t FrameView::stride() const
{
    return rowBytes ? rowBytes : size_t(width) * size_t(bitsPerPixel(pixelFormat)) / 8;
}

bool FrameView::isComplete() const
{
    if (!data || width <= 0 || height <= 0 || !isKnownFormat(pixelFormat))
        return false;
    const size_t packedRow = size_t(width) * size_t(bitsPerPixel(pixelFormat)) / 8;
    if (stride() < packedRow)
        return false;
    // The last row need only hold its pixels, not its padding: width 100 Mono8 with stride 128 and
    // height 4 needs 128 * 3 + 100 = 484 bytes.
    return bytes >= stride() * size_t(height - 1) + packedRow;
}

bool convertFrame(const FrameView &source, uint32_t targetFormat, uint8_t *dst, size_t dstBytes)
{
    if (!dst || !source.isComplete())
        return false;
    if (targetFormat != PixelFormat::Mono8 && targetFormat != PixelFormat::RGB8
        && targetFormat != PixelFormat::BGR8)
        return false;
    if (dstBytes < packedFrameBytes(source.width, source.height, targetFormat))
        return false;

    const int sourceType = CV_8UC(channelsOf(source.pixelFormat));
    // The Mat headers borrow the caller's memory without copying, so the conversion writes
    // straight into dst; in is only read from.
    const cv::Mat in(source.height, source.width, sourceType, const_cast<uint8_t *>(source.data),
                     source.stride());
    cv::Mat out(source.height, source.width, CV_8UC(channelsOf(targetFormat)), dst);
    const bool toMono = targetFormat == PixelFormat::Mono8;
    const bool toRgb = targetFormat == PixelFormat::RGB8;

    // Same format in and out copies the rows, dropping any row padding.
    if (source.pixelFormat == targetFormat) {
        in.copyTo(out);
    } else if (source.pixelFormat == PixelFormat::Mono8) {
        cv::cvtColor(in, out, cv::COLOR_GRAY2BGR);  // grey is the same either way round
    } else if (isBayer8(source.pixelFormat) && toMono) {
        // OpenCV's direct Bayer-to-grey conversion rounds a uniform grey one
        // step down; through colour it stays exact. The colour frame is kept
        // per thread, so a camera's frames reuse it.
        thread_local cv::Mat colour;
        cv::cvtColor(in, colour, demosaicCode(source.pixelFormat, Target::Bgr));
        cv::cvtColor(colour, out, cv::COLOR_BGR2GRAY);
    } else if (isBayer8(source.pixelFormat)) {
        cv::cvtColor(in, out, demosaicCode(source.pixelFormat, toRgb ? Target::Rgb : Target::Bgr));
    } else {
        // Between RGB8 and BGR8 the same red-blue swap works in both directions, so one code
        // serves either.
        const bool fromRgb = source.pixelFormat == PixelFormat::RGB8;
        if (toMono)
            cv::cvtColor(in, out, fromRgb ? cv::COLOR_RGB2GRAY : cv::COLOR_BGR2GRAY);
        else
            cv::cvtColor(in, out, cv::COLOR_RGB2BGR);  // swaps red and blue
    }
    return true;
}

bool renderSensorImage(const cv::Mat &bgr, uint32_t format, uint8_t *dst, size_t dstBytes)
{
    if (!dst || bgr.empty() || bgr.type() != CV_8UC3)
        return false;
    const size_t needed = packedFrameBytes(bgr.cols, bgr.rows, format);
    if (needed == 0 || dstBytes < needed)
        return false;

    switch (format) {
    case PixelFormat::Mono8: {
        cv::Mat out(bgr.rows, bgr.cols, CV_8UC1, dst);
        cv::cvtColor(bgr, out, cv::COLOR_BGR2GRAY);
        return true;
    }
    case PixelFormat::Mono16: {
        cv::Mat grey;
        cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
        cv::Mat out(bgr.rows, bgr.cols, CV_16UC1, dst);
        // Grey is scaled by 256, so 8-bit 255 becomes 65280 and 0 stays 0.
        grey.convertTo(out, CV_16U, 256.0);
        return true;
    }
    case PixelFormat::RGB8: {
        cv::Mat out(bgr.rows, bgr.cols, CV_8UC3, dst);
        cv::cvtColor(bgr, out, cv::COLOR_BGR2RGB);
        return true;
    }
    case PixelFormat::BGR8: {
        cv::Mat out(bgr.rows, bgr.cols, CV_8UC3, dst);
        bgr.copyTo(out);
        return true;
    }
    default:
        break;
    }

    // Any format not handled above and not an 8-bit Bayer pattern is refused here, after the size
    // check has passed.
    const BayerLayout layout = bayerLayout(format);
    if (layout.red < 0)
        return false;
    // Each sensor pixel keeps the one channel its colour filter lets through.
    constexpr int kBlue = 0, kGreen = 1, kRed = 2;
    for (int y = 0; y < bgr.rows; ++y) {
        const uint8_t *in = bgr.ptr<uint8_t>(y);
        // The Bayer output is packed one byte per pixel, so row y starts y * cols bytes into dst.
        uint8_t *out = dst + size_t(y) * size_t(bgr.cols);
        for (int x = 0; x < bgr.cols; ++x) {
            // For BayerRG8 the pixel at x = 0, y = 1 has site 2, neither red's 0 nor blue's 3, so
            // it takes green.
            const int site = (y % 2) * 2 + (x % 2);
            const int channel = site == layout.red ? kRed : site == layout.blue ? kBlue : kGreen;
            out[x] = in[3 * x + channel];
        }
    }
    return true;
}

PictureRender renderPictureFile(const std::string &path, int width, int height, uint32_t format, bool mirrorX,
                                bool mirrorY, std::vector<uint8_t> &pixels)
{
    cv::Mat image;
    try {
        // IMREAD_COLOR yields three-channel BGR, the input renderSensorImage requires.
        image = cv::imread(path, cv::IMREAD_COLOR);
    } catch (const cv::Exception &) {
        // OpenCV's readers throw for a picture they refuse (one declaring
        // more pixels than they read, for one); it is no picture either.
        return PictureRender::NotAPicture;
    }
    if (image.empty())
        return PictureRender::NotAPicture;
    if (image.cols != width || image.rows != height) {
        cv::Mat scaled;
        // INTER_AREA averages source pixels when shrinking; the aspect ratio is not kept, the
        // picture is stretched to the sensor's size.
        cv::resize(image, scaled, cv::Size(width, height), 0, 0, cv::INTER_AREA);
        image = scaled;
    }
    if (mirrorX || mirrorY) {
        cv::Mat flipped;
        cv::flip(image, flipped, mirrorX && mirrorY ? -1 : mirrorX ? 1 : 0);
        image = flipped;
    }
    // A format renderSensorImage refuses yields NotRendered, though pixels has already been
    // resized by then.
    pixels.resize(packedFrameBytes(width, height, format));
    return renderSensorImage(image, format, pixels.data(), pixels.size()) ? PictureRender::Rendered
                                                                          : PictureRender::NotRendered;
}

}  // namespace camcore
