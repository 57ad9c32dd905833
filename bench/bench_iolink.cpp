// Latency of the IO-board link against the board simulator on a
// pseudo-terminal, replies paced at the line rate (115200 8N1):
//   InputToSignal  an input changes on the board -> the IO thread's change
//                  signal (waits for the next poll, its reply on the line,
//                  the read and the parse);
//   OutputToWire   the interface thread publishes a changed output ->
//                  the set-outputs frame reaches the board.
// Each runs idle and with every core busy (busy threads of its own, stopped
// afterwards), with the IO thread raised as the program runs it and, for
// comparison, left at ordinary scheduling. Counters: median and 99th
// percentile in microseconds; the time column is the mean.
//
//   build/bench/bench_iolink
//
// The board stands in for hardware, so its thread is raised to real-time
// scheduling too where the process may have it; otherwise the busy threads
// would measure the simulator, not the link.
#include "boardbench.h"
#include "control/controlport.h"
#include "control/iosharedwords.h"
#include "params/systemparam.h"
#include "control/threadschedule.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <cstdio>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace {

using boardbench::BoardThread;
using boardbench::BusyCores;
using boardbench::Clock;
using boardbench::microsBetween;

constexpr int kSamples = 400;
constexpr int kPassUs = 5000;  // the link's pass; changes land anywhere in it
constexpr quint16 kInputsA = 0x155;
constexpr quint16 kInputsB = 0x2AA;
constexpr int kAlarmOutput = 2;

// The link (ControlPort and its IO thread) on the board's terminal.
struct LinkRig {
    const SystemParam record = makeDefaultSystemParam();

    explicit LinkRig(const QString &portName, bool raised)
    {
        IoLinkSettings settings;
        settings.portName = portName;
        settings.raisePriority = raised;
        port = std::make_unique<ControlPort>(settings, &record);
        port->startIoThread();
        QObject::connect(port->ioThread(), &IOThread::sigIOChange, port->ioThread(), [this] { inputsSeen.fire(); },
                         Qt::DirectConnection);
    }

    // The link has seen the board's inputs and set the idle outputs.
    bool waitUntilTalking(BoardThread &board)
    {
        const auto deadline = Clock::now() + boardbench::kEventTimeout;
        while (Clock::now() < deadline) {
            port->refreshHeartbeat();
            if (port->sharedWords().sharedInputWord() == kInputsA && board.outputs() == (port->outputWord() & kIoWordMask))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    std::unique_ptr<ControlPort> port;
    boardbench::Stamp inputsSeen;
};

// A random point of the link's pass, so that changes do not line up with it.
void restAWhile(std::mt19937 &random)
{
    std::uniform_int_distribution<int> within(0, kPassUs);
    std::this_thread::sleep_for(std::chrono::microseconds(within(random)));
}

// One sample per iteration, taken after a random rest with the board and
// the link talking and the cores loaded as the arguments say (busy,
// raised). `sample` returns the latency in microseconds, or a negative
// value when the awaited event never came.
template <typename Sample>
void measure(benchmark::State &state, Sample sample)
{
    BoardThread board;
    board.setInputs(kInputsA);
    LinkRig link(board.devicePath(), state.range(1) != 0);
    if (!link.waitUntilTalking(board)) {
        state.SkipWithError("the link never saw the board");
        return;
    }
    BusyCores load(state.range(0) != 0);
    std::mt19937 random(1);
    std::vector<double> micros;
    for (auto _ : state) {
        restAWhile(random);
        link.port->refreshHeartbeat();
        const double us = sample(board, link);
        if (us < 0) {
            state.SkipWithError("an awaited event never came");
            return;
        }
        micros.push_back(us);
        state.SetIterationTime(us / 1e6);
    }
    boardbench::reportLatency(state, micros);
}

void BM_InputToSignal(benchmark::State &state)
{
    quint16 word = kInputsA;
    measure(state, [&word](BoardThread &board, LinkRig &link) {
        word = word == kInputsA ? kInputsB : kInputsA;
        link.inputsSeen.arm();
        const Clock::time_point changed = board.setInputs(word);
        Clock::time_point seen;
        return link.inputsSeen.wait(&seen) ? microsBetween(changed, seen) : -1.0;
    });
}

void BM_OutputToWire(benchmark::State &state)
{
    bool alarm = false;
    measure(state, [&alarm](BoardThread &board, LinkRig &link) {
        alarm = !alarm;
        board.outputsArrived.arm();
        const Clock::time_point published = Clock::now();
        link.port->setOutputBit(kAlarmOutput, alarm);
        link.port->publishOutputs();
        Clock::time_point arrived;
        return board.outputsArrived.wait(&arrived) ? microsBetween(published, arrived) : -1.0;
    });
}

void latencyArgs(benchmark::internal::Benchmark *b)
{
    b->ArgNames({"busy", "raised"});
    for (int busy : {0, 1}) {
        for (int raised : {1, 0})
            b->Args({busy, raised});
    }
    b->Iterations(kSamples)->UseManualTime()->Unit(benchmark::kMicrosecond);
}

}  // namespace

BENCHMARK(BM_InputToSignal)->Apply(latencyArgs);
BENCHMARK(BM_OutputToWire)->Apply(latencyArgs);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const ThreadSchedule probe = [] {
        ThreadSchedule got;
        std::thread([&] { got = raiseCallingThread(IOThread::kRealTimePriority, IOThread::kFallbackNice); }).join();
        return got;
    }();
    std::fprintf(stderr, "a raised IO thread gets: %s\n", qPrintable(probe.describe()));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
