/*
 * Encodes and decodes the 16-byte frame header one byte at a time, so the result is the same on
 * any host byte order and alignment. decodeHeader checks in order the magic, the side range, then
 * that the payload length equals payloadBytesFor(width, height). encodeHeader writes whatever it
 * is given without checks.
 */
#include "thermalstreamformat.h"

#include <cstring>

namespace ThermalStreamFormat {

namespace {

// Byte offsets of the fields after the 4-byte magic.
constexpr std::size_t kWidthAt = 4;
constexpr std::size_t kHeightAt = 6;
constexpr std::size_t kSequenceAt = 8;
constexpr std::size_t kPayloadAt = 12;
constexpr int kBitsPerByte = 8;

void put16(unsigned char *out, unsigned value)
{
    out[0] = static_cast<unsigned char>(value & 0xFF);
    out[1] = static_cast<unsigned char>((value >> kBitsPerByte) & 0xFF);
}

void put32(unsigned char *out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<unsigned char>((value >> (kBitsPerByte * i)) & 0xFF);
}

unsigned get16(const unsigned char *in)
{
    // Low byte first: bytes 0x80 0x02 give 0x0280 = 640.
    return unsigned(in[0]) | (unsigned(in[1]) << kBitsPerByte);
}

uint32_t get32(const unsigned char *in)
{
    uint32_t value = 0;
    // Built from the last byte down, so in[0] ends up as the lowest byte.
    for (int i = 3; i >= 0; --i)
        value = (value << kBitsPerByte) | in[i];
    return value;
}

}  // namespace

uint32_t payloadBytesFor(int width, int height)
{
    // 640x480 gives 614400. The largest accepted frame, 4096x4096, gives 33554432, which fits in
    // uint32_t.
    return uint32_t(width) * uint32_t(height) * 2u;
}

void encodeHeader(const FrameHeader &header, unsigned char *out)
{
    std::memcpy(out, kMagic, sizeof kMagic);
    put16(out + kWidthAt, unsigned(header.width));
    put16(out + kHeightAt, unsigned(header.height));
    put32(out + kSequenceAt, header.sequence);
    put32(out + kPayloadAt, header.payloadBytes);
}

bool decodeHeader(const unsigned char *in, FrameHeader *header, std::string *problem)
{
    // problem may be null; the reason is then dropped.
    auto fail = [problem](const char *why) {
        if (problem)
            *problem = why;
        return false;
    };
    if (std::memcmp(in, kMagic, sizeof kMagic) != 0)
        return fail("no frame magic");
    FrameHeader h;
    h.width = int(get16(in + kWidthAt));
    h.height = int(get16(in + kHeightAt));
    h.sequence = get32(in + kSequenceAt);
    h.payloadBytes = get32(in + kPayloadAt);
    if (h.width <= 0 || h.height <= 0 || h.width > kMaxSide || h.height > kMaxSide)
        return fail("frame size out of range");
    if (h.payloadBytes != payloadBytesFor(h.width, h.height))
        return fail("payload length does not match the frame size");
    // On failure *header is left untouched. A null header checks the bytes only.
    if (header)
        *header = h;
    return true;
}

}  // namespace ThermalStreamFormat
