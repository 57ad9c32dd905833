/*
 * Checks the Modbus TCP session by serving the same bytes as one arrival and as a run of small
 * pieces, each run with its own register bank. Replies, register writes and the dropped and
 * buffered counts must not depend on how the bytes arrived, and every reply must parse back as a
 * well-formed frame for its function.
 */
#include "fuzztargets.h"
#include "control/modbuscodec/modbussession.h"
#include "modbustestbank.h"

#include <algorithm>
#include <vector>

namespace {

struct Outcome {
    std::vector<uint8_t> replies;
    std::vector<ModbusSession::Written> written;
    int dropped = 0;
    int buffered = 0;
    // The session writes into this bank, so the two runs' banks can be compared after serving.
    ModbusTestBank bank;
};

void serveInPieces(const uint8_t *data, size_t size, bool whole, Outcome &outcome)
{
    ModbusSession session(outcome.bank);
    size_t at = 0;
    for (size_t piece = 0; at < size; ++piece) {
        // Whole mode gives all bytes in one call, so the loop ends after one pass.
        const size_t length = whole ? size : std::min(size - at, kFuzzPieces[piece % std::size(kFuzzPieces)]);
        session.receive(data + at, length, outcome.replies, outcome.written);
        outcome.dropped += session.takeDroppedBytes();
        at += length;
    }
    outcome.buffered = session.bufferedBytes();
}

// Every reply is one whole frame: protocol 0, its length field counting
// exactly the bytes that follow, unit 1, and a body that fits its function.
void checkReplies(const std::vector<uint8_t> &replies)
{
    size_t at = 0;
    while (at < replies.size()) {
        // The header and the function byte must be present before any field is read.
        FUZZ_CHECK(replies.size() - at >= size_t(modbus::kHeaderBytes + 1));
        const uint8_t *reply = replies.data() + at;
        FUZZ_CHECK(modbus::readBigEndian16(reply + modbus::kProtocolAt) == 0);
        const int length = modbus::readBigEndian16(reply + modbus::kLengthAt);
        FUZZ_CHECK(length >= modbus::kMinLength && length <= modbus::kMaxLength);
        FUZZ_CHECK(replies.size() - at >= size_t(modbus::kLengthPrefixBytes + length));
        FUZZ_CHECK(reply[modbus::kUnitAt] == modbus::kServerUnit);
        const uint8_t function = reply[modbus::kFunctionAt];
        if (function == modbus::ReadHoldingRegisters) {
            const int byteCount = reply[modbus::kFunctionAt + 1];
            FUZZ_CHECK(byteCount % 2 == 0 && byteCount >= 2 && byteCount <= 2 * modbus::kMaxReadRegisters);
            // The length counts unit, function, byte count and data: two registers give a byte
            // count of 4 and a length of 7.
            FUZZ_CHECK(length == 3 + byteCount);
        } else if (function == modbus::WriteMultipleRegisters) {
            // Unit, function, start address and register count make six bytes.
            FUZZ_CHECK(length == 6);
            const int count = modbus::readBigEndian16(reply + modbus::kCountAt);
            FUZZ_CHECK(count >= 1 && count <= modbus::kMaxWriteRegisters);
        } else {
            FUZZ_CHECK((function & modbus::kExceptionFlag) != 0);
            // Unit, exception function and one code byte.
            FUZZ_CHECK(length == 3);
            const uint8_t code = reply[modbus::kFunctionAt + 1];
            FUZZ_CHECK(code == modbus::IllegalFunction || code == modbus::IllegalDataValue);
        }
        at += size_t(modbus::kLengthPrefixBytes + length);
    }
}

}  // namespace

int fuzzModbusFraming(const uint8_t *data, size_t size)
{
    Outcome whole;
    Outcome pieces;
    serveInPieces(data, size, true, whole);
    serveInPieces(data, size, false, pieces);

    // How the bytes arrive must not change what is answered.
    FUZZ_CHECK(whole.replies == pieces.replies);
    // Write ranges are compared by number only; what they stored is compared through the banks on
    // the next line.
    FUZZ_CHECK(whole.written.size() == pieces.written.size());
    FUZZ_CHECK(whole.bank.written == pieces.bank.written);
    FUZZ_CHECK(whole.dropped == pieces.dropped);
    FUZZ_CHECK(whole.buffered == pieces.buffered);
    // What is left over can still become one frame, and nothing more.
    FUZZ_CHECK(whole.buffered < modbus::kMaxFrameBytes);
    FUZZ_CHECK(size_t(whole.dropped + whole.buffered) <= size);
    for (const ModbusSession::Written &range : whole.written)
        FUZZ_CHECK(range.start >= 0 && range.count >= 1 && range.start + range.count <= ModbusTestBank::kRegisters);
    checkReplies(whole.replies);
    return 0;
}
