#pragma once

#include "control/modbuscodec/modbusanswer.h"
#include "control/modbuscodec/modbusstream.h"

#include <cstdint>
#include <vector>

// One master's conversation with the server, without the socket: the bytes
// of each arrival go in, the replies to every whole request among them
// come out in order, together with the registers each write stored.
class ModbusSession
{
public:
    // The registers one write stored, with the values as written then: a
    // later write may have changed the table by the time they are acted on.
    struct Written {
        int start = 0;
        int count = 0;
        std::vector<uint16_t> values;
    };

    explicit ModbusSession(ModbusRegisterBank &bank);

    // Takes one arrival of any size; replies are appended to `replies` and
    // stored ranges to `written`.
    void receive(const uint8_t *bytes, size_t count, std::vector<uint8_t> &replies, std::vector<Written> &written);

    // Bytes dropped while lining up since the last call.
    int takeDroppedBytes() { return stream.takeDroppedBytes(); }
    int bufferedBytes() const { return stream.bufferedBytes(); }

private:
    ModbusRegisterBank &bank;
    ModbusStreamBuffer stream;
};
