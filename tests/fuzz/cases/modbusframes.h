#pragma once

#include "casebytes.h"
#include "control/modbuscodec/modbusadu.h"

#include <cstdint>
#include <vector>

// Building Modbus TCP frames by hand, for tests that send what no library
// client would.
namespace modbusframes {

using casebytes::Bytes;
using casebytes::join;

inline void put16(Bytes &bytes, uint16_t value)
{
    bytes.push_back(static_cast<uint8_t>(value >> 8));
    bytes.push_back(static_cast<uint8_t>(value & 0xFF));
}

// A frame with the given PDU; the length field counts unit and PDU unless
// `length` overrides it.
inline Bytes frame(uint16_t transaction, uint8_t unit, const Bytes &pdu, int length = -1, uint16_t protocol = 0)
{
    Bytes bytes;
    put16(bytes, transaction);
    put16(bytes, protocol);
    put16(bytes, static_cast<uint16_t>(length >= 0 ? length : int(pdu.size()) + 1));
    bytes.push_back(unit);
    bytes.insert(bytes.end(), pdu.begin(), pdu.end());
    return bytes;
}

inline Bytes readRequest(uint16_t transaction, uint16_t start, uint16_t count, uint8_t unit = modbus::kServerUnit)
{
    Bytes pdu{modbus::ReadHoldingRegisters};
    put16(pdu, start);
    put16(pdu, count);
    return frame(transaction, unit, pdu);
}

inline Bytes writeRequest(uint16_t transaction, uint16_t start, const std::vector<uint16_t> &values,
                   uint8_t unit = modbus::kServerUnit)
{
    Bytes pdu{modbus::WriteMultipleRegisters};
    put16(pdu, start);
    put16(pdu, static_cast<uint16_t>(values.size()));
    pdu.push_back(static_cast<uint8_t>(2 * values.size()));
    for (const uint16_t value : values)
        put16(pdu, value);
    return frame(transaction, unit, pdu);
}

}  // namespace modbusframes
