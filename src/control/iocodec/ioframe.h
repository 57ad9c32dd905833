#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The IO board's serial frames. The monitor sends 6-byte requests, the board
// answers with 8-byte replies; both start with 0x5F, end with 0xF5 and carry
// an 8-bit additive checksum (carry dropped) of every byte before it.

constexpr uint8_t kIoFrameHead = 0x5F;
constexpr uint8_t kIoFrameTail = 0xF5;
constexpr int kIoRequestBytes = 6;
constexpr int kIoReplyBytes = 8;
constexpr int kIoDataBytes = 4;

// Inputs and outputs are 10-bit words: bit n-1 is input (output) n.
constexpr int kIoWordBits = 10;
constexpr uint16_t kIoWordMask = 0x03FF;
// The board ignores bits 10..15 of a set-outputs value; they go out as 1.
constexpr uint16_t kIoUnusedOutputBits = 0xFC00;

enum IoCommand : uint8_t {
    IoSetOutputs = 1,
    IoPoll = 2,
    IoReadValueFirst = 3,
    IoReadValueSecond = 4,
};

// 8-bit sum of `count` bytes, carry dropped.
uint8_t checksum8(const uint8_t *bytes, size_t count);

// True when `bytes` holds one whole frame of `frameBytes` bytes: head, tail
// and checksum in place. Reads nothing when `count` is shorter.
bool isWholeIoFrame(const uint8_t *bytes, size_t count, size_t frameBytes);

struct IoRequestFrame {
    uint8_t command = 0;
    uint16_t value = 0;

    std::array<uint8_t, kIoRequestBytes> encode() const;
    // False (and `frame` untouched) unless `bytes` is one whole request.
    static bool decode(const uint8_t *bytes, size_t count, IoRequestFrame *frame);

    static IoRequestFrame poll() { return {IoPoll, 0}; }
    // The raw output word as the board takes it: bits 0..9, the rest set.
    static IoRequestFrame setOutputs(uint32_t rawOutputWord);
    // The 10 output bits a set-outputs value carries.
    uint16_t outputBits() const { return value & kIoWordMask; }
};

struct IoReplyFrame {
    uint8_t command = 0;
    std::array<uint8_t, kIoDataBytes> data{};

    std::array<uint8_t, kIoReplyBytes> encode() const;
    // False (and `frame` untouched) unless `bytes` is one whole reply.
    static bool decode(const uint8_t *bytes, size_t count, IoReplyFrame *frame);

    // Poll reply: the 10-bit input word and the board's echo of its outputs.
    static IoReplyFrame pollReply(uint16_t inputs, uint16_t outputEcho);
    uint16_t inputs() const;
    uint16_t outputEcho() const;

    // Read-value reply: a 32-bit little-endian value.
    static IoReplyFrame valueReply(uint8_t command, uint32_t value);
    uint32_t value() const;
};
