/*
 * Holds the state and frame plumbing every driver shares, so a driver only talks to its library.
 * openCamera sets the size with setFrameDimensions, then sizes the buffer with allocateFrameBuffer
 * from that size and the colour flag. The writer thread either writes frames directly or stages
 * them and calls handOverStaged, while readers take frames through copyFrame and count them
 * through frameDelta. All these paths meet in the one FrameBuffer and the atomic size.
 */
#include "cameras/cameradriverbase.h"

#include "detection/image/imageconvert.h"

#include <QDebug>

#include <cstring>

namespace {

void unpackGrey(uchar *dst, const uchar *grey, int width, int height)
{
    // Grey frames pass through unchanged; the size_t product keeps a large width times height from
    // overflowing int.
    std::memcpy(dst, grey, size_t(width) * size_t(height));
}

void unpackRgb24(uchar *dst, const uchar *rgb24, int width, int height)
{
    // The two colour helpers take destination and source in opposite orders, so each wrapper keeps
    // the order its helper expects.
    rgb24ToRgb32(dst, rgb24, width, height);
}

void unpackGreyAsColour(uchar *dst, const uchar *grey, int width, int height)
{
    grayToRgb32(grey, dst, width, height);
}

}  // namespace

CameraDriverBase::CameraDriverBase(const CameraInfo &info)
    : info(info), serialText(QString::fromLatin1(info.serialText()))
{
}

void CameraDriverBase::frameSize(int *widthOut, int *heightOut) const
{
    // One load gives a width and height from the same size; null outputs are skipped.
    const QSize size = dimensions.load();
    if (widthOut)
        *widthOut = size.width();
    if (heightOut)
        *heightOut = size.height();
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
    const QSize size = dimensions.load();
    // The product is widened before multiplying, e.g. 1920 x 1080 colour gives 1920 * 1080 * 4 =
    // 8,294,400 bytes and grey gives 2,073,600.
    return qsizetype(size.width()) * size.height() * (colour ? kColourBytesPerPixel : 1);
}

void CameraDriverBase::setFrameDimensions(int newWidth, int newHeight)
{
    // A zero or negative size keeps the previous one, which before the first open is the default
    // 1920 x 1080.
    if (newWidth <= 0 || newHeight <= 0) {
        qWarning() << "camera" << serialText << "reported frame size" << newWidth << "x"
                   << newHeight << "- keeping" << dimensions.load();
        return;
    }
    dimensions.store(QSize(newWidth, newHeight));
}

void CameraDriverBase::allocateFrameBuffer()
{
    frames.allocate(frameBytes());
}

std::mutex &CameraDriverBase::searchLock()
{
    // Never destroyed: a link thread may search while the process ends.
    static auto *lock = new std::mutex;
    return *lock;
}

bool CameraDriverBase::reopenAndStart()
{
    // startGrab runs only when openCamera succeeded, and the link flag follows the combined
    // result.
    const bool up = openCamera() && startGrab();
    setLinkUp(up);
    return up;
}

bool CameraDriverBase::copyFrame(void *dst)
{
    return frames.take(dst);
}

bool CameraDriverBase::copyFrameStamped(void *dst, qint64 *capturedUs)
{
    return frames.take(dst, capturedUs);
}

bool CameraDriverBase::frameDelta(int *framesOut)
{
    const int delta = frames.takeFrameDelta();
    if (framesOut)
        *framesOut = delta;
    // A delta of zero reports false, so a caller can tell that no frame came.
    return delta != 0;
}

bool CameraDriverBase::handOverStaged(StagedFormat format)
{
    // A grey slot takes only Grey8; a colour slot converts Rgb24 and widens Grey8 to 32-bit
    // colour, and a null unpacker refuses the hand-over.
    FrameBuffer::Unpack unpack = nullptr;
    if (!colour)
        unpack = format == StagedFormat::Grey8 ? &unpackGrey : nullptr;
    else
        unpack = format == StagedFormat::Rgb24 ? &unpackRgb24 : &unpackGreyAsColour;
    if (!unpack)
        return false;
    const QSize size = dimensions.load();
    frames.handOverStaged(unpack, size.width(), size.height());
    return true;
}
