#pragma once

#include "ioframe.h"
#include "ioframescanner.h"

#include <cstdint>

// What the IO board's replies in one read amounted to.
struct IoReceiveResult {
    int frames = 0;             // whole, checked replies taken
    int pollReplies = 0;
    bool inputChanged = false;  // a poll reply reported a different input word (or the first one)
    uint16_t inputWord = 0;     // the newest input word known after this read
    bool outputsDiffer = false; // a poll reply's echo disagreed with the wanted outputs
    bool echoSeen = false;      // a poll reply carried the board's outputs
    uint16_t outputEcho = 0;    // the newest of them (raw bits 0..9)
    int droppedBytes = 0;       // bytes skipped while lining up frames
};

// The conversation with the IO board, without the port: which request each
// pass sends and what the replies mean. The IO thread feeds it the bytes it
// reads and writes the requests it returns.
class IoBoardProtocol
{
public:
    // A round of passes: one first read-value request on pass 200, one
    // second read-value request on pass 210, polls on every other pass.
    static constexpr int kPassesPerRound = 210;
    static constexpr int kReadValueFirstPass = 200;

    // Room in the receive buffer; reading more than this would lose bytes.
    int receiveSpace() const { return replies.freeBytes(); }

    // Takes the bytes of one read and every whole reply among them.
    // wantedOutputs: the raw output word (bits 0..9 compared with the echo).
    IoReceiveResult receive(const uint8_t *bytes, int count, uint32_t wantedOutputs);

    // The request of the next pass, advancing the round.
    IoCommand nextRequest();

    uint16_t knownInputWord() const { return inputWord; }
    int passInRound() const { return passCount; }

    // A new session after the port was reopened: partial bytes and the round
    // start over; the last known inputs stay, so no edge is invented.
    void restartSession();

private:
    IoFrameScanner replies{kIoReplyBytes};
    uint16_t inputWord = 0;
    bool inputsKnown = false;
    int passCount = 0;
};
