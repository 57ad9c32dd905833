/*
 * Keeps received bytes in a fixed buffer between begin and end. append moves the unread part to
 * the front and copies what fits, next steps begin forward until a whole checked frame starts
 * there, and takeDroppedBytes reports the skipped bytes.
 */
#include "control/iocodec/ioframescanner.h"

#include "control/iocodec/ioframe.h"

#include <algorithm>
#include <cstring>

IoFrameScanner::IoFrameScanner(int frameBytes)
    : length(std::clamp(frameBytes, 1, kMaxFrameBytes))
{
}

int IoFrameScanner::append(const uint8_t *bytes, int count)
{
    if (bytes == nullptr || count <= 0)
        return 0;
    compact();
    // Bytes beyond the free room are not taken; the caller must hand them over again, as receive
    // does in its loop.
    const int taken = std::min(count, kCapacityBytes - end);
    std::memcpy(buffer.data() + end, bytes, static_cast<size_t>(taken));
    end += taken;
    return taken;
}

int IoFrameScanner::freeBytes() const
{
    return kCapacityBytes - bufferedBytes();
}

bool IoFrameScanner::next(uint8_t *frame)
{
    while (end - begin >= length) {
        const uint8_t *candidate = buffer.data() + begin;
        if (isWholeIoFrame(candidate, static_cast<size_t>(end - begin), static_cast<size_t>(length))) {
            std::memcpy(frame, candidate, static_cast<size_t>(length));
            begin += length;
            return true;
        }
        // Only one byte is dropped, because a real frame may start at the very next one.
        ++begin;
        ++dropped;
    }
    return false;
}

int IoFrameScanner::takeDroppedBytes()
{
    const int count = dropped;
    dropped = 0;
    return count;
}

void IoFrameScanner::clear()
{
    // The dropped count is kept; only takeDroppedBytes resets it.
    begin = 0;
    end = 0;
}

void IoFrameScanner::compact()
{
    if (begin == 0)
        return;
    const int remaining = end - begin;
    std::memmove(buffer.data(), buffer.data() + begin, static_cast<size_t>(remaining));
    begin = 0;
    end = remaining;
}
