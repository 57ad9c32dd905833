/*
 * Builds the reply to one whole Modbus TCP request against a register bank. `answerRequest` checks
 * the framing and unit and then sends the request to the read, write or exception builder. Each
 * builder validates the request before it touches the bank, and writes the reply into a fixed
 * buffer inside `ModbusAnswer`. A write also reports the range and values it stored, so the caller
 * can act on them.
 */
#include "control/modbuscodec/modbusanswer.h"

#include <algorithm>

namespace {

using namespace modbus;

constexpr int kExceptionPduBytes = 2;   // function | 0x80, code
constexpr int kWriteReplyPduBytes = 5;  // function, start, count
constexpr int kReadReplyFixedPduBytes = 2;  // function, byte count
constexpr int kRegisterBytes = 2;

// Copies the transaction id and unit from the request so the master can pair the reply with its
// request. The reply size is the 7 header bytes plus the PDU.
void startReply(ModbusAnswer &answer, const uint8_t *request, int pduBytes)
{
    writeHeader(answer.bytes.data(), readBigEndian16(request + kTransactionAt), request[kUnitAt], pduBytes);
    answer.size = kHeaderBytes + pduBytes;
}

ModbusAnswer exception(const uint8_t *request, uint8_t code)
{
    ModbusAnswer answer;
    answer.kind = ModbusAnswer::Exception;
    startReply(answer, request, kExceptionPduBytes);
    // Sets the high bit of the requested function, so, for example, 0x10 becomes 0x90.
    answer.bytes[kFunctionAt] = static_cast<uint8_t>(request[kFunctionAt] | kExceptionFlag);
    answer.bytes[kFunctionAt + 1] = code;
    return answer;
}

ModbusAnswer readHolding(const uint8_t *request, const ModbusRegisterBank &bank)
{
    const int start = readBigEndian16(request + kStartAt);
    const int count = readBigEndian16(request + kCountAt);
    // The count is checked before the start, so an out-of-limit count gets exception 3 even when
    // the start is also beyond the table.
    if (count < 1 || count > kMaxReadRegisters)
        return exception(request, IllegalDataValue);
    // An empty answer has kind Silent, so no reply is sent.
    if (start >= bank.registerCount())
        return {};
    // For example, with 100 registers, start 90 and count 20, this returns 10 registers: a byte
    // count of 20, a PDU of 22 bytes and a reply of 29 bytes.
    const int returned = std::min(count, bank.registerCount() - start);
    ModbusAnswer answer;
    answer.kind = ModbusAnswer::Reply;
    startReply(answer, request, kReadReplyFixedPduBytes + kRegisterBytes * returned);
    answer.bytes[kFunctionAt] = ReadHoldingRegisters;
    // At most 125 × 2 = 250, so the byte count fits in one byte.
    answer.bytes[kFunctionAt + 1] = static_cast<uint8_t>(kRegisterBytes * returned);
    std::array<uint16_t, kMaxReadRegisters> values{};
    bank.readRegisters(start, returned, values.data());
    uint8_t *out = answer.bytes.data() + kFunctionAt + kReadReplyFixedPduBytes;
    for (int i = 0; i < returned; ++i)
        writeBigEndian16(out + kRegisterBytes * i, values[static_cast<size_t>(i)]);
    return answer;
}

ModbusAnswer writeMultiple(const uint8_t *request, ModbusRegisterBank &bank)
{
    const int start = readBigEndian16(request + kStartAt);
    const int count = readBigEndian16(request + kCountAt);
    // The framing already matched the length to the byte count; the byte
    // count must still match the register count before any value is read.
    const int byteCount = request[kByteCountAt];
    if (count < 1 || count > kMaxWriteRegisters || byteCount != kRegisterBytes * count)
        return exception(request, IllegalDataValue);
    if (start >= bank.registerCount())
        return {};
    // The range is cut the same way as for a read. Values past the table's end are never read from
    // the request.
    const int stored = std::min(count, bank.registerCount() - start);
    std::array<uint16_t, kMaxWriteRegisters> values{};
    for (int i = 0; i < stored; ++i)
        values[static_cast<size_t>(i)] = readBigEndian16(request + kValuesAt + kRegisterBytes * i);
    bank.writeRegisters(start, values.data(), stored);

    ModbusAnswer answer;
    answer.kind = ModbusAnswer::Reply;
    answer.writtenStart = start;
    answer.writtenCount = stored;
    // The stored values are copied into the answer, so the caller still has them after the bank
    // changes again.
    answer.writtenValues = values;
    startReply(answer, request, kWriteReplyPduBytes);
    answer.bytes[kFunctionAt] = WriteMultipleRegisters;
    writeBigEndian16(answer.bytes.data() + kStartAt, static_cast<uint16_t>(start));
    // Echoes the requested count, not the stored one, as the header comment promises.
    writeBigEndian16(answer.bytes.data() + kCountAt, static_cast<uint16_t>(count));
    return answer;
}

}  // namespace

ModbusAnswer answerRequest(const uint8_t *frame, size_t size, ModbusRegisterBank &bank)
{
    // A whole frame of exactly `size` bytes: its length field matches the
    // function (and a write's byte count), so every field read below is
    // within it.
    const FrameCheck check = checkFrame(frame, size);
    // Only a frame that fills exactly `size` bytes is answered. This guarantees that every fixed
    // offset read by the builders lies inside the frame.
    if (check.state != FrameState::Whole || static_cast<size_t>(check.bytes) != size)
        return {};
    if (frame[kUnitAt] != kServerUnit)
        return {};
    switch (frame[kFunctionAt]) {
    case ReadHoldingRegisters:
        return readHolding(frame, bank);
    case WriteMultipleRegisters:
        return writeMultiple(frame, bank);
    default:
        return exception(frame, IllegalFunction);
    }
}

namespace modbus {

void writeHeader(uint8_t *frame, uint16_t transaction, uint8_t unit, int pduBytes)
{
    writeBigEndian16(frame + kTransactionAt, transaction);
    writeBigEndian16(frame + kProtocolAt, 0);
    // The MBAP length counts the unit byte as well as the PDU, so a 2-byte exception PDU gives a
    // length of 3.
    writeBigEndian16(frame + kLengthAt, static_cast<uint16_t>(pduBytes + 1));  // the unit id counts
    frame[kUnitAt] = unit;
}

}  // namespace modbus
