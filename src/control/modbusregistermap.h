#pragma once

#include "control/modbuscodec/modbusanswer.h"

#include <QVector>

#include <array>
#include <cstdint>
#include <mutex>

struct ProductionCounters;

// The verdict of the last detection position as published on Modbus.
struct ModbusVerdicts {
    struct Camera {
        bool ok = true;             // overall
        bool visualOk = true;       // ROIs other than temperature ROIs
        bool temperatureOk = true;  // temperature ROIs
    };
    bool anyNg = false;
    bool anyVisualNg = false;
    bool anyTemperatureNg = false;
    QVector<Camera> cameras;  // opened cameras, in slot order
};

// The monitor's two Modbus register tables and what their registers mean.
// The readable table is filled by the monitor and read by masters; the
// written table is filled by masters and read by the monitor: a master
// that writes register 1 and reads register 1 gets the NG-hold state.
//
// Both tables are guarded by one lock, and every update and every read of
// a range happens under it in one step, so a 32-bit value split over two
// registers is never seen with one new and one old half. (A std::mutex, so
// that ThreadSanitizer follows the lock; it cannot see a QMutex's.)
class ModbusRegisterMap : public ModbusRegisterBank
{
public:
    static constexpr int kRegisterCount = 500;

    // Readable table. Verdict registers hold 1 for OK and 2 for NG; a
    // 32-bit value takes two registers, high half first.
    static constexpr int kRunStateRegister = 0;    // 1 detecting, 0 stopped
    static constexpr int kNgHoldRegister = 1;      // 1 product, 2 cavity, 0 released
    static constexpr int kParamGroupRegister = 2;  // current parameter group
    static constexpr int kCountersRegister = 50;   // total, NG, OK cycles
    static constexpr int kCameraCountersRegister = 56;  // per camera: total, NG, OK
    static constexpr int kCameraCountersStride = 6;
    static constexpr int kVerdictRegister = 150;   // any NG, any visual NG, any temperature NG
    static constexpr int kCameraVerdictRegister = 153;  // per camera: overall, visual, temperature
    static constexpr int kCameraVerdictStride = 3;
    static constexpr int kTemperatureRegister = 200;  // one 32-bit value each, whole degrees
    static constexpr int kMaxTemperatures = (kRegisterCount - kTemperatureRegister) / 2;
    static constexpr quint16 kVerdictOk = 1;
    static constexpr quint16 kVerdictNg = 2;

    // Written table.
    static constexpr int kClearCountersRegister = 0;  // any value clears the counters
    static constexpr int kSwitchGroupRegister = 1;    // group index to switch to

    // Readable table; registers of 500 or more are dropped.
    void setReadData(int address, quint16 value);
    void setReadDataRange(int start, const QVector<quint16> &values);
    quint16 readData(int address) const;

    // Written table: false (out untouched) for an address outside it.
    bool getWriteData(int address, quint16 &out) const;

    // Registers 50..55 and the blocks of the first `cameraCount` cameras.
    void setCounters(const ProductionCounters &counters, int cameraCount);
    // Registers 150..152 and the blocks of the cameras given.
    void setVerdicts(const ModbusVerdicts &verdicts);
    // Registers 200, 202, ...: as many values as fit (150), the rest dropped.
    void setTemperatures(const QVector<int> &values);

    // A signed 32-bit value as two registers, high half first.
    static std::array<quint16, 2> splitInt32(qint32 value);

    // ModbusRegisterBank: the readable table for reads, the written table
    // for writes.
    int registerCount() const override { return kRegisterCount; }
    void readRegisters(int start, int count, uint16_t *out) const override;
    void writeRegisters(int start, const uint16_t *values, int count) override;

private:
    mutable std::mutex lock;
    std::array<quint16, kRegisterCount> readable{};
    std::array<quint16, kRegisterCount> written{};
};
