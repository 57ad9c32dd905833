#include "control/ioboardprotocol.h"

#include <algorithm>
#include <array>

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

void IoBoardProtocol::requestSent(IoCommand command, uint16_t value, int64_t nowMs)
{
    ++sequence;
    if (awaited.size() >= static_cast<size_t>(kMaxAwaited))
        awaited.pop_front();
    awaited.push_back({command, sequence, nowMs});
    if (command == IoSetOutputs) {
        outputsKnown = true;
        outputsSent = value & kIoWordMask;
        outputsSequence = sequence;
        resendDue = false;
    }
}

int IoBoardProtocol::replyBytesMissing() const
{
    // The scanner keeps at most the start of one frame once every whole one
    // was taken.
    const int partial = replies.bufferedBytes() % kIoReplyBytes;
    return partial == 0 ? 0 : kIoReplyBytes - partial;
}

IoReceiveResult IoBoardProtocol::receive(const uint8_t *bytes, int count, uint32_t wantedOutputs, int64_t nowMs)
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
            const auto answered = std::find_if(awaited.begin(), awaited.end(),
                                               [&](const Awaited &a) { return a.command == frame.command; });
            if (answered == awaited.end()) {
                ++result.outOfTurn;
                continue;
            }
            // Requests before the answered one will get no reply of their own.
            result.unanswered += static_cast<int>(answered - awaited.begin());
            const Awaited request = *answered;
            awaited.erase(awaited.begin(), answered + 1);
            if (request.command == IoSetOutputs)
                continue;  // its reply carries nothing the monitor uses
            result.waitsBeforeReply = std::max(result.waitsBeforeReply, waitsWithoutReply);
            waitsWithoutReply = 0;
            if (request.command == IoPoll)
                takePollReply(frame, request, wantedOutputs, nowMs, &result);
        }
    } while (offset < count && bytes != nullptr);
    result.inputWord = inputWord;
    result.droppedBytes = replies.takeDroppedBytes();
    return result;
}

void IoBoardProtocol::takePollReply(const IoReplyFrame &frame, const Awaited &request, uint32_t wantedOutputs,
                                    int64_t nowMs, IoReceiveResult *result)
{
    ++result->pollReplies;
    pollAnswered = std::max(pollAnswered, request.sequence);
    result->inputAgeMs = nowMs - request.sentAtMs;
    // The first reply tells the inputs even when they read 0.
    if (!inputsKnown || frame.inputs() != inputWord) {
        inputsKnown = true;
        inputWord = frame.inputs();
        result->inputChanged = true;
    }
    result->echoSeen = true;
    result->outputEcho = frame.outputEcho();

    // Only a poll that left after the latest word can say whether the board
    // took it; an earlier one still shows what came before.
    if (outputsKnown && request.sequence < outputsSequence)
        return;
    const uint16_t expected = outputsKnown ? outputsSent : static_cast<uint16_t>(wantedOutputs & kIoWordMask);
    if (frame.outputEcho() == expected) {
        // A board that already holds the wanted word needs nothing sent.
        if (!outputsKnown) {
            outputsKnown = true;
            outputsSent = expected;
            outputsSequence = request.sequence;
        }
        misses = 0;
        resendDue = false;
        return;
    }
    result->outputsDiffer = true;
    resendDue = true;
    if (outputsKnown)
        ++misses;
}

bool IoBoardProtocol::requestAwaited() const
{
    return std::any_of(awaited.begin(), awaited.end(), [](const Awaited &a) { return a.command != IoSetOutputs; });
}

int IoBoardProtocol::giveUpAwaited(int64_t nowMs, int64_t timeoutMs)
{
    int givenUp = 0;
    while (!awaited.empty() && nowMs - awaited.front().sentAtMs > timeoutMs) {
        awaited.pop_front();
        ++givenUp;
    }
    return givenUp;
}

void IoBoardProtocol::emptyWait()
{
    if (requestAwaited())
        ++waitsWithoutReply;
}

std::optional<uint16_t> IoBoardProtocol::outputsToSend(uint32_t wantedOutputs) const
{
    const auto wanted = static_cast<uint16_t>(wantedOutputs & kIoWordMask);
    if (!outputsKnown)
        return resendDue ? std::optional<uint16_t>(wanted) : std::nullopt;
    if (wanted != outputsSent || resendDue)
        return wanted;
    return std::nullopt;
}

bool IoBoardProtocol::holdsOutputs(uint32_t outputs) const
{
    return outputsKnown && !resendDue && outputsSent == static_cast<uint16_t>(outputs & kIoWordMask);
}

void IoBoardProtocol::restartSession()
{
    replies.clear();
    awaited.clear();
    passCount = 0;
    waitsWithoutReply = 0;
    outputsKnown = false;
    resendDue = false;
    misses = 0;
}
