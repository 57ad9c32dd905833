/*
 * Checks the IO board reply scanner by scanning the same bytes twice, once offered whole and once
 * in the cycling piece sizes, and requires equal frames, dropped counts and leftovers. Every byte
 * must end up in a frame, among the dropped or still buffered, and each frame must decode and
 * re-encode to its own bytes.
 */
#include "fuzztargets.h"
#include "control/iocodec/ioframe.h"
#include "control/iocodec/ioframescanner.h"

#include <algorithm>
#include <vector>

namespace {

struct Outcome {
    std::vector<std::vector<uint8_t>> frames;
    int dropped = 0;
    int buffered = 0;
};

Outcome scanInPieces(const uint8_t *data, size_t size, bool whole)
{
    IoFrameScanner scanner(kIoReplyBytes);
    Outcome outcome;
    size_t at = 0;
    for (size_t piece = 0; at < size; ++piece) {
        // The scanner may take less than it is offered, so the next piece starts where it stopped;
        // piece sizes cycle 1, 7, 2, and so on, and wrap after ten.
        const size_t length = whole ? size - at : std::min(size - at, kFuzzPieces[piece % std::size(kFuzzPieces)]);
        const int taken = scanner.append(data + at, static_cast<int>(length));
        FUZZ_CHECK(taken >= 0 && size_t(taken) <= length);
        at += size_t(taken);
        std::vector<uint8_t> frame(kIoReplyBytes);
        while (scanner.next(frame.data())) {
            FUZZ_CHECK(isWholeIoFrame(frame.data(), frame.size(), kIoReplyBytes));
            outcome.frames.push_back(frame);
        }
        outcome.dropped += scanner.takeDroppedBytes();
        // After every whole frame was taken, at most a frame's start waits.
        FUZZ_CHECK(scanner.bufferedBytes() < kIoReplyBytes);
    }
    outcome.buffered = scanner.bufferedBytes();
    return outcome;
}

}  // namespace

int fuzzIoReplyScanner(const uint8_t *data, size_t size)
{
    const Outcome whole = scanInPieces(data, size, true);
    const Outcome pieces = scanInPieces(data, size, false);
    FUZZ_CHECK(whole.frames == pieces.frames);
    FUZZ_CHECK(whole.dropped == pieces.dropped);
    FUZZ_CHECK(whole.buffered == pieces.buffered);
    // Every input byte is counted exactly once: in a taken frame, among the dropped, or still
    // waiting in the buffer.
    FUZZ_CHECK(whole.frames.size() * kIoReplyBytes + size_t(whole.dropped) + size_t(whole.buffered) == size);
    for (const std::vector<uint8_t> &frame : whole.frames) {
        IoReplyFrame reply;
        FUZZ_CHECK(IoReplyFrame::decode(frame.data(), frame.size(), &reply));
        FUZZ_CHECK(reply.encode() == (std::array<uint8_t, kIoReplyBytes>{frame[0], frame[1], frame[2], frame[3],
                                                                         frame[4], frame[5], frame[6], frame[7]}));
    }
    return 0;
}
