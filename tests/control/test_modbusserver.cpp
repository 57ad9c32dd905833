/*
 * Runs a ModbusServer on a free loopback port and drives it with real clients. The fixture fills
 * each readable register i with ModbusTestBank::readableValue(i), which the reads here see as
 * 0x1000 + i, and gathers the register lists of every sigWriteChange. The tests cover reads past
 * the end, exception replies, stored and reported writes, noise, interleaved clients, a master
 * that reads slowly, descriptors freed on close, 32-bit pairs read without tearing, a port in use,
 * and closing.
 */
#include "modbuscases.h"
#include "modbusclients.h"
#include "control/modbusserver.h"
#include "control/productioncounters.h"

#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using namespace modbusframes;
using modbus::readBigEndian16;

// Upper bound for each qWaitFor poll, so a missing signal fails the test instead of hanging it.
constexpr int kWaitMs = 10000;

// Counts this process's open descriptors from the /proc/self/fd listing, which ties the count to
// Linux.
int openDescriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System).size());
}

class ModbusServerTest : public ::testing::Test
{
protected:
    // Port 0 lets the system pick a free port; a failed ASSERT here ends the test before its body
    // runs.
    void SetUp() override
    {
        server = std::make_unique<ModbusServer>(QHostAddress(QHostAddress::LocalHost), 0);
        ASSERT_TRUE(server->isListening());
        for (int i = 0; i < ModbusRegisterMap::kRegisterCount; ++i)
            server->setReadData(i, ModbusTestBank::readableValue(i));
        // Reported writes are collected in this thread, as the main window
        // gets them.
        QObject::connect(server.get(), &ModbusServer::sigWriteChange, &receiver,
                         [this](ModbusWrittenRegisters written) { reported << written.keys(); });
    }

    quint16 port() const { return server->serverPort(); }

    std::unique_ptr<ModbusServer> server;
    // Context object for the connection, so the lambda runs in the test thread as the comment
    // above says.
    QObject receiver;
    // One entry per reported write, holding the registers it changed.
    QList<QList<int>> reported;
};

TEST_F(ModbusServerTest, ARealClientReadsTheReadableTable)
{
    LibModbusClient client(port());
    ASSERT_TRUE(client.connect());
    // Registers hold 0x1000 + address, so 100 registers from 400 end with 0x1000 + 499.
    EXPECT_EQ(client.read(0, 3), (std::vector<uint16_t>{0x1000, 0x1001, 0x1002}));
    EXPECT_EQ(client.read(400, 100)->back(), 0x1000 + 499);
}

TEST_F(ModbusServerTest, AReadPastTheEndReturnsTheRegistersUpTo499)
{
    LibModbusClient client(port());
    ASSERT_TRUE(client.connect());
    // Function 3, start 0x01F2 = 498, count 10: only 498 and 499 exist, so the 13-byte reply
    // carries 2 registers with byte count 4.
    ASSERT_TRUE(client.sendRaw({modbus::ReadHoldingRegisters, 0x01, 0xF2, 0x00, 0x0A}));  // 498, 10
    const Bytes reply = client.receiveRaw();
    ASSERT_EQ(reply.size(), 13u);
    EXPECT_EQ(reply[modbus::kLengthAt + 1], 7);
    EXPECT_EQ(reply[modbus::kFunctionAt + 1], 4);
    EXPECT_EQ(readBigEndian16(reply.data() + 9), 0x1000 + 498);
    EXPECT_EQ(readBigEndian16(reply.data() + 11), 0x1000 + 499);
}

TEST_F(ModbusServerTest, AReadAt500GetsNoAnswerAndTheConnectionServesTheNextRequest)
{
    LibModbusClient client(port());
    ASSERT_TRUE(client.connect());
    // Start 0x01F4 = 500, one past the last register.
    ASSERT_TRUE(client.sendRaw({modbus::ReadHoldingRegisters, 0x01, 0xF4, 0x00, 0x01}));  // 500, 1
    // libmodbus takes only the reply with its own transaction id: an
    // answer to the read at 500 would come first and fail this read.
    EXPECT_EQ(client.read(1, 2), (std::vector<uint16_t>{0x1001, 0x1002}));
}

