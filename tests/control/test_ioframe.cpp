/*
 * Tests the I/O board's six-byte request frames, its reply frames, their one-byte checksum, and
 * IoFrameScanner, which cuts whole frames of one fixed size out of a byte stream. Request frames
 * round-trip through encode and decode. Reply frames are checked field by field and must be
 * rejected without side effects when damaged. The scanner tests append bytes in chunks, drain
 * frames with next until it returns false, and read back how many bytes were skipped or are still
 * buffered.
 */
#include "iocases.h"
#include "control/iocodec/ioframe.h"
#include "control/iocodec/ioframescanner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// encode returns a fixed-size array; copying it into a vector lets EXPECT_EQ compare and print it
// against the literal byte lists.
template <size_t N>
Bytes toBytes(const std::array<uint8_t, N> &frame)
{
    return Bytes(frame.begin(), frame.end());
}

using iocases::join;
using iocases::kReply105;

// The sum wraps modulo 256: 0xFF + 0xFF + 0x02 = 0x200 gives 0x00, and the poll head 0x5F + 0x02
// gives 0x61. An empty range sums to 0.
TEST(IoFrame, ChecksumIsTheByteSumWithoutCarry)
{
    const Bytes empty;
    const Bytes pollHead = {0x5F, 0x02, 0x00, 0x00};
    const Bytes overflow = {0xFF, 0xFF, 0x02};
    EXPECT_EQ(checksum8(empty.data(), 0), 0x00);
    EXPECT_EQ(checksum8(pollHead.data(), pollHead.size()), 0x61);
    EXPECT_EQ(checksum8(overflow.data(), overflow.size()), 0x00);
}

struct RequestCase {
    const char *name;
    IoRequestFrame frame;
    Bytes bytes;
};

// Each frame is head 0x5F, command, two value bytes, checksum of the first four, tail 0xF5. For
// setOutputs(0x005) the high byte is 0xFC: bits 8 and 9 are clear and the bits above them are set,
// and 0x5F + 0x01 + 0x05 + 0xFC = 0x161 gives checksum 0x61.
TEST(IoFrame, RequestsEncodeToTheBoardsBytes)
{
    const RequestCase cases[] = {
        {"poll", IoRequestFrame::poll(), {0x5F, 0x02, 0x00, 0x00, 0x61, 0xF5}},
        {"outputs 1 and 3 high, bits 10..15 set", IoRequestFrame::setOutputs(0x005),
         {0x5F, 0x01, 0x05, 0xFC, 0x61, 0xF5}},
        {"idle outputs all at 1", IoRequestFrame::setOutputs(0xFFFFFFFFu), {0x5F, 0x01, 0xFF, 0xFF, 0x5E, 0xF5}},
        {"first read value", {IoReadValueFirst, 0}, {0x5F, 0x03, 0x00, 0x00, 0x62, 0xF5}},
        {"second read value", {IoReadValueSecond, 0}, {0x5F, 0x04, 0x00, 0x00, 0x63, 0xF5}},
    };
    // Every case must also decode back to the same command and value, so encode and decode agree
    // on the byte layout.
    for (const RequestCase &c : cases) {
        EXPECT_EQ(toBytes(c.frame.encode()), c.bytes) << c.name;
        IoRequestFrame decoded;
        ASSERT_TRUE(IoRequestFrame::decode(c.bytes.data(), c.bytes.size(), &decoded)) << c.name;
        EXPECT_EQ(decoded.command, c.frame.command) << c.name;
        EXPECT_EQ(decoded.value, c.frame.value) << c.name;
    }
}

// The reply must survive decode, yield both ten-bit fields, and be rebuilt byte for byte by
// pollReply.
TEST(IoFrame, PollReplyGivesInputsAndOutputEcho)
{
    IoReplyFrame reply;
    ASSERT_TRUE(IoReplyFrame::decode(kReply105.data(), kReply105.size(), &reply));
    EXPECT_EQ(reply.command, IoPoll);
    EXPECT_EQ(reply.inputs(), 0x105);  // inputs 1, 3 and 9
    EXPECT_EQ(reply.outputEcho(), 0x105);
    EXPECT_EQ(toBytes(IoReplyFrame::pollReply(0x105, 0x105).encode()), kReply105);
}

// Inputs come from data[0] (low) and data[1] (high), the echo from data[2] and data[3]; only the
// two low bits of each high byte count. 0xFE & 0x03 = 0x02 gives 0x200, 0xFD & 0x03 = 0x01 gives
// 0x100.
TEST(IoFrame, HighByteBitsAboveTheTenthAreIgnored)
{
    const IoReplyFrame reply{IoPoll, {0x00, 0xFE, 0x00, 0xFD}};
    EXPECT_EQ(reply.inputs(), 0x200);
    EXPECT_EQ(reply.outputEcho(), 0x100);
}

// The lowest byte goes first: 0x12345678 puts 0x78 in data[0] and 0x12 in data[3].
TEST(IoFrame, ReadValueReplyIsLittleEndian)
{
    const IoReplyFrame reply = IoReplyFrame::valueReply(IoReadValueFirst, 0x12345678);
    EXPECT_EQ(reply.data[0], 0x78);
    EXPECT_EQ(reply.data[3], 0x12);
    IoReplyFrame decoded;
    const auto bytes = reply.encode();
    ASSERT_TRUE(IoReplyFrame::decode(bytes.data(), bytes.size(), &decoded));
    EXPECT_EQ(decoded.value(), 0x12345678u);
}

