/*
 * Builds and checks the IO board's frames. encode lays out head, command, payload, a zero
 * placeholder and tail, then fills in the checksum byte. decode accepts a buffer only when its
 * length matches exactly and isWholeIoFrame confirms head, tail and checksum. Poll replies pack
 * two 10-bit words into data bytes 0-1 and 2-3, low byte first, keeping only bits 0 and 1 of each
 * high byte. Read-value replies carry one 32-bit little-endian value across all four data bytes.
 */
#include "control/iocodec/ioframe.h"

namespace {

constexpr int kChecksumFromEnd = 2;  // checksum, then tail
constexpr int kBitsPerByte = 8;
constexpr uint8_t kHighInputBits = 0x03;  // bits 8 and 9 of a word in its second byte

uint16_t tenBitWord(uint8_t low, uint8_t high)
{
    // Example: low 0x34 and high 0xFE give 0xFE & 0x03 = 0x02, shifted to 0x200, so the word is
    // 0x234.
    return static_cast<uint16_t>(low | ((high & kHighInputBits) << kBitsPerByte));
}

}  // namespace

uint8_t checksum8(const uint8_t *bytes, size_t count)
{
    uint8_t sum = 0;
    // The sum wraps modulo 256: 0xF0 plus 0x20 gives 0x10.
    for (size_t i = 0; i < count; ++i)
        sum = static_cast<uint8_t>(sum + bytes[i]);
    return sum;
}

bool isWholeIoFrame(const uint8_t *bytes, size_t count, size_t frameBytes)
{
    // At least three bytes are needed so head, checksum and tail each have their own place. A
    // longer count is allowed, and only the first frameBytes bytes are checked, which lets the
    // scanner test a frame at the front of a longer buffer.
    if (bytes == nullptr || frameBytes < kChecksumFromEnd + 1 || count < frameBytes)
        return false;
    // The checksum sits just before the tail and covers every byte before it: bytes 0..3 of a
    // 6-byte request.
    const size_t checksumAt = frameBytes - kChecksumFromEnd;
    return bytes[0] == kIoFrameHead && bytes[frameBytes - 1] == kIoFrameTail
           && bytes[checksumAt] == checksum8(bytes, checksumAt);
}

std::array<uint8_t, kIoRequestBytes> IoRequestFrame::encode() const
{
    // The 0 holds the checksum's place until the line below fills it; the value goes low byte
    // first.
    std::array<uint8_t, kIoRequestBytes> bytes{kIoFrameHead, command,
                                               static_cast<uint8_t>(value & 0xFF),
                                               static_cast<uint8_t>(value >> kBitsPerByte), 0,
                                               kIoFrameTail};
    constexpr int checksumAt = kIoRequestBytes - kChecksumFromEnd;
    bytes[checksumAt] = checksum8(bytes.data(), checksumAt);
    return bytes;
}

bool IoRequestFrame::decode(const uint8_t *bytes, size_t count, IoRequestFrame *frame)
{
    if (frame == nullptr || count != kIoRequestBytes || !isWholeIoFrame(bytes, count, kIoRequestBytes))
        return false;
    frame->command = bytes[1];
    frame->value = static_cast<uint16_t>(bytes[2] | (bytes[3] << kBitsPerByte));
    return true;
}

IoRequestFrame IoRequestFrame::setOutputs(uint32_t rawOutputWord)
{
    // Example: raw 0x12345 is masked to 0x345, and setting bits 10..15 gives 0xFF45.
    return {IoSetOutputs, static_cast<uint16_t>((rawOutputWord & kIoWordMask) | kIoUnusedOutputBits)};
}

std::array<uint8_t, kIoReplyBytes> IoReplyFrame::encode() const
{
    std::array<uint8_t, kIoReplyBytes> bytes{kIoFrameHead, command, data[0], data[1],
                                             data[2], data[3], 0, kIoFrameTail};
    constexpr int checksumAt = kIoReplyBytes - kChecksumFromEnd;
    bytes[checksumAt] = checksum8(bytes.data(), checksumAt);
    return bytes;
}

bool IoReplyFrame::decode(const uint8_t *bytes, size_t count, IoReplyFrame *frame)
{
    if (frame == nullptr || count != kIoReplyBytes || !isWholeIoFrame(bytes, count, kIoReplyBytes))
        return false;
    frame->command = bytes[1];
    for (int i = 0; i < kIoDataBytes; ++i)
        frame->data[i] = bytes[2 + i];
    return true;
}

IoReplyFrame IoReplyFrame::pollReply(uint16_t inputs, uint16_t outputEcho)
{
    // Bits 10..15 of both words are dropped, so pollReply(0xFFFF, e).inputs() reads back 0x3FF.
    return {IoPoll,
            {static_cast<uint8_t>(inputs & 0xFF), static_cast<uint8_t>((inputs >> kBitsPerByte) & kHighInputBits),
             static_cast<uint8_t>(outputEcho & 0xFF),
             static_cast<uint8_t>((outputEcho >> kBitsPerByte) & kHighInputBits)}};
}

uint16_t IoReplyFrame::inputs() const
{
    return tenBitWord(data[0], data[1]);
}

uint16_t IoReplyFrame::outputEcho() const
{
    return tenBitWord(data[2], data[3]);
}

IoReplyFrame IoReplyFrame::valueReply(uint8_t command, uint32_t value)
{
    // Example: 0x01020304 becomes data {0x04, 0x03, 0x02, 0x01}; value() puts it back together in
    // the same order.
    return {command,
            {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
             static_cast<uint8_t>(value >> 24)}};
}

uint32_t IoReplyFrame::value() const
{
    return static_cast<uint32_t>(data[0]) | (static_cast<uint32_t>(data[1]) << 8)
           | (static_cast<uint32_t>(data[2]) << 16) | (static_cast<uint32_t>(data[3]) << 24);
}
