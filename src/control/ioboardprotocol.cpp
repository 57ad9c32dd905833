#include "ioboardprotocol.h"

#include <array>

IoReceiveResult IoBoardProtocol::receive(const uint8_t *bytes, int count, uint32_t wantedOutputs)
{
    IoReceiveResult result;
    int offset = 0;
    std::array<uint8_t, kIoReplyBytes> raw{};
    // A read larger than the free space is taken in pieces, so nothing is lost
    // even when the caller hands over more than fits at once.
    do {
        offset += replies.append(bytes + offset, count - offset);
        while (replies.next(raw.data())) {
            IoReplyFrame frame;
            if (!IoReplyFrame::decode(raw.data(), raw.size(), &frame))
                continue;
            ++result.frames;
            if (frame.command != IoPoll)
                continue;  // set-outputs and read-value replies carry nothing the monitor uses
            ++result.pollReplies;
            // The first reply tells the inputs even when they read 0.
            if (!inputsKnown || frame.inputs() != inputWord) {
                inputsKnown = true;
                inputWord = frame.inputs();
                result.inputChanged = true;
            }
            result.echoSeen = true;
            result.outputEcho = frame.outputEcho();
            if (frame.outputEcho() != (wantedOutputs & kIoWordMask))
                result.outputsDiffer = true;
        }
    } while (offset < count && bytes != nullptr);
    result.inputWord = inputWord;
    result.droppedBytes = replies.takeDroppedBytes();
    return result;
}

IoCommand IoBoardProtocol::nextRequest()
{
    ++passCount;
    if (passCount == kReadValueFirstPass)
        return IoReadValueFirst;
    if (passCount >= kPassesPerRound) {
        passCount = 0;
        return IoReadValueSecond;
    }
    return IoPoll;
}

void IoBoardProtocol::restartSession()
{
    replies.clear();
    passCount = 0;
}
