#include "framebuffer.h"

#include <QDebug>

#include <cstring>

void FrameBuffer::allocate(qsizetype frameBytes)
{
    std::vector<uchar> fresh(size_t(qMax<qsizetype>(frameBytes, 0)), 0);
    std::lock_guard<std::mutex> guard(lock);
    data.swap(fresh);
    newFrame = false;
    sizeMismatchLogged = false;
}

void FrameBuffer::release()
{
    std::vector<uchar> old;
    std::lock_guard<std::mutex> guard(lock);
    data.swap(old);
    newFrame = false;
}

qsizetype FrameBuffer::size() const
{
    std::lock_guard<std::mutex> guard(lock);
    return qsizetype(data.size());
}

bool FrameBuffer::write(const void *frame, qsizetype frameBytes)
{
    if (!frame || frameBytes <= 0)
        return false;
    std::lock_guard<std::mutex> guard(lock);
    if (data.empty())
        return false;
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

void FrameBuffer::markWrittenLocked()
{
    frames.fetch_add(1, std::memory_order_relaxed);
    newFrame = true;
}

bool FrameBuffer::take(void *dst)
{
    if (!dst)
        return false;
    std::lock_guard<std::mutex> guard(lock);
    const bool fresh = newFrame;
    if (fresh)
        std::memcpy(dst, data.data(), data.size());
    newFrame = false;
    return fresh;
}

bool FrameBuffer::copyCurrent(void *dst) const
{
    if (!dst)
        return false;
    std::lock_guard<std::mutex> guard(lock);
    if (data.empty())
        return false;
    std::memcpy(dst, data.data(), data.size());
    return true;
}

int FrameBuffer::takeFrameDelta()
{
    const quint32 now = frames.load(std::memory_order_relaxed);
    const quint32 delta = now - framesAtLastDelta;
    framesAtLastDelta = now;
    return int(delta);
}
