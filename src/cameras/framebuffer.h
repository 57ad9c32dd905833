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
// A writer whose library leaves the frame in a buffer of ours in its own
// format stages it instead: the library writes into the staging area, the
// hand-over swaps it with the front one, and the reader's take unpacks it
// straight into the reader's buffer. The frame is then converted once on
// its way and never copied in between.
//
// A std::mutex rather than QMutex so that ThreadSanitizer sees the ordering.
class FrameBuffer
{
public:
    // Fills the reader's frame at dst from a staged frame.
    using Unpack = void (*)(uchar *dst, const uchar *staged, int width, int height);

    FrameBuffer() = default;
    FrameBuffer(const FrameBuffer &) = delete;
    FrameBuffer &operator=(const FrameBuffer &) = delete;

    // Frees any old buffer and allocates a zeroed one of frameBytes; the
    // new-frame flag is cleared and any staged frame dropped. The only
    // allocation on the frame path but the staging areas' first use.
    void allocate(qsizetype frameBytes);
    void release();
    qsizetype size() const;
    bool isAllocated() const { return size() > 0; }

    // Writer thread: the moment the exposure of the next frame written began,
    // at the latest, in monotonicUs() (0: unknown, the frame counts as begun
    // when it is written). A library that knows when its frame was taken
    // says so before handing the frame over.
    void stampNextFrame(qint64 capturedUs) { nextCapturedUs = capturedUs; }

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

    // Writer thread: the area of at least stagedBytes the next frame is
    // staged in, the writer's alone until handOverStaged. Null before
    // allocate.
    uchar *stagingArea(qsizetype stagedBytes);
    // Writer thread: the staged frame (width x height, unpacked by `unpack`
    // into size() bytes) becomes the newest frame. From the first one on the
    // buffer holds staged frames only; write and writeWith then drop theirs.
    void handOverStaged(Unpack unpack, int width, int height);

    // Reader: copies the frame into dst (room for size() bytes) when a new
    // one arrived since the last take; false leaves dst untouched. With
    // capturedUs: the moment that frame's exposure began, at the latest
    // (see stampNextFrame), told with the same frame under the same lock.
    bool take(void *dst, qint64 *capturedUs = nullptr);

    // Reader: copies the buffer whatever the flag says and leaves the flag
    // alone; false when there is no buffer.
    bool copyCurrent(void *dst) const;

    // Reader thread only: frames written since the previous call.
    int takeFrameDelta();

    quint32 frameCount() const { return frames.load(std::memory_order_relaxed); }
    // Any thread: when the newest frame was written, on clockMs()'s clock;
    // 0 before the first. Taking frames leaves it alone, and a new
    // allocation keeps it: it tells when the source last delivered.
    qint64 lastWriteMs() const { return lastWrite.load(std::memory_order_relaxed); }
    // The clock frame times are told on: a monotonic one, in milliseconds.
    static qint64 clockMs();
    // Any thread: the time between the last two frames written, in
    // microseconds (0 before the second); a new allocation keeps it.
    qint64 framePeriodUs() const { return period.load(std::memory_order_relaxed); }

private:
    void markWrittenLocked();
    // The newest frame into dst, under the lock.
    void readLocked(void *dst) const;

    mutable std::mutex lock;
    std::vector<uchar> data;
    qsizetype frameBytes = 0;
    // Staged frames: the front one is the newest; the back one is the
    // writer's alone (kept through allocate, swapped only by handOverStaged).
    std::vector<uchar> stagedFront;
    std::vector<uchar> stagedBack;
    Unpack unpack = nullptr;  // set while the front holds a frame
    int stagedWidth = 0;
    int stagedHeight = 0;
    bool newFrame = false;
    bool sizeMismatchLogged = false;
    // Written under the lock, read by takeFrameDelta without it.
    std::atomic<quint32> frames{0};
    std::atomic<qint64> lastWrite{0};
    std::atomic<qint64> period{0};
    qint64 lastWriteUs = 0;    // under the lock
    qint64 capturedUs = 0;     // of the newest frame, under the lock
    qint64 nextCapturedUs = 0;  // the writer's alone
    quint32 framesAtLastDelta = 0;
};
