#include "ioboardprotocol.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kIdleOutputs = 0xFFFFFFFFu;  // every output idles at 1

Bytes pollReply(uint16_t inputs, uint16_t echo)
{
    const auto frame = IoReplyFrame::pollReply(inputs, echo).encode();
    return Bytes(frame.begin(), frame.end());
}

Bytes join(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes &part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

IoReceiveResult receive(IoBoardProtocol &protocol, const Bytes &bytes, uint32_t wanted = kIdleOutputs)
{
    return protocol.receive(bytes.data(), static_cast<int>(bytes.size()), wanted);
}

TEST(IoBoardProtocol, EveryRoundOf210RequestsHasOneOfEachReadValue)
{
    IoBoardProtocol protocol;
    std::map<int, IoCommand> notPolls;
    int polls = 0;
    for (int request = 1; request <= 2 * IoBoardProtocol::kPassesPerRound; ++request) {
        const IoCommand command = protocol.nextRequest();
        if (command == IoPoll)
            ++polls;
        else
            notPolls[request] = command;
    }
    const std::map<int, IoCommand> expected = {
        {200, IoReadValueFirst}, {210, IoReadValueSecond}, {410, IoReadValueFirst}, {420, IoReadValueSecond}};
    EXPECT_EQ(notPolls, expected);
    EXPECT_EQ(polls, 2 * 208);
    EXPECT_EQ(protocol.passInRound(), 0);
}

struct EchoCase {
    const char *name;
    Bytes read;
    uint32_t wanted;
    bool resend;
};

TEST(IoBoardProtocol, OutputsAreResentOnlyWhenTheEchoDisagrees)
{
    const EchoCase cases[] = {
        {"echo matches the idle word", pollReply(0, 0x3FF), kIdleOutputs, false},
        {"board still at power-up levels", pollReply(0, 0x000), kIdleOutputs, true},
        {"one output differs", pollReply(0, 0x3FB), kIdleOutputs, true},
        {"bits above the tenth are not compared", pollReply(0, 0x3FB), 0xFFFFFC00u | 0x3FB, false},
        {"two disagreeing replies in one read ask once", join({pollReply(0, 0), pollReply(0, 1)}), kIdleOutputs,
         true},
        {"a read-value reply carries no echo", [] {
             const auto f = IoReplyFrame::valueReply(IoReadValueFirst, 0).encode();
             return Bytes(f.begin(), f.end());
         }(),
         kIdleOutputs, false},
    };
    for (const EchoCase &c : cases) {
        IoBoardProtocol protocol;
        EXPECT_EQ(receive(protocol, c.read, c.wanted).outputsDiffer, c.resend) << c.name;
    }
}

// The first reply makes the inputs known, even when they are all 0: until
// then the monitor knows nothing of the machine.
TEST(IoBoardProtocol, TheFirstReplyTellsTheInputsAndEqualInputsAfterItReportNoChange)
{
    IoBoardProtocol protocol;
    EXPECT_TRUE(receive(protocol, pollReply(0, 0x3FF)).inputChanged);
    EXPECT_FALSE(receive(protocol, pollReply(0, 0x3FF)).inputChanged);
    const IoReceiveResult changed = receive(protocol, pollReply(0x105, 0x3FF));
    EXPECT_TRUE(changed.inputChanged);
    EXPECT_EQ(changed.inputWord, 0x105);
    EXPECT_FALSE(receive(protocol, join({pollReply(0x105, 0x3FF), pollReply(0x105, 0x3FF)})).inputChanged);
}

struct FaultCase {
    const char *name;
    std::vector<Bytes> reads;
};

TEST(IoBoardProtocol, LineFaultsStillGiveExactlyOneChange)
{
    const Bytes reply = pollReply(0x001, 0x3FF);
    Bytes badChecksum = reply;
    badChecksum[6] = static_cast<uint8_t>(badChecksum[6] + 1);
    const Bytes noise = {0xF5, 0x5F, 0x5F, 0x13, 0xF5, 0xAA, 0x5F};
    const Bytes head(reply.begin(), reply.begin() + 5);
    const Bytes tail(reply.begin() + 5, reply.end());
    const FaultCase cases[] = {
        {"noise bytes", {join({noise, reply}), reply}},
        {"bad checksum, then the good reply", {badChecksum, reply, reply}},
        {"a reply split across two reads", {head, tail, reply}},
    };
    for (const FaultCase &c : cases) {
        IoBoardProtocol protocol;
        int changes = 0;
        for (const Bytes &read : c.reads)
            changes += receive(protocol, read).inputChanged ? 1 : 0;
        EXPECT_EQ(changes, 1) << c.name;
        EXPECT_EQ(protocol.knownInputWord(), 0x001) << c.name;
    }
}

TEST(IoBoardProtocol, ALargeReadLosesNoReply)
{
    IoBoardProtocol protocol;
    Bytes flood;
    constexpr int kReplies = 300;  // 2400 bytes, more than twice the receive buffer
    for (int i = 0; i < kReplies; ++i) {
        const Bytes one = pollReply(static_cast<uint16_t>(i & 0x3FF), 0x3FF);
        flood.insert(flood.end(), one.begin(), one.end());
    }
    const IoReceiveResult result = receive(protocol, flood);
    EXPECT_EQ(result.frames, kReplies);
    EXPECT_EQ(result.droppedBytes, 0);
    EXPECT_EQ(result.inputWord, kReplies - 1);
}

TEST(IoBoardProtocol, ANewSessionDropsPartialBytesButKeepsTheInputs)
{
    IoBoardProtocol protocol;
    receive(protocol, pollReply(0x003, 0x3FF));
    const Bytes reply = pollReply(0x000, 0x3FF);
    receive(protocol, Bytes(reply.begin(), reply.begin() + 5));
    protocol.nextRequest();
    protocol.restartSession();
    EXPECT_EQ(protocol.passInRound(), 0);
    EXPECT_EQ(protocol.knownInputWord(), 0x003);
    // The stale head must not combine with the next session's bytes.
    const IoReceiveResult result = receive(protocol, Bytes(reply.begin() + 5, reply.end()));
    EXPECT_EQ(result.frames, 0);
    EXPECT_FALSE(result.inputChanged);
}

}  // namespace
