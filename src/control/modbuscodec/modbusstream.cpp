/*
 * Keeps a fixed-size window of received bytes between `begin` and `end`, and cuts frames from its
 * front. After any dropped byte, the stricter served-frame check decides what counts as a frame
 * start, until a whole frame is cut. `append` compacts first, so the free space always sits at the
 * end.
 */
#include "control/modbuscodec/modbusstream.h"

#include <algorithm>
#include <cstring>

int ModbusStreamBuffer::append(const uint8_t *bytes, int count)
{
    if (bytes == nullptr || count <= 0)
        return 0;
    // Compacting moves the unread bytes to the front, which invalidates any frame pointer handed
    // out earlier.
    compact();
    // If the buffer is full, this takes 0 bytes, and the caller sees that in the return value.
    const int taken = std::min(count, kCapacityBytes - end);
    std::memcpy(buffer.data() + end, bytes, static_cast<size_t>(taken));
    end += taken;
    return taken;
}

int ModbusStreamBuffer::next(const uint8_t **frame)
{
    while (end > begin) {
        const uint8_t *start = buffer.data() + begin;
        const size_t available = static_cast<size_t>(end - begin);
        const modbus::FrameCheck check =
            lost ? modbus::checkServedFrame(start, available) : modbus::checkFrame(start, available);
        if (check.state == modbus::FrameState::Incomplete)
            return 0;
        if (check.state == modbus::FrameState::NotAFrame) {
            // Drops a single byte, so a real frame that starts one byte later is still found.
            ++begin;
            ++dropped;
            lost = true;
            continue;
        }
        *frame = start;
        // Moves past the whole frame, so the next call starts at the following request. A write's
        // values are never scanned as a header.
        begin += check.bytes;
        lost = false;
        return check.bytes;
    }
    return 0;
}

int ModbusStreamBuffer::takeDroppedBytes()
{
    const int count = dropped;
    dropped = 0;
    return count;
}

void ModbusStreamBuffer::clear()
{
    begin = 0;
    end = 0;
    // The dropped count is left for `takeDroppedBytes` to report.
    lost = false;
}

void ModbusStreamBuffer::compact()
{
    if (begin == 0)
        return;
    const int remaining = end - begin;
    std::memmove(buffer.data(), buffer.data() + begin, static_cast<size_t>(remaining));
    begin = 0;
    end = remaining;
}
