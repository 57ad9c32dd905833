#pragma once

#include "control/modbuscodec/modbusadu.h"

#include <array>
#include <cstdint>

// The receive side of one Modbus TCP connection. Bytes arrive in arbitrary
// pieces; a frame is cut by its MBAP header once every one of its bytes is
// there, so a request split over several arrivals is answered when it is
// complete, and the values of a write are never searched for other
// requests. When the bytes at the front start no frame (a master that lost
// track, or noise), they are dropped one at a time until a request this
// server answers lines up again.
//
// Storage is fixed: one buffer per connection, nothing allocated after
// construction, and no byte outside the filled part is ever read.
class ModbusStreamBuffer
{
public:
    // Room for several pipelined requests of the largest size.
    static constexpr int kCapacityBytes = 4 * modbus::kMaxFrameBytes;

    // Copies as much of `bytes` as fits; returns how many were taken.
    int append(const uint8_t *bytes, int count);
    int freeBytes() const { return kCapacityBytes - bufferedBytes(); }

    // Points `frame` at the next whole frame (valid until the next append
    // or next) and returns its size; 0 when no whole frame is buffered.
    int next(const uint8_t **frame);

    // Bytes dropped while lining up since the last call.
    int takeDroppedBytes();

    int bufferedBytes() const { return end - begin; }
    void clear();

private:
    void compact();

    std::array<uint8_t, kCapacityBytes> buffer{};
    int begin = 0;
    int end = 0;
    int dropped = 0;
    bool lost = false;  // bytes were dropped since the last whole frame
};
