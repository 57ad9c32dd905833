// From the monitor program's start to the first set-outputs frame that
// blocks mould close (output 1) applied by the IO-board simulator: the
// window in which a board without a watchdog keeps the last word of a
// monitor that died (a released mould, perhaps with a part in it).
//
// Each start is a fresh process in a folder prepared as the demo's (its two
// emulated cameras, every output idling at 0) on a fresh board, whose
// outputs are released as a board's relays are at power-up. The clock
// starts just before the process is launched (the folder is ready) and
// stops at the board's stamp of the blocking frame; the process is then
// told to end and the next start begins. With a reference program the
// starts alternate between the two, so that both meet the same load on a
// shared machine. Counters, in milliseconds: median_ms, min_ms, max_ms of
// the starts of the row's program.
//
//   build/bench/bench_startword [--reference=/path/to/mould-monitor]
//
// (or MOULD_BENCH_REFERENCE). Rows BM_StartToBlockingFrame/demo and
// .../demo/reference. Not pinned: the monitor runs its own threads.
#include "boardbench.h"
#include "monitorrig.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

using boardbench::BoardThread;
using boardbench::Clock;
using boardbench::OutputHistory;
using namespace monitorbench;

constexpr int kStarts = 10;
constexpr quint16 kMouldCloseOutput = 0x001;  // output 1
// A start on a busy machine, cameras included; the frame comes far earlier.
constexpr std::chrono::milliseconds kStartTimeout{60000};

struct Starts {
    std::vector<double> ms;
    std::string error;
};

// One start: milliseconds from the launch to the blocking frame, or a
// negative number with the reason.
double oneStart(const Program &program, std::string *error)
{
    BoardThread board;
    MonitorRig monitor(program, demoMould());
    if (!monitor.prepare(error))
        return -1;
    const Clock::time_point launched = Clock::now();
    if (!monitor.launch(board.devicePath(), error))
        return -1;
    OutputHistory::Change blocked;
    const int found = board.outputHistory.waitFor([](quint16 word) { return (word & kMouldCloseOutput) != 0; }, 0,
                                                  kStartTimeout, &blocked);
    monitor.stop();
    if (found < 0) {
        monitor.printTail();
        *error = "no frame blocking mould close";
        return -1;
    }
    return boardbench::microsBetween(launched, blocked.at) / 1000.0;
}

// Every program's starts, taken in turns.
std::map<std::string, Starts> measure(const std::vector<Program> &programs)
{
    std::map<std::string, Starts> results;
    for (int round = 0; round < kStarts; ++round) {
        for (const Program &program : programs) {
            Starts &starts = results[program.label];
            if (!starts.error.empty())
                continue;
            const double ms = oneStart(program, &starts.error);
            if (ms >= 0)
                starts.ms.push_back(ms);
            std::fprintf(stderr, "start %d %s: %.1f ms\n", round + 1,
                         program.label.empty() ? "this build" : program.label.c_str(), ms);
        }
    }
    return results;
}

void report(benchmark::State &state, const Starts &starts)
{
    if (!starts.error.empty() || starts.ms.empty()) {
        state.SkipWithError(starts.error.empty() ? "no start measured" : starts.error.c_str());
        return;
    }
    std::vector<double> sorted = starts.ms;
    std::sort(sorted.begin(), sorted.end());
    const size_t n = sorted.size();
    const double median = n % 2 == 1 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
    for (auto _ : state)
        state.SetIterationTime(median / 1000.0);
    state.counters["median_ms"] = median;
    state.counters["min_ms"] = sorted.front();
    state.counters["max_ms"] = sorted.back();
    state.counters["starts"] = double(n);
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::vector<Program> programs;
    std::string error;
    if (!programsToMeasure(&argc, argv, &programs, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    const std::map<std::string, Starts> results = measure(programs);
    for (const Program &program : programs) {
        const Starts starts = results.at(program.label);
        benchmark::RegisterBenchmark(rowName("BM_StartToBlockingFrame", "demo", program).c_str(),
                                     [starts](benchmark::State &state) { report(state, starts); })
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
