// Modbus throughput: one libmodbus client on loopback reading 12 registers
// again and again, against our server and, in the same run, against
// libmodbus's own server (modbus_tcp_listen + modbus_reply). The counter
// "reads/s" is the figure to compare. On a busy machine the wake-ups of
// the two threads dominate; pinned to one core the cost of the servers
// shows:
//   taskset -c 2 build/bench/bench_modbusserver --benchmark_repetitions=5
//     --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
// (one command line).
#include "control/modbusserver.h"

#include <modbus.h>

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

namespace {

constexpr int kStart = 50;
constexpr int kCount = 12;
constexpr int kTableRegisters = 500;

// Reads until the benchmark has enough; `port` on 127.0.0.1.
void readRepeatedly(benchmark::State &state, int port)
{
    modbus_t *client = modbus_new_tcp("127.0.0.1", port);
    modbus_set_slave(client, 1);
    if (modbus_connect(client) != 0) {
        state.SkipWithError("cannot connect");
        modbus_free(client);
        return;
    }
    uint16_t registers[kCount];
    for (auto _ : state) {
        if (modbus_read_registers(client, kStart, kCount, registers) != kCount) {
            state.SkipWithError(modbus_strerror(errno));
            break;
        }
        benchmark::DoNotOptimize(registers);
    }
    state.counters["reads/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    modbus_close(client);
    modbus_free(client);
}

void BM_ReadTwelveRegisters_OurServer(benchmark::State &state)
{
    ModbusServer server(QHostAddress(QHostAddress::LocalHost), 0);
    for (int i = 0; i < kTableRegisters; ++i)
        server.setReadData(i, quint16(i));
    readRepeatedly(state, server.serverPort());
}

// libmodbus's server for one connection, in a thread of its own, until
// the client goes.
void BM_ReadTwelveRegisters_LibModbusServer(benchmark::State &state)
{
    modbus_t *server = modbus_new_tcp("127.0.0.1", 0);
    modbus_mapping_t *mapping = modbus_mapping_new(0, 0, kTableRegisters, 0);
    for (int i = 0; i < kTableRegisters; ++i)
        mapping->tab_registers[i] = uint16_t(i);
    int listener = modbus_tcp_listen(server, 1);
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    getsockname(listener, reinterpret_cast<sockaddr *>(&bound), &length);
    std::thread serving([server, mapping, &listener] {
        if (modbus_tcp_accept(server, &listener) < 0)
            return;
        uint8_t query[MODBUS_TCP_MAX_ADU_LENGTH];
        for (;;) {
            const int received = modbus_receive(server, query);
            if (received > 0)
                modbus_reply(server, query, received, mapping);
            else if (received == -1)
                break;  // the client closed
        }
    });
    readRepeatedly(state, ntohs(bound.sin_port));
    serving.join();
    ::close(listener);
    modbus_mapping_free(mapping);
    modbus_close(server);
    modbus_free(server);
}

BENCHMARK(BM_ReadTwelveRegisters_OurServer)->Unit(benchmark::kMicrosecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_ReadTwelveRegisters_LibModbusServer)->Unit(benchmark::kMicrosecond)->MinTime(2.0)->UseRealTime();

}  // namespace

int main(int argc, char **argv)
{
    // The server's listener runs an event loop, which needs the application.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
