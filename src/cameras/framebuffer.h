#pragma once

#include <QtGlobal>

#include <atomic>
#include <mutex>
#include <vector>

// The hand-over point between a camera's frame source (library callback or
// decoding thread) and the interface thread. The writer overwrites the one
// buffer with the newest frame and raises the new-frame flag; the reader takes
// each frame at most once. The lock covers the buffer and the flag and is held
// only for one copy in or out, so the interface thread never waits longer than
// one frame write.
//
// A std::mutex rather than QMutex so that ThreadSanitizer sees the ordering.
class FrameBuffer
{
public:
    FrameBuffer() = default;
    FrameBuffer(const FrameBuffer &) = delete;
    FrameBuffer &operator=(const FrameBuffer &) = delete;

    // Frees any old buffer and allocates a zeroed one of frameBytes; the
    // new-frame flag is cleared. The only allocation on the frame path.
    void allocate(qsizetype frameBytes);
    void release();
    qsizetype size() const;
    bool isAllocated() const { return size() > 0; }

    // Writer thread: replaces the frame. A frame whose length differs from
    // the buffer is dropped (false) and logged once per allocation, so a
    // driver that misreports its format never writes past the end.
    bool write(const void *frame, qsizetype frameBytes);

    // Writer thread: fill(uchar *dst, qsizetype bytes) converts a frame
    // straight into the buffer under the lock and returns whether it wrote
    // one; only then is the frame counted and flagged.
    template <typename Fill>
    bool writeWith(Fill &&fill)
    {
        std::lock_guard<std::mutex> guard(lock);
        if (data.empty())
            return false;
        if (!fill(data.data(), qsizetype(data.size())))
            return false;
        markWrittenLocked();
        return true;
    }

    // Reader: copies the frame into dst (room for size() bytes) when a new
    // one arrived since the last take; false leaves dst untouched.
    bool take(void *dst);

    // Reader: copies the buffer whatever the flag says and leaves the flag
    // alone; false when there is no buffer.
    bool copyCurrent(void *dst) const;

    // Reader thread only: frames written since the previous call.
    int takeFrameDelta();

    quint32 frameCount() const { return frames.load(std::memory_order_relaxed); }

private:
    void markWrittenLocked();

    mutable std::mutex lock;
    std::vector<uchar> data;
    bool newFrame = false;
    bool sizeMismatchLogged = false;
    // Written under the lock, read by takeFrameDelta without it.
    std::atomic<quint32> frames{0};
    quint32 framesAtLastDelta = 0;
};
