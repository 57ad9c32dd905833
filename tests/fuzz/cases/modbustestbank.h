#pragma once

#include "control/modbuscodec/modbusanswer.h"

#include <algorithm>
#include <array>
#include <cstdint>

// A register bank with known contents: readable register i holds
// kReadableBase + i, the written table starts at 0.
class ModbusTestBank : public ModbusRegisterBank
{
public:
    static constexpr int kRegisters = 500;
    static constexpr uint16_t kReadableBase = 0x1000;

    static uint16_t readableValue(int address) { return static_cast<uint16_t>(kReadableBase + address); }

    int registerCount() const override { return kRegisters; }
    void readRegisters(int start, int count, uint16_t *out) const override
    {
        for (int i = 0; i < count; ++i)
            out[i] = readableValue(start + i);
    }
    void writeRegisters(int start, const uint16_t *values, int count) override
    {
        std::copy_n(values, count, written.begin() + start);
    }

    std::array<uint16_t, kRegisters> written{};
};