// The reply is preset to command 0x7E so a decode that writes anything before rejecting would
// show.
TEST(IoFrame, DamagedRepliesAreRejected)
{
    for (const iocases::DamagedReply &c : iocases::damagedReplies()) {
        IoReplyFrame reply{0x7E, {1, 2, 3, 4}};
        EXPECT_FALSE(IoReplyFrame::decode(c.bytes.data(), c.bytes.size(), &reply)) << c.name;
        EXPECT_EQ(reply.command, 0x7E) << c.name << ": untouched on rejection";
    }
    IoReplyFrame reply;
    // A null buffer is rejected even when the length is right.
    EXPECT_FALSE(IoReplyFrame::decode(nullptr, kIoReplyBytes, &reply));
}

// Feeds each chunk as one read and collects every frame that comes out.
struct ScanOutcome {
    // Every frame next returned, in order.
    std::vector<Bytes> frames;
    // Sum of takeDroppedBytes taken after each chunk.
    int dropped = 0;
    // Bytes still held after the last chunk, such as the start of an unfinished frame.
    int leftOver = 0;
};

// One scanner sized for reply frames sees every chunk, so a frame split across chunks is joined.
// After each chunk, next is called until no whole frame is left.
ScanOutcome scan(const std::vector<Bytes> &chunks)
{
    IoFrameScanner scanner(kIoReplyBytes);
    ScanOutcome outcome;
    for (const Bytes &chunk : chunks) {
        // append returns how many bytes it took; a short count here would mean the buffer filled
        // up.
        EXPECT_EQ(scanner.append(chunk.data(), static_cast<int>(chunk.size())), static_cast<int>(chunk.size()));
        Bytes frame(kIoReplyBytes);
        while (scanner.next(frame.data()))
            outcome.frames.push_back(frame);
        outcome.dropped += scanner.takeDroppedBytes();
    }
    outcome.leftOver = scanner.bufferedBytes();
    return outcome;
}

// Every frame found must equal kReply105; the case also fixes how many frames, skipped bytes and
// left-over bytes to expect.
TEST(IoFrameScanner, LinesUpOnTheNextWholeFrame)
{
    for (const iocases::ScanCase &c : iocases::scanCases()) {
        const ScanOutcome outcome = scan(c.chunks);
        EXPECT_EQ(outcome.frames.size(), c.frames) << c.name;
        for (const Bytes &frame : outcome.frames)
            EXPECT_EQ(frame, kReply105) << c.name;
        EXPECT_EQ(outcome.dropped, c.dropped) << c.name;
        EXPECT_EQ(outcome.leftOver, c.leftOver) << c.name;
    }
}

// Only kCapacityBytes of the input are taken. Every byte is a head byte, but no whole frame forms,
// so the scanner keeps the last kIoReplyBytes - 1 bytes, each of which could still begin a frame,
// and drops the rest: with capacity C and frame size R, C - (R - 1) bytes are dropped.
TEST(IoFrameScanner, TakesNoMoreThanItsBufferHolds)
{
    IoFrameScanner scanner(kIoReplyBytes);
    const Bytes heads(IoFrameScanner::kCapacityBytes + 100, kIoFrameHead);
    EXPECT_EQ(scanner.append(heads.data(), static_cast<int>(heads.size())), IoFrameScanner::kCapacityBytes);
    EXPECT_EQ(scanner.freeBytes(), 0);
    Bytes frame(kIoReplyBytes);
    EXPECT_FALSE(scanner.next(frame.data()));
    EXPECT_EQ(scanner.bufferedBytes(), kIoReplyBytes - 1);  // a possible frame start is kept
    EXPECT_EQ(scanner.takeDroppedBytes(), IoFrameScanner::kCapacityBytes - (kIoReplyBytes - 1));
}

// Zeros followed by one frame whose last byte is the buffer's last byte: the frame must be found
// and leave the buffer empty.
TEST(IoFrameScanner, AFrameEndingExactlyAtTheBufferEndIsFound)
{
    IoFrameScanner scanner(kIoReplyBytes);
    Bytes full(IoFrameScanner::kCapacityBytes - kIoReplyBytes, 0x00);
    full.insert(full.end(), kReply105.begin(), kReply105.end());
    ASSERT_EQ(scanner.append(full.data(), static_cast<int>(full.size())), IoFrameScanner::kCapacityBytes);
    Bytes frame(kIoReplyBytes);
    ASSERT_TRUE(scanner.next(frame.data()));
    EXPECT_EQ(frame, kReply105);
    EXPECT_EQ(scanner.bufferedBytes(), 0);
}

// A scanner sized for requests: the leading 0x00 and stray tail 0xF5 are skipped (2 dropped
// bytes), then the poll and setOutputs frames come out in order.
TEST(IoFrameScanner, CutsRequestsForTheBoardSide)
{
    IoFrameScanner scanner(kIoRequestBytes);
    const Bytes stream = join({{0x00, 0xF5}, toBytes(IoRequestFrame::poll().encode()),
                               toBytes(IoRequestFrame::setOutputs(0x3FF).encode())});
    scanner.append(stream.data(), static_cast<int>(stream.size()));
    std::vector<uint8_t> commands;
    Bytes frame(kIoRequestBytes);
    while (scanner.next(frame.data())) {
        IoRequestFrame request;
        ASSERT_TRUE(IoRequestFrame::decode(frame.data(), frame.size(), &request));
        commands.push_back(request.command);
    }
    EXPECT_EQ(commands, (std::vector<uint8_t>{IoPoll, IoSetOutputs}));
    EXPECT_EQ(scanner.takeDroppedBytes(), 2);
}

}  // namespace