// Count 0x80 = 128 is over the 125 limit. The 9-byte exception reply has function 0x83 (0x03 with
// the high bit set), code IllegalDataValue and length 3 for unit, function and code.
TEST_F(ModbusServerTest, MoreThan125RegistersGetExceptionThree)
{
    LibModbusClient client(port());
    ASSERT_TRUE(client.connect());
    ASSERT_TRUE(client.sendRaw({modbus::ReadHoldingRegisters, 0x00, 0x00, 0x00, 0x80}));  // 0, 128
    const Bytes reply = client.receiveRaw();
    ASSERT_EQ(reply.size(), 9u);
    EXPECT_EQ(reply[modbus::kLengthAt + 1], 3);
    EXPECT_EQ(reply[modbus::kFunctionAt], 0x83);
    EXPECT_EQ(reply[modbus::kFunctionAt + 1], modbus::IllegalDataValue);
    EXPECT_EQ(client.read(0, 1), std::vector<uint16_t>{0x1000}) << "the connection goes on";
}

// One write of two registers is reported once, as the list 0 then 1, and stored only in the
// written table.
TEST_F(ModbusServerTest, WritesAreStoredApartAndReportedInAscendingOrder)
{
    LibModbusClient client(port());
    ASSERT_TRUE(client.connect());
    ASSERT_TRUE(client.write(0, {5, 7}));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !reported.isEmpty(); }, kWaitMs));
    EXPECT_EQ(reported, (QList<QList<int>>{{0, 1}}));
    quint16 value = 0;
    server->getWriteData(1, value);
    EXPECT_EQ(value, 7);
    EXPECT_EQ(client.read(1, 1), std::vector<uint16_t>{0x1001}) << "a write never changes the readable table";
}

// The written values look like a read request; had the server answered them as one, that extra
// reply would arrive before the read's and fail it.
TEST_F(ModbusServerTest, AWriteHoldingTheBytesOfAReadIsNotTakenForARead)
{
    LibModbusClient client(port());
    ASSERT_TRUE(client.connect());
    ASSERT_TRUE(client.write(30, {0x0006, 0x0103, 0x0000, 0x0003}));
    EXPECT_EQ(client.read(0, 2), (std::vector<uint16_t>{0x1000, 0x1001})) << "no stray reply in between";
    ASSERT_TRUE(QTest::qWaitFor([this] { return !reported.isEmpty(); }, kWaitMs));
    EXPECT_EQ(reported, (QList<QList<int>>{{30, 31, 32, 33}}));
    quint16 value = 0;
    server->getWriteData(31, value);
    EXPECT_EQ(value, 0x0103);
}

// Sixty 0xFF bytes are no frame and are dropped; the read that follows still gets its 11-byte
// reply with transaction id 0x4242.
TEST_F(ModbusServerTest, NoiseIsDroppedAndTheNextRequestAnswered)
{
    RawSocketClient client(port());
    ASSERT_TRUE(client.isConnected());
    ASSERT_TRUE(client.send(Bytes(60, 0xFF)));
    const Bytes request = readRequest(0x4242, 2, 1);
    ASSERT_TRUE(client.send(request));
    EXPECT_EQ(client.receive(11), modbuscases::readReply(0x4242, 2, 1));
}

// Each client sends one byte at a time, alternating, so each connection must assemble its own
// request: the read of 3 registers gets 15 bytes, the write 12.
TEST_F(ModbusServerTest, TwoClientsWhoseBytesInterleaveEachGetTheirOwnReplies)
{
    RawSocketClient first(port());
    RawSocketClient second(port());
    ASSERT_TRUE(first.isConnected() && second.isConnected());
    const Bytes firstRequest = readRequest(0x0101, 10, 3);
    const Bytes secondRequest = writeRequest(0x0202, 40, {0xBEEF});
    for (size_t i = 0; i < std::max(firstRequest.size(), secondRequest.size()); ++i) {
        if (i < firstRequest.size()) {
            ASSERT_TRUE(first.send({firstRequest[i]}));
        }
        if (i < secondRequest.size()) {
            ASSERT_TRUE(second.send({secondRequest[i]}));
        }
    }
    EXPECT_EQ(first.receive(15), modbuscases::readReply(0x0101, 10, 3));
    EXPECT_EQ(second.receive(12), modbuscases::writeReply(0x0202, 40, 1));
}

