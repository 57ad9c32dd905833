#pragma once

#include "control/iocodec/ioframe.h"
#include "control/iocodec/ioframescanner.h"

#include <cstdint>
#include <deque>
#include <optional>

// What the IO board's replies in one read amounted to.
struct IoReceiveResult {
    int frames = 0;              // whole, checked replies taken
    int pollReplies = 0;         // replies that answered a poll
    int outOfTurn = 0;           // replies that answered no request awaiting one (dropped)
    int unanswered = 0;          // requests passed over by a reply to a later one
    bool inputChanged = false;   // a poll reply reported a different input word (or the first one)
    uint16_t inputWord = 0;      // the newest input word known after this read
    int64_t inputAgeMs = -1;     // how long before this read its poll left; -1 without a poll reply
    int waitsBeforeReply = 0;    // empty waits (emptyWait) since the reply before it
    bool echoSeen = false;       // a poll reply carried the board's outputs
    uint16_t outputEcho = 0;     // the newest of them (raw bits 0..9)
    bool outputsDiffer = false;  // a poll sent after the last set-outputs frame echoed another word
    int droppedBytes = 0;        // bytes skipped while lining up frames
};

// The conversation with the IO board, without the port: which request goes
// out next, which request a reply answers, which output word must be sent
// and whether the board follows it. The IO thread writes the requests it is
// given, tells the protocol when each left, and feeds it the bytes it reads.
//
// A reply belongs to the request it answers: replies come in the order of
// the requests, so each is paired with the oldest awaited request of its
// command. A reply that answers nothing awaited (unasked, or to a request
// given up long ago) is out of turn: dropped and counted, never taken as
// the machine's inputs.
//
// Outputs: a changed word goes out at once; a poll that left after the
// latest word and echoes another one asks for the word again. Before the
// first echo of a session nothing is sent: what the board holds is not
// known, and a board that already holds the word needs nothing.
class IoBoardProtocol
{
public:
    // A round of requests: one first read-value request on request 200, one
    // second read-value request on request 210, polls on every other one.
    static constexpr int kPassesPerRound = 210;
    static constexpr int kReadValueFirstPass = 200;
    // Requests remembered while awaiting their replies; an older one is
    // given up when a newer one would not fit.
    static constexpr int kMaxAwaited = 16;

    // Room in the receive buffer; reading more than this would lose bytes.
    int receiveSpace() const { return replies.freeBytes(); }
    // Bytes still to come for the reply whose first bytes were received; 0
    // when no reply is partly in.
    int replyBytesMissing() const;

    // The request of the next slot, advancing the round.
    IoCommand nextRequest();
    // Every request as it leaves, with the time on the caller's clock (ms).
    void requestSent(IoCommand command, uint16_t value, int64_t nowMs);

    // Takes the bytes of one read and every whole reply among them.
    // wantedOutputs: the raw output word (bits 0..9 compared with the echo).
    IoReceiveResult receive(const uint8_t *bytes, int count, uint32_t wantedOutputs, int64_t nowMs = 0);

    // A poll or read-value request awaits its reply (set-outputs replies are
    // paired too, but nothing waits for them).
    bool requestAwaited() const;
    // Requests awaited for longer than timeoutMs are given up; how many.
    int giveUpAwaited(int64_t nowMs, int64_t timeoutMs);
    // The caller waited a slot for a reply and no byte came: counts towards
    // a late board. A paired reply starts the count again.
    void emptyWait();
    int emptyWaits() const { return waitsWithoutReply; }

    // The raw word (bits 0..9) to send now, if any.
    std::optional<uint16_t> outputsToSend(uint32_t wantedOutputs) const;
    // The board was sent `outputs` (or echoed it) in this session, and no
    // echo since asks for it again.
    bool holdsOutputs(uint32_t outputs) const;
    // Requests sent so far (each has its number in this count), and the
    // number of the newest poll whose reply was taken: a poll sent after
    // request r has a number above r.
    uint64_t requestsSent() const { return sequence; }
    uint64_t newestPollAnswered() const { return pollAnswered; }
    // Polls sent after the latest set-outputs frame whose echo differed
    // from it, one after the other; 0 once one agrees.
    int echoMisses() const { return misses; }

    uint16_t knownInputWord() const { return inputWord; }
    int passInRound() const { return passCount; }

    // A new session after the port was reopened: partial bytes, awaited
    // requests, the round and what the board was told start over; the last
    // known inputs stay, so no edge is invented.
    void restartSession();

private:
    struct Awaited {
        IoCommand command;
        uint64_t sequence;
        int64_t sentAtMs;
    };

    void takePollReply(const IoReplyFrame &frame, const Awaited &request, uint32_t wantedOutputs, int64_t nowMs,
                       IoReceiveResult *result);

    IoFrameScanner replies{kIoReplyBytes};
    std::deque<Awaited> awaited;
    uint64_t sequence = 0;
    uint64_t pollAnswered = 0;
    uint16_t inputWord = 0;
    bool inputsKnown = false;
    int passCount = 0;
    int waitsWithoutReply = 0;

    // Outputs of this session.
    bool outputsKnown = false;      // the board was sent a word, or echoed the wanted one
    uint16_t outputsSent = 0;
    uint64_t outputsSequence = 0;   // the request that carried it
    bool resendDue = false;
    int misses = 0;
};
