/*
 * Implements the hand-over between a camera's frame source and the interface thread. A writer
 * either copies a whole frame into the plain buffer (write, writeWith) or stages a frame in its
 * own format and swaps it in (handOverStaged). Both paths end in markWrittenLocked, which counts
 * and times the frame and raises the new-frame flag. Readers go through readLocked, either once
 * per new frame (take) or whatever the flag says (copyCurrent); readLocked unpacks a staged frame
 * or copies the plain buffer.
 */
#include "cameras/framebuffer.h"

#include "base/monotonicclock.h"

#include <QDebug>

#include <chrono>
#include <cstring>

void FrameBuffer::allocate(qsizetype bytes)
{
    // The guard is declared after fresh and oldFront, so it unlocks before they free the old
    // memory on return; the reader waits only for the swaps. A negative size gives an empty
    // buffer.
    std::vector<uchar> fresh(size_t(qMax<qsizetype>(bytes, 0)), 0);
    std::vector<uchar> oldFront;
    std::lock_guard<std::mutex> guard(lock);
    data.swap(fresh);
    frameBytes = qsizetype(data.size());
    stagedFront.swap(oldFront);
    // Clearing unpack returns the buffer to plain frames, so write and writeWith work again until
    // the next hand-over.
    unpack = nullptr;
    newFrame = false;
    sizeMismatchLogged = false;
}

void FrameBuffer::release()
{
    std::vector<uchar> old;
    std::vector<uchar> oldFront;
    std::lock_guard<std::mutex> guard(lock);
    data.swap(old);
    stagedFront.swap(oldFront);
    frameBytes = 0;
    unpack = nullptr;
    newFrame = false;
}

qsizetype FrameBuffer::size() const
{
    std::lock_guard<std::mutex> guard(lock);
    return frameBytes;
}

uchar *FrameBuffer::stagingArea(qsizetype stagedBytes)
{
    // The back area belongs to the writer alone: only its own hand-over
    // swaps it, under the lock.
    if (size() <= 0 || stagedBytes <= 0)
        return nullptr;
    // The area only grows; a later, smaller frame reuses the larger area.
    if (stagedBack.size() < size_t(stagedBytes))
        stagedBack.resize(size_t(stagedBytes));
    return stagedBack.data();
}

void FrameBuffer::handOverStaged(Unpack unpackFrame, int width, int height)
{
    if (!unpackFrame || width <= 0 || height <= 0 || stagedBack.empty())
        return;
    // unpacked takes the plain buffer in the swap below and frees it on return, after the lock is
    // released.
    std::vector<uchar> unpacked;
    {
        std::lock_guard<std::mutex> guard(lock);
        // A released buffer takes no staged frame; the staged data stay in the back area.
        if (frameBytes <= 0)
            return;
        // The filled back area becomes the front and the old front becomes the next back area, so
        // no frame is copied here.
        stagedFront.swap(stagedBack);
        unpack = unpackFrame;
        stagedWidth = width;
        stagedHeight = height;
        // The staged front is the frame now; the unpacked buffer is no
        // longer read.
        data.swap(unpacked);
        markWrittenLocked();
    }
}

void FrameBuffer::readLocked(void *dst) const
{
    // dst must have room for size() bytes. A staged frame is unpacked from its width x height;
    // otherwise the plain buffer is copied whole.
    if (unpack)
        unpack(static_cast<uchar *>(dst), stagedFront.data(), stagedWidth, stagedHeight);
    else
        std::memcpy(dst, data.data(), data.size());
}

bool FrameBuffer::write(const void *frame, qsizetype frameBytes)
{
    if (!frame || frameBytes <= 0)
        return false;
    std::lock_guard<std::mutex> guard(lock);
    if (data.empty())
        return false;
    // A 640 x 480 grey buffer holds 307200 bytes, so a 614400-byte frame is refused, with a
    // warning only the first time after allocate.
    if (size_t(frameBytes) != data.size()) {
        if (!sizeMismatchLogged) {
            qWarning() << "camera frame of" << frameBytes << "bytes dropped, buffer holds"
                       << data.size();
            sizeMismatchLogged = true;
        }
        return false;
    }
    std::memcpy(data.data(), frame, data.size());
    markWrittenLocked();
    return true;
}

qint64 FrameBuffer::clockMs()
{
    return monotonicUs() / 1000;
}

void FrameBuffer::markWrittenLocked()
{
    const qint64 nowUs = monotonicUs();
    frames.fetch_add(1, std::memory_order_relaxed);
    lastWrite.store(nowUs / 1000, std::memory_order_relaxed);
    // The very first frame leaves period at 0. allocate does not reset lastWriteUs, so a period
    // can span a reallocation.
    if (lastWriteUs > 0)
        period.store(nowUs - lastWriteUs, std::memory_order_relaxed);
    lastWriteUs = nowUs;
    // A frame cannot have begun after it arrived; one that does not say
    // when it was taken counts as taken as it arrived.
    capturedUs = nextCapturedUs > 0 ? qMin(nextCapturedUs, nowUs) : nowUs;
    // A stamp covers one frame only; the next unstamped frame counts from its arrival.
    nextCapturedUs = 0;
    newFrame = true;
}

bool FrameBuffer::take(void *dst, qint64 *capturedAtUs)
{
    if (!dst)
        return false;
    std::lock_guard<std::mutex> guard(lock);
    const bool fresh = newFrame;
    if (fresh) {
        readLocked(dst);
        if (capturedAtUs)
            *capturedAtUs = capturedUs;
    }
    // The flag is false afterwards either way.
    newFrame = false;
    return fresh;
}

bool FrameBuffer::copyCurrent(void *dst) const
{
    if (!dst)
        return false;
    std::lock_guard<std::mutex> guard(lock);
    if (frameBytes <= 0)
        return false;
    // After a hand-over the plain buffer is empty but unpack is set, so a staged frame still
    // counts as a buffer.
    if (data.empty() && !unpack)
        return false;
    readLocked(dst);
    return true;
}

int FrameBuffer::takeFrameDelta()
{
    const quint32 now = frames.load(std::memory_order_relaxed);
    // Unsigned subtraction stays right across the counter's wraparound: 3 - 4294967295 gives 4.
    const quint32 delta = now - framesAtLastDelta;
    framesAtLastDelta = now;
    return int(delta);
}
