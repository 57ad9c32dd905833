/*
 * Tests ModbusRegisterMap's layout: production counters as 32-bit pairs high half first with the
 * OK count derived, temperatures as two's-complement pairs, verdicts as 1 or 2, addresses outside
 * the 500 readable registers ignored, and writes kept in a table apart from the readable one.
 */
#include "control/modbusregistermap.h"
#include "control/productioncounters.h"

#include <gtest/gtest.h>

namespace {

// Reads count consecutive registers from start with readData.
std::vector<quint16> readable(const ModbusRegisterMap &map, int start, int count)
{
    std::vector<quint16> values;
    for (int i = start; i < start + count; ++i)
        values.push_back(map.readData(i));
    return values;
}

// Total 70000 is 0x0001, 0x1170 at 50; NG 3 follows at 52; OK = 70000 - 3 = 69997 = 0x0001116D at
// 54. Each camera takes six registers from 56: camera 0 has OK 12 - 5 = 7, camera 2 starts at 56 +
// 12 = 68. With three cameras in use, camera 3's value 99 is not written, and the 30 registers
// from 74 stay 0.
TEST(ModbusRegisterMap, CountersAreHighHalfFirstWithOkDerived)
{
    ModbusRegisterMap map;
    ProductionCounters counters = {};
    counters.total = 70000;  // 0x00011170
    counters.ng = 3;
    counters.cameraTotal[0] = 12;
    counters.cameraNg[0] = 5;
    counters.cameraTotal[2] = 9;
    counters.cameraTotal[3] = 99;  // beyond the cameras in use
    map.setCounters(counters, 3);
    EXPECT_EQ(readable(map, 50, 6), (std::vector<quint16>{0x0001, 0x1170, 0, 3, 0x0001, 0x116D}));
    EXPECT_EQ(readable(map, 56, 6), (std::vector<quint16>{0, 12, 0, 5, 0, 7}));
    EXPECT_EQ(readable(map, 68, 6), (std::vector<quint16>{0, 9, 0, 0, 0, 9}));
    EXPECT_EQ(readable(map, 74, 30), std::vector<quint16>(30, 0)) << "registers of cameras not in use stay 0";
}

// Each temperature takes two registers from 200: -5 is 0xFFFFFFFB, split as 0xFFFF and 0xFFFB; 21
// is 0x0000, 0x0015.
TEST(ModbusRegisterMap, NegativeTemperaturesAreTwosComplementPairs)
{
    ModbusRegisterMap map;
    map.setTemperatures({-5, 21});
    EXPECT_EQ(readable(map, 200, 4), (std::vector<quint16>{0xFFFF, 0xFFFB, 0x0000, 0x0015}));
}

// A master reads a count pair unsigned: a negative count would read as about
// four thousand million cycles.
TEST(ModbusRegisterMap, ANegativeCountReadsAsZeroNeverAsAHugeOne)
{
    // A total of -5 reads 0, and OK, which would be negative, also reads 0. Camera 0's NG of 7
    // above its total of 2 gives an OK of 0.
    ModbusRegisterMap map;
    ProductionCounters counters = {};
    counters.total = -5;
    counters.ng = 3;
    counters.cameraTotal[0] = 2;
    counters.cameraNg[0] = 7;
    map.setCounters(counters, 1);
    EXPECT_EQ(readable(map, 50, 6), (std::vector<quint16>{0, 0, 0, 3, 0, 0})) << "total, NG, OK";
    EXPECT_EQ(readable(map, ModbusRegisterMap::kCameraCountersRegister, 6), (std::vector<quint16>{0, 2, 0, 7, 0, 0}));
}

// Pairs from 200 put the 150th value at 498 and 499; the 151st would need 500 and 501, beyond the
// table, so it is dropped and 500 reads 0.
TEST(ModbusRegisterMap, TemperaturesBeyond150AreDropped)
{
    ModbusRegisterMap map;
    QVector<int> values;
    for (int i = 0; i < 151; ++i)
        values << i + 1;
    map.setTemperatures(values);
    EXPECT_EQ(readable(map, 498, 2), (std::vector<quint16>{0, 150}));
    EXPECT_EQ(map.readData(500), 0);
}

// anyNg gives 2 at 150. Each camera's three flags follow from 153, true as 1 and false as 2, so
// the second camera gives 2,1,2; register 159, after two cameras, stays 0.
TEST(ModbusRegisterMap, VerdictsAreOneForOkAndTwoForNg)
{
    ModbusRegisterMap map;
    ModbusVerdicts verdicts;
    verdicts.anyNg = true;
    verdicts.anyTemperatureNg = true;
    verdicts.cameras = {{true, true, true}, {false, true, false}};
    map.setVerdicts(verdicts);
    EXPECT_EQ(readable(map, 150, 9), (std::vector<quint16>{2, 1, 2, 1, 1, 1, 2, 1, 2}));
    EXPECT_EQ(map.readData(159), 0);
}

// Writes at 500 and -1 change nothing, a range from 498 stores only 498 and 499, and a
// written-table read at 500 fails without touching out.
TEST(ModbusRegisterMap, AddressesOutsideTheTablesAreIgnored)
{
    ModbusRegisterMap map;
    map.setReadData(500, 1);
    map.setReadData(-1, 1);
    map.setReadDataRange(498, {1, 2, 3, 4});
    EXPECT_EQ(readable(map, 497, 3), (std::vector<quint16>{0, 1, 2}));
    quint16 out = 77;
    EXPECT_FALSE(map.getWriteData(500, out));
    EXPECT_EQ(out, 77);
}

// writeRegisters fills only the written table: register 1 reads back 8 there while the readable
// table keeps 2.
TEST(ModbusRegisterMap, WritesGoToTheWrittenTableOnly)
{
    ModbusRegisterMap map;
    map.setReadData(1, 2);
    const uint16_t values[] = {9, 8};
    map.writeRegisters(0, values, 2);
    quint16 out = 0;
    ASSERT_TRUE(map.getWriteData(1, out));
    EXPECT_EQ(out, 8);
    EXPECT_EQ(map.readData(1), 2);
}

}  // namespace
