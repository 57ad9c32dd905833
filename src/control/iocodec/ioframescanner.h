#pragma once

#include <array>
#include <cstdint>

// Cuts fixed-length frames out of a serial byte stream. Bytes arrive in
// arbitrary pieces (a frame may be split across reads, noise may sit in
// front of it); whatever does not start a whole, checked frame is dropped
// one byte at a time so that the next real frame lines up again.
//
// Storage is fixed: nothing is allocated after construction, and no byte
// outside the filled part of the buffer is ever read.
class IoFrameScanner
{
public:
    static constexpr int kCapacityBytes = 1024;
    static constexpr int kMaxFrameBytes = 16;

    // frameBytes: length of the frames to cut (6 requests, 8 replies).
    explicit IoFrameScanner(int frameBytes);

    // Copies as much of `bytes` as fits; returns how many bytes were taken.
    int append(const uint8_t *bytes, int count);

    // Room left for append (the unparsed tail counts as used).
    int freeBytes() const;

    // Moves the next whole frame into `frame` (frameBytes bytes). False when
    // no whole frame is buffered; an incomplete tail stays for the next read.
    bool next(uint8_t *frame);

    // Bytes skipped while looking for a frame since the last call.
    int takeDroppedBytes();

    int bufferedBytes() const { return end - begin; }
    int frameBytes() const { return length; }
    void clear();

private:
    void compact();

    std::array<uint8_t, kCapacityBytes> buffer{};
    int length;
    int begin = 0;
    int end = 0;
    int dropped = 0;
};
