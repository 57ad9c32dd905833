/*
 * Builds the replies the Modbus server owes and a table of request streams for the codec tests and
 * fuzz corpus. The three reply builders wrap a PDU with modbusframes::frame for kServerUnit.
 * readReply takes its values from ModbusTestBank::readableValue, so expected reads match that
 * bank. streamCases builds requests with modbusframes, damages some byte by byte, and pairs each
 * with its arrivals, the concatenated replies, the count of dropped bytes and the malformed flag.
 */
#pragma once

#include "modbusframes.h"
#include "modbustestbank.h"

#include <string>
#include <vector>

// Request streams and the replies the server owes them, shared by the
// codec tests and the fuzz corpus (every malformed case here is also a
// stored fuzz input).
namespace modbuscases {

using modbusframes::Bytes;

// The PDU is the function, a byte count of 2 × count, then each register big-endian: readReply(7,
// 10, 3) gives a byte count of 6 and the values 0x100A, 0x100B, 0x100C.
inline Bytes readReply(uint16_t transaction, int start, int count)
{
    Bytes pdu{modbus::ReadHoldingRegisters, static_cast<uint8_t>(2 * count)};
    for (int i = 0; i < count; ++i)
        modbusframes::put16(pdu, ModbusTestBank::readableValue(start + i));
    return modbusframes::frame(transaction, modbus::kServerUnit, pdu);
}

inline Bytes writeReply(uint16_t transaction, uint16_t start, uint16_t count)
{
    Bytes pdu{modbus::WriteMultipleRegisters};
    modbusframes::put16(pdu, start);
    modbusframes::put16(pdu, count);
    return modbusframes::frame(transaction, modbus::kServerUnit, pdu);
}

// The reply PDU is two bytes: the function with kExceptionFlag set, then the code, which the cases
// set to 3 for bad counts or ranges and 1 for function 4.
inline Bytes exceptionReply(uint16_t transaction, uint8_t function, uint8_t code)
{
    return modbusframes::frame(transaction, modbus::kServerUnit,
                               {static_cast<uint8_t>(function | modbus::kExceptionFlag), code});
}

// One master's byte stream, cut into arrivals as the socket delivers them.
struct StreamCase {
    std::string name;
    std::vector<Bytes> arrivals;
    Bytes replies;     // everything the server sends back, in order
    int dropped;       // bytes that started no request
    bool malformed;    // part of the stored fuzz corpus
};

inline Bytes bytesOf(int count, uint8_t value)
{
    return Bytes(static_cast<size_t>(count), value);
}

// Splits a stream into one arrival per byte, so a 12-byte read becomes 12 arrivals.
inline std::vector<Bytes> oneByteEach(const Bytes &bytes)
{
    std::vector<Bytes> pieces;
    for (const uint8_t byte : bytes)
        pieces.push_back({byte});
    return pieces;
}

inline std::vector<StreamCase> streamCases()
{
    using namespace modbusframes;
    // read3 is 12 bytes: a 7-byte header with length 6, then function, start 10 and count 3.
    const Bytes read3 = readRequest(7, 10, 3);
    const Bytes write2 = writeRequest(8, 20, {0x1234, 0xABCD});
    // Values whose bytes hold "06 01 03" followed by a start and a count:
    // the pattern a read was once recognised by.
    const Bytes writeWithReadPattern = writeRequest(9, 30, {0x0006, 0x0103, 0x0000, 0x0003});
    // Starts from a valid two-register write, sets its byte count to 2 instead of 4, drops the
    // last two value bytes and rewrites the length byte to fit the shorter frame, so only the byte
    // count disagrees.
    Bytes badByteCount = writeRequest(10, 0, {1, 2});
    badByteCount[modbus::kByteCountAt] = 2;  // two registers in two bytes
    badByteCount.resize(badByteCount.size() - 2);
    badByteCount[modbus::kLengthAt + 1] = static_cast<uint8_t>(modbus::kWriteRequestFixedLength + 2);
    const Bytes writeNone = frame(11, modbus::kServerUnit, {modbus::WriteMultipleRegisters, 0, 0, 0, 0, 0});
    // 124 registers make a 254-byte PDU, a length field of 255 and a 261-byte frame, all of which
    // the case expects to be dropped.
    const Bytes write124 = writeRequest(12, 0, std::vector<uint16_t>(124, 0));
    const Bytes readLength8 = frame(13, modbus::kServerUnit, {modbus::ReadHoldingRegisters, 0, 0, 0, 1, 0, 0});
    const Bytes protocol1 = frame(14, modbus::kServerUnit, {modbus::ReadHoldingRegisters, 0, 0, 0, 1}, -1, 1);
    const Bytes lengthZero = frame(15, modbus::kServerUnit, {}, 0);
    const Bytes function4 = frame(16, modbus::kServerUnit, {0x04, 0, 0, 0, 1});
    // next, a one-register read at 0 answered with 0x1000, follows damaged input to show the
    // stream recovers.
    const Bytes next = readRequest(100, 0, 1);
    const Bytes nextReply = readReply(100, 0, 1);

    // The expected replies follow the bank's 500 registers: a read of 10 from 498 is answered with
    // the 2 that exist, a write of 3 at 499 is echoed with count 3, and a read or write starting
    // at 500 or beyond gets no reply while the read after it is answered.
    return {
        {"read of three registers", {read3}, readReply(7, 10, 3), 0, false},
        {"read arriving byte by byte", oneByteEach(read3), readReply(7, 10, 3), 0, true},
        {"write arriving in two pieces",
         {Bytes(write2.begin(), write2.begin() + 9), Bytes(write2.begin() + 9, write2.end())},
         writeReply(8, 20, 2), 0, true},
        {"two requests in one arrival", {join({read3, write2})}, join({readReply(7, 10, 3), writeReply(8, 20, 2)}), 0,
         false},
        {"write holding the bytes of a read", {writeWithReadPattern}, writeReply(9, 30, 4), 0, true},
        {"read of 125 registers", {readRequest(17, 0, 125)}, readReply(17, 0, 125), 0, false},
        {"read of 126 registers", {readRequest(18, 0, 126)}, exceptionReply(18, modbus::ReadHoldingRegisters, 3), 0, true},
        {"read of 300 registers past the end", {readRequest(19, 400, 300)},
         exceptionReply(19, modbus::ReadHoldingRegisters, 3), 0, true},
        {"read of no register", {readRequest(20, 0, 0)}, exceptionReply(20, modbus::ReadHoldingRegisters, 3), 0, true},
        {"read running past the last register", {readRequest(21, 498, 10)}, readReply(21, 498, 2), 0, true},
        {"read at 500, then a read", {join({readRequest(22, 500, 1), next})}, nextReply, 0, true},
        {"read at 65535, then a read", {readRequest(23, 0xFFFF, 125), next}, nextReply, 0, true},
        {"write with a byte count that is not twice the count", {badByteCount},
         exceptionReply(10, modbus::WriteMultipleRegisters, 3), 0, true},
        {"write of no register", {writeNone}, exceptionReply(11, modbus::WriteMultipleRegisters, 3), 0, true},
        {"write of 124 registers is larger than any frame", {write124, next}, nextReply, int(write124.size()), true},
        {"write running past the last register", {writeRequest(24, 499, {1, 2, 3})}, writeReply(24, 499, 3), 0, true},
        {"write at 500, then a read", {writeRequest(25, 500, {1}), next}, nextReply, 0, true},
        {"request for another unit, then a read", {readRequest(26, 0, 1, 2), next}, nextReply, 0, true},
        {"function 4", {function4}, exceptionReply(16, 0x04, 1), 0, true},
        {"protocol id 1, then a read", {protocol1, next}, nextReply, int(protocol1.size()), true},
        {"length 0, then a read", {join({lengthZero, next})}, nextReply, int(lengthZero.size()), true},
        {"read with a length of 8, then a read", {readLength8, next}, nextReply, int(readLength8.size()), true},
        {"60 bytes of noise, then a read", {bytesOf(60, 0xFF), next}, nextReply, 60, true},
        {"three noise bytes in front of a read", {join({bytesOf(3, 0x5A), next})}, nextReply, 3, true},
        {"a request cut short waits for the rest", {Bytes(read3.begin(), read3.end() - 1)}, {}, 0, true},
    };
}

}  // namespace modbuscases
