/*
 * Publishes the monitor's state to Modbus masters as register blocks in the readable table:
 * counters, verdicts and temperatures are each built as one block, then stored under the lock in
 * one step. Masters' reads and writes reach the two tables through readRegisters and
 * writeRegisters, which copy whole ranges under the same lock.
 */
#include "control/modbusregistermap.h"

#include "control/productioncounters.h"

#include <algorithm>
#include <limits>

namespace {

void appendInt32(QVector<quint16> &registers, qint32 value)
{
    const std::array<quint16, 2> halves = ModbusRegisterMap::splitInt32(value);
    registers << halves[0] << halves[1];
}

// A count is never negative; should one be, a master reading the register
// pair unsigned would see about four thousand million, so it reads 0.
void appendCount(QVector<quint16> &registers, qint64 value)
{
    // Clamped to 0..2147483647 before narrowing, so -5 is stored as 0, and 3000000000 as
    // 2147483647 rather than wrapping.
    appendInt32(registers, static_cast<qint32>(std::clamp<qint64>(value, 0, std::numeric_limits<qint32>::max())));
}

// OK cycles, taken in 64 bits so that no pair of counts can overflow.
qint64 difference(qint32 total, qint32 ng)
{
    // With total 10 and ng 3, 7 OK cycles are returned; the 64-bit subtraction cannot overflow
    // even for extreme 32-bit operands.
    return static_cast<qint64>(total) - ng;
}

}  // namespace

void ModbusRegisterMap::setReadData(int address, quint16 value)
{
    // An address outside 0..499 is ignored without a log line.
    if (address < 0 || address >= kRegisterCount)
        return;
    const std::lock_guard<std::mutex> locker(lock);
    readable[static_cast<size_t>(address)] = value;
}

void ModbusRegisterMap::setReadDataRange(int start, const QVector<quint16> &values)
{
    if (start < 0)
        return;
    const std::lock_guard<std::mutex> locker(lock);
    // Values past register 499 are dropped: start 498 with five values stores only registers 498
    // and 499.
    for (int i = 0; i < values.size() && start + i < kRegisterCount; ++i)
        readable[static_cast<size_t>(start + i)] = values.at(i);
}

quint16 ModbusRegisterMap::readData(int address) const
{
    if (address < 0 || address >= kRegisterCount)
        return 0;
    const std::lock_guard<std::mutex> locker(lock);
    return readable[static_cast<size_t>(address)];
}

bool ModbusRegisterMap::getWriteData(int address, quint16 &out) const
{
    if (address < 0 || address >= kRegisterCount)
        return false;
    const std::lock_guard<std::mutex> locker(lock);
    out = written[static_cast<size_t>(address)];
    return true;
}

void ModbusRegisterMap::setCounters(const ProductionCounters &counters, int cameraCount)
{
    QVector<quint16> block;
    appendCount(block, counters.total);
    appendCount(block, counters.ng);
    appendCount(block, difference(counters.total, counters.ng));
    // Camera k's block starts at 56 + 6k; three cameras fill registers 50..73 (6 + 3 × 6).
    for (int k = 0; k < std::clamp(cameraCount, 0, int(ProductionCounters::kCameras)); ++k) {
        appendCount(block, counters.cameraTotal[k]);
        appendCount(block, counters.cameraNg[k]);
        appendCount(block, difference(counters.cameraTotal[k], counters.cameraNg[k]));
    }
    setReadDataRange(kCountersRegister, block);
}

void ModbusRegisterMap::setVerdicts(const ModbusVerdicts &verdicts)
{
    auto verdict = [](bool ok) { return ok ? kVerdictOk : kVerdictNg; };
    // Each flag is inverted, so no NG anywhere reads 1 (OK) and any NG reads 2. Camera k's three
    // verdicts start at register 153 + 3k.
    QVector<quint16> block{verdict(!verdicts.anyNg), verdict(!verdicts.anyVisualNg), verdict(!verdicts.anyTemperatureNg)};
    for (int k = 0; k < std::min(verdicts.cameras.size(), int(ProductionCounters::kCameras)); ++k) {
        const ModbusVerdicts::Camera &camera = verdicts.cameras.at(k);
        block << verdict(camera.ok) << verdict(camera.visualOk) << verdict(camera.temperatureOk);
    }
    setReadDataRange(kVerdictRegister, block);
}

void ModbusRegisterMap::setTemperatures(const QVector<int> &values)
{
    QVector<quint16> block;
    for (int i = 0; i < std::min(values.size(), kMaxTemperatures); ++i)
        appendInt32(block, values.at(i));
    setReadDataRange(kTemperatureRegister, block);
}

std::array<quint16, 2> ModbusRegisterMap::splitInt32(qint32 value)
{
    const auto bits = static_cast<quint32>(value);
    // Two's complement bits: -12 becomes 0xFFFFFFF4, sent as 0xFFFF then 0xFFF4.
    return {static_cast<quint16>(bits >> 16), static_cast<quint16>(bits & 0xFFFF)};
}

void ModbusRegisterMap::readRegisters(int start, int count, uint16_t *out) const
{
    const std::lock_guard<std::mutex> locker(lock);
    // These do not check the range themselves; start + count must lie within kRegisterCount.
    std::copy_n(readable.begin() + start, count, out);
}

void ModbusRegisterMap::writeRegisters(int start, const uint16_t *values, int count)
{
    const std::lock_guard<std::mutex> locker(lock);
    std::copy_n(values, count, written.begin() + start);
}
