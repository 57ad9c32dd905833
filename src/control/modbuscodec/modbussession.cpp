/*
 * Feeds the raw bytes of one arrival through the stream buffer and answers each whole frame as
 * soon as it is cut. Replies are concatenated in request order, and each write's stored range is
 * collected with its values.
 */
#include "control/modbuscodec/modbussession.h"

#include <algorithm>

ModbusSession::ModbusSession(ModbusRegisterBank &bank)
    : bank(bank)
{
}

void ModbusSession::receive(const uint8_t *bytes, size_t count, std::vector<uint8_t> &replies,
                            std::vector<Written> &written)
{
    // The loop never stalls: after frames are drained, at most 259 bytes of an incomplete frame
    // remain, so each append takes at least the rest of the 1040-byte buffer.
    size_t taken = 0;
    while (bytes != nullptr && taken < count) {
        // Whole frames are answered before more is taken, so the buffer
        // always has room again.
        taken += static_cast<size_t>(stream.append(bytes + taken, static_cast<int>(std::min<size_t>(
                                                                      count - taken, ModbusStreamBuffer::kCapacityBytes))));
        const uint8_t *frame = nullptr;
        // The frame pointer is used before the next append, which may move buffered bytes.
        while (const int size = stream.next(&frame)) {
            const ModbusAnswer answer = answerRequest(frame, static_cast<size_t>(size), bank);
            // Silent answers add no bytes. Exceptions are appended like normal replies.
            if (answer.kind != ModbusAnswer::Silent)
                replies.insert(replies.end(), answer.bytes.begin(), answer.bytes.begin() + answer.size);
            if (answer.writtenCount > 0)
                written.push_back({answer.writtenStart, answer.writtenCount,
                                   {answer.writtenValues.begin(), answer.writtenValues.begin() + answer.writtenCount}});
        }
    }
}
