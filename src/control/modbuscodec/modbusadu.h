#pragma once

#include <cstddef>
#include <cstdint>

// Modbus TCP application data units: a 7-byte MBAP header (transaction id,
// protocol id, length, unit id; 16-bit fields big-endian) and the PDU. The
// length field counts the unit id and the PDU, so a whole frame is
// 6 + length bytes.
namespace modbus {

constexpr int kLengthPrefixBytes = 6;  // transaction, protocol, length
constexpr int kHeaderBytes = 7;        // ... and the unit id

// Byte offsets from the frame start.
constexpr int kTransactionAt = 0;
constexpr int kProtocolAt = 2;
constexpr int kLengthAt = 4;
constexpr int kUnitAt = 6;
constexpr int kFunctionAt = 7;
constexpr int kStartAt = 8;       // start register, both requests served
constexpr int kCountAt = 10;      // register count, both requests served
constexpr int kByteCountAt = 12;  // write request: bytes of values that follow
constexpr int kValuesAt = 13;     // write request: first value
constexpr int kMinLength = 2;          // unit id and function code
constexpr int kMaxLength = 254;        // unit id and the largest PDU (253)
constexpr int kMaxFrameBytes = kLengthPrefixBytes + kMaxLength;  // 260

constexpr uint8_t kServerUnit = 1;
constexpr int kMaxReadRegisters = 125;   // the reply's byte count must fit in one byte
constexpr int kMaxWriteRegisters = 123;  // the request must fit in the largest PDU

enum Function : uint8_t {
    ReadHoldingRegisters = 0x03,
    WriteMultipleRegisters = 0x10,
};
constexpr uint8_t kExceptionFlag = 0x80;

enum Exception : uint8_t {
    IllegalFunction = 0x01,
    IllegalDataAddress = 0x02,
    IllegalDataValue = 0x03,
};

constexpr int kReadRequestLength = 6;           // unit, function, start, count
constexpr int kWriteRequestFixedLength = 7;     // unit, function, start, count, byte count

inline uint16_t readBigEndian16(const uint8_t *bytes)
{
    return static_cast<uint16_t>((bytes[0] << 8) | bytes[1]);
}

inline void writeBigEndian16(uint8_t *bytes, uint16_t value)
{
    bytes[0] = static_cast<uint8_t>(value >> 8);
    bytes[1] = static_cast<uint8_t>(value & 0xFF);
}

enum class FrameState {
    Incomplete,  // may still become a frame: wait for more bytes
    Whole,       // a whole frame of `bytes` bytes starts here
    NotAFrame,   // no frame starts at the first byte
};

struct FrameCheck {
    FrameState state = FrameState::Incomplete;
    int bytes = 0;
};

// Judges whether a frame starts at `data`, reading only the `size` bytes
// given and judging each header field as soon as it is there: protocol id
// 0, a length within 2..254 that matches the function (6 for a read, 7
// plus the byte count for a write). A frame is whole only when all its
// bytes are present.
FrameCheck checkFrame(const uint8_t *data, size_t size);

// Stricter, for lining up again after bytes were dropped: only a request
// this server answers (unit 1, read or write) counts as a frame start, so
// stray bytes that happen to look like a header of some other request do
// not hold back the next real one.
FrameCheck checkServedFrame(const uint8_t *data, size_t size);

}  // namespace modbus
