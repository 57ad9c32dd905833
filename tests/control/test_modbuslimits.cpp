// The Modbus server's bounds: how many masters it serves, how long it keeps
// an idle one, and that it answers no master before the program filled the
// registers.
#include "modbusclients.h"
#include "control/modbusregistermap.h"
#include "control/modbusserver.h"
#include "control/productioncounters.h"

#include <QHostAddress>
#include <QTest>

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>

namespace {

// What the server did to a connection it was given.
enum class PeerEnd { Closed, StillOpen };

// A connected socket that sends nothing; waits (up to the client time-out)
// for the server to close it.
PeerEnd waitForServerToClose(uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval timeout{LibModbusClient::kTimeoutSeconds, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    PeerEnd end = PeerEnd::StillOpen;
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0) {
        char byte = 0;
        const ssize_t got = ::recv(fd, &byte, 1, 0);
        end = got == 0 || (got < 0 && errno == ECONNRESET) ? PeerEnd::Closed : PeerEnd::StillOpen;
    }
    ::close(fd);
    return end;
}

std::unique_ptr<ModbusServer> serverWith(ModbusServerLimits limits,
                                         ModbusServer::Serving serving = ModbusServer::Serving::Now)
{
    return std::make_unique<ModbusServer>(QHostAddress(QHostAddress::LocalHost), 0, nullptr, serving, limits);
}

// 250 idle masters once used up the process's descriptors, and the counters
// could no longer be written.
TEST(ModbusServerLimits, AMasterBeyondTheLimitClosesTheConnectionIdleLongest)
{
    const auto server = serverWith({3, ModbusServerLimits::kIdleTimeoutMs});
    ASSERT_TRUE(server->isListening());
    LibModbusClient first(server->serverPort()), second(server->serverPort()), third(server->serverPort());
    for (LibModbusClient *client : {&first, &second, &third}) {
        ASSERT_TRUE(client->connect());
        ASSERT_TRUE(client->read(0, 1));
    }
    ASSERT_TRUE(first.read(0, 1)) << "the second master is now the one idle longest";

    LibModbusClient fourth(server->serverPort());
    ASSERT_TRUE(fourth.connect());
    EXPECT_TRUE(fourth.read(0, 1)) << "the new master is served";
    EXPECT_FALSE(second.read(0, 1)) << "the connection idle longest was closed";
    EXPECT_TRUE(first.read(0, 1));
    EXPECT_TRUE(third.read(0, 1));
}

TEST(ModbusServerLimits, AConnectionIdlePastTheTimeOutIsClosed)
{
    constexpr int kIdleMs = 300;
    const auto server = serverWith({ModbusServerLimits::kMaxConnections, kIdleMs});
    ASSERT_TRUE(server->isListening());
    EXPECT_EQ(waitForServerToClose(server->serverPort()), PeerEnd::Closed);

    LibModbusClient busy(server->serverPort());
    ASSERT_TRUE(busy.connect());
    EXPECT_TRUE(busy.read(0, 1)) << "a master that asks is served";
}

// For a moment after every start the registers held 0 before the loaded
// counters: a master polling then read a total of 0.
TEST(ModbusServerLimits, AServerThatServesLaterAnswersOnlyWithTheRegistersFilled)
{
    const auto server = serverWith({}, ModbusServer::Serving::Later);
    ASSERT_TRUE(server->isListening());
    LibModbusClient master(server->serverPort());
    ASSERT_TRUE(master.connect()) << "the connection waits in the listen queue";
    ASSERT_TRUE(master.sendRaw({0x03, 0x00, 0x32, 0x00, 0x02}));  // read the total, registers 50 and 51

    ProductionCounters loaded = {};
    loaded.total = 70000;
    server->registers().setCounters(loaded, 0);
    server->startServing();

    const modbusframes::Bytes reply = master.receiveRaw();
    ASSERT_EQ(reply.size(), 13u);
    EXPECT_EQ((reply[9] << 8 | reply[10]), 70000 >> 16);
    EXPECT_EQ((reply[11] << 8 | reply[12]), 70000 & 0xFFFF);
}

}  // namespace
