#include "cameras/cameradriverbase.h"

#include "detection/image/imageconvert.h"

#include <QDebug>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstring>

namespace {

// Rows converted at a time when the view's picture is made beside the
// frame: the staged rows are still in the cache for the second conversion.
constexpr int kStripRows = 16;
constexpr int kRgb24Bytes = 3;
constexpr int kRgb32Bytes = 4;

void unpackGrey(uchar *dst, const uchar *grey, int width, int height)
{
    std::memcpy(dst, grey, size_t(width) * size_t(height));
}

void unpackRgb24(uchar *dst, const uchar *rgb24, int width, int height)
{
    rgb24ToRgb32(dst, rgb24, width, height);
}

void unpackGreyAsColour(uchar *dst, const uchar *grey, int width, int height)
{
    grayToRgb32(grey, dst, width, height);
}

// Strip by strip: the frame as `unpack` makes it (fourth byte 0), then the
// picture from the same staged rows with OpenCV's conversion, whose fourth
// byte is 255.
void unpackWithPicture(uchar *dst, uchar *picture, const uchar *staged, int width, int height, int stagedBytes,
                       FrameBuffer::Unpack unpack, int pictureType, cv::ColorConversionCodes toPicture)
{
    for (int row = 0; row < height; row += kStripRows) {
        const int rows = std::min(kStripRows, height - row);
        const size_t first = size_t(row) * size_t(width);
        const uchar *source = staged + first * size_t(stagedBytes);
        unpack(dst + first * kRgb32Bytes, source, width, rows);
        const cv::Mat stagedRows(rows, width, pictureType, const_cast<uchar *>(source));
        cv::Mat pictureRows(rows, width, CV_8UC4, picture + first * kRgb32Bytes);
        cv::cvtColor(stagedRows, pictureRows, toPicture);
    }
}

void unpackRgb24WithPicture(uchar *dst, uchar *picture, const uchar *rgb24, int width, int height)
{
    unpackWithPicture(dst, picture, rgb24, width, height, kRgb24Bytes, &unpackRgb24, CV_8UC3, cv::COLOR_RGB2BGRA);
}

void unpackGreyAsColourWithPicture(uchar *dst, uchar *picture, const uchar *grey, int width, int height)
{
    unpackWithPicture(dst, picture, grey, width, height, 1, &unpackGreyAsColour, CV_8UC1, cv::COLOR_GRAY2BGRA);
}

}  // namespace

CameraDriverBase::CameraDriverBase(const CameraInfo &info)
    : info(info), serialText(QString::fromLatin1(info.serialText()))
{
}

void CameraDriverBase::frameSize(int *widthOut, int *heightOut) const
{
    if (widthOut)
        *widthOut = width;
    if (heightOut)
        *heightOut = height;
}

void CameraDriverBase::setColor(bool wanted)
{
    // The frame buffer and every caller's copy are sized by this flag at
    // openCamera; changing it afterwards would make copyFrame write a frame
    // of another length than the caller allocated.
    if (frames.isAllocated() && wanted != colour) {
        qWarning() << "camera" << serialText << "colour change after opening ignored";
        return;
    }
    colour = wanted;
}

qsizetype CameraDriverBase::frameBytes() const
{
    return qsizetype(width) * height * (colour ? kColourBytesPerPixel : 1);
}

void CameraDriverBase::setFrameDimensions(int newWidth, int newHeight)
{
    if (newWidth <= 0 || newHeight <= 0) {
        qWarning() << "camera" << serialText << "reported frame size" << newWidth << "x"
                   << newHeight << "- keeping" << width << "x" << height;
        return;
    }
    width = newWidth;
    height = newHeight;
}

void CameraDriverBase::allocateFrameBuffer()
{
    frames.allocate(frameBytes());
}

bool CameraDriverBase::reopenAndStart()
{
    const bool up = openCamera() && startGrab();
    setLinkUp(up);
    return up;
}

bool CameraDriverBase::copyFrame(void *dst)
{
    return frames.take(dst);
}

bool CameraDriverBase::copyFrameWithPicture(void *dst, void *picture, bool *pictureFilled)
{
    return frames.take(dst, picture, pictureFilled);
}

bool CameraDriverBase::frameDelta(int *framesOut)
{
    const int delta = frames.takeFrameDelta();
    if (framesOut)
        *framesOut = delta;
    return delta != 0;
}

bool CameraDriverBase::handOverStaged(StagedFormat format)
{
    FrameBuffer::Unpack unpack = nullptr;
    FrameBuffer::UnpackWithPicture withPicture = nullptr;
    if (!colour) {
        unpack = format == StagedFormat::Grey8 ? &unpackGrey : nullptr;
    } else if (format == StagedFormat::Rgb24) {
        unpack = &unpackRgb24;
        withPicture = &unpackRgb24WithPicture;
    } else {
        unpack = &unpackGreyAsColour;
        withPicture = &unpackGreyAsColourWithPicture;
    }
    if (!unpack)
        return false;
    frames.handOverStaged(unpack, width, height, withPicture);
    return true;
}