TEST_F(ModbusServerTest, AMasterThatReadsLateGetsEveryReplyInOrder)
{
    // Far more replies than the sockets buffer: the server has to wait for
    // room and must neither drop nor reorder anything meanwhile.
    constexpr int kRequests = 20000;
    // Seven header bytes, function and byte count make 9, plus 250 data bytes per reply.
    constexpr size_t kReplyBytes = 9 + 2 * modbus::kMaxReadRegisters;
    constexpr int kSmallReceiveBuffer = 4096;
    RawSocketClient client(port(), kSmallReceiveBuffer);
    ASSERT_TRUE(client.isConnected());
    // Sends from its own thread because the server stops reading while replies wait for room, and
    // a blocking send would then stall the reading loop below.
    std::thread sender([&client] {
        Bytes requests;
        for (int i = 0; i < kRequests; ++i) {
            // i % 300 keeps start + 125 at most 424, inside the table, so every reply is full
            // size.
            const Bytes request = readRequest(uint16_t(i), uint16_t(i % 300), modbus::kMaxReadRegisters);
            requests.insert(requests.end(), request.begin(), request.end());
        }
        client.send(requests);
    });
    int inOrder = 0;
    for (int i = 0; i < kRequests; ++i) {
        const Bytes reply = client.receive(kReplyBytes);
        // A reply shorter than expected ends the loop early instead of waiting on every remaining
        // receive.
        if (reply == modbuscases::readReply(uint16_t(i), i % 300, modbus::kMaxReadRegisters))
            ++inOrder;
        else if (reply.size() < kReplyBytes)
            break;
    }
    sender.join();
    EXPECT_EQ(inOrder, kRequests);
}

TEST_F(ModbusServerTest, ConnectionsThatCloseFreeTheirSockets)
{
    {
        // The first connection makes the server thread's lasting
        // descriptors (event notifiers) exist before counting.
        LibModbusClient warmUp(port());
        ASSERT_TRUE(warmUp.connect());
        ASSERT_TRUE(warmUp.read(0, 1));
    }
    // The server must be back at this count once all 200 short-lived connections have closed; the
    // wait allows it time to close them.
    const int before = openDescriptors();
    for (int i = 0; i < 200; ++i) {
        LibModbusClient client(port());
        ASSERT_TRUE(client.connect()) << "cycle " << i;
        ASSERT_TRUE(client.read(0, 1)) << "cycle " << i;
    }
    EXPECT_TRUE(QTest::qWaitFor([before] { return openDescriptors() <= before; }, kWaitMs))
        << openDescriptors() << " descriptors open, " << before << " before";
}

// A reader that took the halves from different writes would get 0x0001FFFF or 0x00000000, which is
// counted as torn.
TEST_F(ModbusServerTest, AThirtyTwoBitPairIsNeverReadHalfUpdated)
{
    // Both halves change at every step: 0x0000FFFF <-> 0x00010000.
    std::atomic<bool> done{false};
    ProductionCounters start = {};
    start.total = 0x0000FFFF;
    server->registers().setCounters(start, 0);
    std::thread monitor([this, &done] {
        ProductionCounters counters = {};
        for (int i = 0; !done; ++i) {
            counters.total = (i % 2) ? 0x00010000 : 0x0000FFFF;
            server->registers().setCounters(counters, 0);
        }
    });
    LibModbusClient client(port());
    ASSERT_TRUE(client.connect());
    int torn = 0;
    for (int i = 0; i < 2000; ++i) {
        const auto pair = client.read(ModbusRegisterMap::kCountersRegister, 2);
        ASSERT_TRUE(pair);
        const quint32 value = (quint32((*pair)[0]) << 16) | (*pair)[1];
        if (value != 0x0000FFFF && value != 0x00010000)
            ++torn;
    }
    done = true;
    monitor.join();
    EXPECT_EQ(torn, 0);
}

// The second server binds the port the first holds, so it cannot listen, yet its register table
// still stores and returns values.
TEST(ModbusServer, APortInUseLeavesTheTablesWorkingWithoutAListener)
{
    ModbusServer first(QHostAddress(QHostAddress::LocalHost), 0);
    ASSERT_TRUE(first.isListening());
    ModbusServer second(QHostAddress(QHostAddress::LocalHost), first.serverPort());
    EXPECT_FALSE(second.isListening());
    second.setReadData(3, 33);
    EXPECT_EQ(second.registers().readData(3), 33);
}

// After close the port takes no new connection, so connect fails.
TEST(ModbusServer, AClosedServerTakesNoMoreConnections)
{
    ModbusServer server(QHostAddress(QHostAddress::LocalHost), 0);
    const quint16 port = server.serverPort();
    server.close();
    EXPECT_FALSE(server.isListening());
    LibModbusClient client(port);
    EXPECT_FALSE(client.connect());
}

}  // namespace
