#include "control/ioboardprotocol.h"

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

Bytes valueReply()
{
    const auto frame = IoReplyFrame::valueReply(IoReadValueFirst, 0).encode();
    return Bytes(frame.begin(), frame.end());
}

Bytes setOutputsReply()
{
    IoReplyFrame frame;
    frame.command = IoSetOutputs;
    const auto bytes = frame.encode();
    return Bytes(bytes.begin(), bytes.end());
}

Bytes join(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes &part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

IoReceiveResult receive(IoBoardProtocol &protocol, const Bytes &bytes, uint32_t wanted = kIdleOutputs,
                        int64_t nowMs = 0)
{
    return protocol.receive(bytes.data(), static_cast<int>(bytes.size()), wanted, nowMs);
}

// One poll leaves and its reply comes back: the way every test below talks
// to the board unless it is about requests and replies out of step.
IoReceiveResult poll(IoBoardProtocol &protocol, const Bytes &reply, uint32_t wanted = kIdleOutputs)
{
    protocol.requestSent(IoPoll, 0, 0);
    return receive(protocol, reply, wanted);
}

void sendOutputs(IoBoardProtocol &protocol, uint16_t raw)
{
    protocol.requestSent(IoSetOutputs, IoRequestFrame::setOutputs(raw).value, 0);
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

// Before the first word of a session the board's echo decides: a board that
// already holds the wanted word is sent nothing.
TEST(IoBoardProtocol, TheFirstEchoDecidesWhetherTheOutputsAreSent)
{
    const EchoCase cases[] = {
        {"echo matches the idle word", pollReply(0, 0x3FF), kIdleOutputs, false},
        {"board still at power-up levels", pollReply(0, 0x000), kIdleOutputs, true},
        {"one output differs", pollReply(0, 0x3FB), kIdleOutputs, true},
        {"bits above the tenth are not compared", pollReply(0, 0x3FB), 0xFFFFFC00u | 0x3FB, false},
    };
    for (const EchoCase &c : cases) {
        IoBoardProtocol protocol;
        EXPECT_FALSE(protocol.outputsToSend(c.wanted).has_value()) << c.name << ": nothing before an echo";
        EXPECT_EQ(poll(protocol, c.read, c.wanted).outputsDiffer, c.resend) << c.name;
        EXPECT_EQ(protocol.outputsToSend(c.wanted).has_value(), c.resend) << c.name;
    }
    IoBoardProtocol protocol;
    protocol.requestSent(IoReadValueFirst, 0, 0);
    EXPECT_FALSE(receive(protocol, valueReply()).outputsDiffer) << "a read-value reply carries no echo";
}

// Once the board heard a word, a changed one goes out at once; a poll that
// left after it and echoes another word asks for it again, one that left
// before says nothing about it.
TEST(IoBoardProtocol, AChangedWordGoesOutAtOnceAndAgainOnlyAfterAnEchoThatCouldKnowIt)
{
    IoBoardProtocol protocol;
    ASSERT_FALSE(poll(protocol, pollReply(0, 0x3FF)).outputsDiffer);
    EXPECT_FALSE(protocol.outputsToSend(kIdleOutputs).has_value());

    const uint32_t alarm = 0x3FB;
    protocol.requestSent(IoPoll, 0, 0);  // under way before the word
    ASSERT_EQ(protocol.outputsToSend(alarm), std::optional<uint16_t>(0x3FB)) << "a new word leaves at once";
    sendOutputs(protocol, 0x3FB);
    EXPECT_FALSE(protocol.outputsToSend(alarm).has_value());
    EXPECT_FALSE(receive(protocol, join({setOutputsReply(), pollReply(0, 0x3FF)}), alarm).outputsDiffer)
        << "the poll that left before the word still shows the old one";
    EXPECT_FALSE(protocol.outputsToSend(alarm).has_value());

    EXPECT_TRUE(poll(protocol, pollReply(0, 0x3FF), alarm).outputsDiffer) << "a later poll: the board did not take it";
    EXPECT_EQ(protocol.outputsToSend(alarm), std::optional<uint16_t>(0x3FB));
    EXPECT_EQ(protocol.echoMisses(), 1);
    sendOutputs(protocol, 0x3FB);
    EXPECT_FALSE(poll(protocol, pollReply(0, 0x3FB), alarm).outputsDiffer);
    EXPECT_EQ(protocol.echoMisses(), 0);
    EXPECT_FALSE(protocol.outputsToSend(alarm).has_value());
}

// A board that keeps echoing another word: every echo asks for the word
// again and the misses add up, so the link can tell a stuck board.
TEST(IoBoardProtocol, EchoesThatKeepDifferingAddUp)
{
    IoBoardProtocol protocol;
    poll(protocol, pollReply(0, 0x3FF));
    for (int i = 1; i <= 5; ++i) {
        sendOutputs(protocol, 0x3FB);
        EXPECT_TRUE(poll(protocol, pollReply(0, 0x3FF), 0x3FB).outputsDiffer);
        EXPECT_EQ(protocol.echoMisses(), i);
    }
}

// The first reply makes the inputs known, even when they are all 0: until
// then the monitor knows nothing of the machine.
TEST(IoBoardProtocol, TheFirstReplyTellsTheInputsAndEqualInputsAfterItReportNoChange)
{
    IoBoardProtocol protocol;
    EXPECT_TRUE(poll(protocol, pollReply(0, 0x3FF)).inputChanged);
    EXPECT_FALSE(poll(protocol, pollReply(0, 0x3FF)).inputChanged);
    const IoReceiveResult changed = poll(protocol, pollReply(0x105, 0x3FF));
    EXPECT_TRUE(changed.inputChanged);
    EXPECT_EQ(changed.inputWord, 0x105);
    protocol.requestSent(IoPoll, 0, 0);
    EXPECT_FALSE(poll(protocol, join({pollReply(0x105, 0x3FF), pollReply(0x105, 0x3FF)})).inputChanged);
}

struct PairingCase {
    const char *name;
    std::vector<IoCommand> requests;  // in the order they left
    Bytes replies;
    uint16_t inputsTaken;             // from 0
    int pollReplies;
    int outOfTurn;
    int unanswered;
    bool stillAwaited;
};

// A reply answers the oldest awaited request of its command; one that
// answers nothing is dropped, its inputs never taken.
TEST(IoBoardProtocol, EachReplyIsPairedWithTheRequestItAnswersAndOthersAreDropped)
{
    const PairingCase cases[] = {
        {"a poll and its reply", {IoPoll}, pollReply(0x001, 0x3FF), 0x001, 1, 0, 0, false},
        {"a reply nobody asked for", {}, pollReply(0x001, 0x3FF), 0x000, 0, 1, 0, false},
        {"two replies to one poll", {IoPoll}, join({pollReply(0x001, 0x3FF), pollReply(0x002, 0x3FF)}), 0x001, 1,
         1, 0, false},
        {"outputs, then a poll: both answered in order", {IoSetOutputs, IoPoll},
         join({setOutputsReply(), pollReply(0x003, 0x3FF)}), 0x003, 1, 0, 0, false},
        {"a lost set-outputs reply", {IoSetOutputs, IoPoll}, pollReply(0x003, 0x3FF), 0x003, 1, 0, 1, false},
        {"a read-value reply where a poll's is awaited", {IoPoll}, valueReply(), 0x000, 0, 1, 0, true},
    };
    for (const PairingCase &c : cases) {
        IoBoardProtocol protocol;
        for (IoCommand command : c.requests)
            protocol.requestSent(command, 0, 0);
        const IoReceiveResult result = receive(protocol, c.replies);
        EXPECT_EQ(protocol.knownInputWord(), c.inputsTaken) << c.name;
        EXPECT_EQ(result.pollReplies, c.pollReplies) << c.name;
        EXPECT_EQ(result.outOfTurn, c.outOfTurn) << c.name;
        EXPECT_EQ(result.unanswered, c.unanswered) << c.name;
        EXPECT_EQ(protocol.requestAwaited(), c.stillAwaited) << c.name;
    }
}

// How old a reply's inputs are: from its own poll's departure; and how many
// empty waits it took, which is what tells a late board from a slow thread.
TEST(IoBoardProtocol, AReplyCarriesTheAgeOfItsPollAndTheWaitsItTook)
{
    IoBoardProtocol protocol;
    protocol.requestSent(IoPoll, 0, 1000);
    EXPECT_TRUE(protocol.requestAwaited());
    for (int i = 0; i < 7; ++i)
        protocol.emptyWait();
    const IoReceiveResult late = receive(protocol, pollReply(0, 0x3FF), kIdleOutputs, 1300);
    EXPECT_EQ(late.inputAgeMs, 300);
    EXPECT_EQ(late.waitsBeforeReply, 7);
    EXPECT_EQ(protocol.emptyWaits(), 0);
    protocol.emptyWait();
    EXPECT_EQ(protocol.emptyWaits(), 0) << "nothing awaited: a wait is not a late reply";

    protocol.requestSent(IoPoll, 0, 2000);
    EXPECT_EQ(protocol.giveUpAwaited(2040, 50), 0);
    EXPECT_EQ(protocol.giveUpAwaited(2051, 50), 1);
    EXPECT_FALSE(protocol.requestAwaited());
    EXPECT_EQ(receive(protocol, pollReply(1, 0x3FF), kIdleOutputs, 2100).outOfTurn, 1)
        << "the reply to a request given up is out of turn";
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
        for (const Bytes &read : c.reads) {
            protocol.requestSent(IoPoll, 0, 0);
            changes += receive(protocol, read).inputChanged ? 1 : 0;
        }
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
    // Replies to the requests still awaited are taken, the rest dropped:
    // none is lost on the way.
    for (int i = 0; i < IoBoardProtocol::kMaxAwaited; ++i)
        protocol.requestSent(IoPoll, 0, 0);
    const IoReceiveResult result = receive(protocol, flood);
    EXPECT_EQ(result.frames, kReplies);
    EXPECT_EQ(result.droppedBytes, 0);
    EXPECT_EQ(result.pollReplies, IoBoardProtocol::kMaxAwaited);
    EXPECT_EQ(result.outOfTurn, kReplies - IoBoardProtocol::kMaxAwaited);
    EXPECT_EQ(result.inputWord, IoBoardProtocol::kMaxAwaited - 1);
}

TEST(IoBoardProtocol, ANewSessionDropsPartialBytesAndAwaitedRequestsButKeepsTheInputs)
{
    IoBoardProtocol protocol;
    poll(protocol, pollReply(0x003, 0x3FF));
    const Bytes reply = pollReply(0x000, 0x3FF);
    protocol.requestSent(IoPoll, 0, 0);
    receive(protocol, Bytes(reply.begin(), reply.begin() + 5));
    protocol.nextRequest();
    protocol.restartSession();
    EXPECT_EQ(protocol.passInRound(), 0);
    EXPECT_EQ(protocol.knownInputWord(), 0x003);
    EXPECT_FALSE(protocol.requestAwaited());
    EXPECT_FALSE(protocol.outputsToSend(kIdleOutputs).has_value()) << "a new board is asked first";
    // The stale head must not combine with the next session's bytes.
    protocol.requestSent(IoPoll, 0, 0);
    const IoReceiveResult result = receive(protocol, Bytes(reply.begin() + 5, reply.end()));
    EXPECT_EQ(result.frames, 0);
    EXPECT_FALSE(result.inputChanged);
}

}  // namespace

// What is still to come of a reply decides how long the link waits before it
// reads again: the rest of a started reply, nothing once every reply is whole.
TEST(IoBoardProtocol, TheBytesMissingAreTheRestOfTheReplyStarted)
{
    const Bytes reply = pollReply(0x001, 0x000);
    const struct {
        const char *name;
        Bytes received;
        int missing;
    } cases[] = {
        {"nothing", {}, 0},
        {"the head", Bytes(reply.begin(), reply.begin() + 1), kIoReplyBytes - 1},
        {"all but the tail", Bytes(reply.begin(), reply.end() - 1), 1},
        {"a whole reply", reply, 0},
        {"a reply and the next one's start", join({reply, Bytes(reply.begin(), reply.begin() + 3)}), kIoReplyBytes - 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        IoBoardProtocol protocol;
        protocol.requestSent(IoPoll, 0, 0);
        protocol.receive(c.received.data(), static_cast<int>(c.received.size()), kIdleOutputs);
        EXPECT_EQ(protocol.replyBytesMissing(), c.missing);
    }
}
