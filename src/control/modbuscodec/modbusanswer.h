#pragma once

#include "control/modbuscodec/modbusadu.h"

#include <array>
#include <cstddef>
#include <cstdint>

// The register table a request is answered from. The protocol side knows
// addresses and counts only; what a register means is the owner's business.
class ModbusRegisterBank
{
public:
    virtual ~ModbusRegisterBank() = default;

    // Number of registers; addresses run from 0 to registerCount() - 1.
    virtual int registerCount() const = 0;
    // Copies `count` registers from `start` into `out`. The range is within
    // the table; the copy is one consistent snapshot.
    virtual void readRegisters(int start, int count, uint16_t *out) const = 0;
    // Stores `count` values from `start`, in one step. The range is within
    // the table.
    virtual void writeRegisters(int start, const uint16_t *values, int count) = 0;
};

// What one request amounts to.
struct ModbusAnswer {
    enum Kind {
        Silent,     // no reply (another unit, or a start beyond the table)
        Reply,      // a normal reply
        Exception,  // an exception reply
    };
    Kind kind = Silent;
    std::array<uint8_t, modbus::kMaxFrameBytes> bytes{};
    int size = 0;  // bytes of the reply
    // Registers a write stored (count 0 when none), with the values it
    // stored.
    int writtenStart = 0;
    int writtenCount = 0;
    std::array<uint16_t, modbus::kMaxWriteRegisters> writtenValues{};
};

// Answers one whole frame (as cut by ModbusStreamBuffer) from `bank`.
//
// Checks run in a fixed order before anything is read or stored: the count
// against the protocol limits (and, for a write, the byte count against
// the count), then the start against the table. A count outside the limits
// gets exception 3 (illegal data value); any other function than read
// holding registers and write multiple registers gets exception 1. A start
// beyond the table gets no reply, and a range that runs past the end is cut
// at the last register: a read returns only the registers up to it, a
// write stores only those and still echoes the requested count. Requests
// for another unit than 1 get no reply.
ModbusAnswer answerRequest(const uint8_t *frame, size_t size, ModbusRegisterBank &bank);

namespace modbus {

// Fills the 7 header bytes of a frame carrying `pduBytes` bytes of PDU.
void writeHeader(uint8_t *frame, uint16_t transaction, uint8_t unit, int pduBytes);

}  // namespace modbus
