/*
 * Walks the bytes as a raw thermal stream of header and payload frames. It stops at a header that
 * fails to decode, which must name a reason, or at a short payload. Each decoded header must be in
 * range, re-encode to the same bytes and announce two bytes per pixel, for example 24 for 4 by 3.
 */
#include "fuzztargets.h"

#include "thermalstreamformat.h"

#include <cstring>
#include <string>

int fuzzThermalStream(const uint8_t *data, size_t size)
{
    using namespace ThermalStreamFormat;
    size_t at = 0;
    while (size - at >= kHeaderBytes) {
        FrameHeader header;
        std::string problem;
        if (!decodeHeader(data + at, &header, &problem)) {
            // The stream ends here, with a reason.
            FUZZ_CHECK(!problem.empty());
            break;
        }
        FUZZ_CHECK(header.width >= 1 && header.width <= kMaxSide);
        FUZZ_CHECK(header.height >= 1 && header.height <= kMaxSide);
        FUZZ_CHECK(header.payloadBytes == payloadBytesFor(header.width, header.height));
        FUZZ_CHECK(size_t(header.payloadBytes) == size_t(header.width) * size_t(header.height) * 2);
        // A header that reads is the one it is written as.
        unsigned char again[kHeaderBytes];
        encodeHeader(header, again);
        FUZZ_CHECK(std::memcmp(again, data + at, kHeaderBytes) == 0);
        at += kHeaderBytes;
        if (size - at < header.payloadBytes)
            break;
        at += header.payloadBytes;
    }
    return 0;
}
