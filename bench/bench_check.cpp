// How long the cavity check holds the machine: from an edge of input 1 on
// the IO-board simulator to the verdict frame on the wire, the set-outputs
// frame whose OK releases mould close (output 1), for a check of eight
// colour 1920 x 1080 cameras taught with 50 ROIs each (no angle
// correction, no target location; monitorscenes.h). The cavity delay is one
// tenth of a second, so about 100 ms of every sample is the delay itself.
//
// The real monitor program runs as a child process (offscreen), as in
// bench_cycle; one iteration is one cycle: a rest, input 1 rises, mould
// close is blocked, input 1 falls during the delay, the check, the verdict
// frame (the sample). Beside it, the interface thread's longest stall
// during each check: the probe uistallprobe.cpp, loaded into the program,
// records every gap of the thread's event loop, and a check's stall is the
// longest gap that overlaps its edge-to-verdict span (counted whole, also
// where it goes on after the verdict). Counters, in microseconds:
//   median_us, p99_us, max_us        edge -> verdict frame on the wire
//   after_interlock_{median,p99,max}_us  interlock frame -> verdict frame
//                                    (the delay and the check)
//   stall_{median,p99,max}_us        the longest stall of each check
// The time column is the mean. About three minutes per program.
//
//   build/bench/bench_check [--reference=/path/to/mould-monitor]
//
// With a reference (or MOULD_BENCH_REFERENCE) the same runs against it in
// the next row, named .../reference.
#include "boardbench.h"
#include "monitorrig.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using boardbench::microsBetween;
using namespace monitorbench;

constexpr int kChecks = 200;
// The probe writes a stall once it has ended: the last check's is in when
// the event loop has ticked again after the rest.
constexpr std::chrono::milliseconds kLastStallSettle{1000};

void edgeToVerdict(benchmark::State &state, const Program &program)
{
    BoardThread board;
    MonitorRig monitor(program, colourCameras(), true);
    std::string error;
    if (!startAndWarmUp(monitor, board, &error)) {
        monitor.printTail();
        state.SkipWithError(("warm-up: " + error).c_str());
        return;
    }

    std::mt19937 random(1);
    std::vector<CycleStamps> checks;
    CycleStamps stamps;
    for (auto _ : state) {
        restBeforeEdge(monitor.scene(), random);
        if (!runCycle(board, kStepTimeout, &stamps, &error)) {
            monitor.printTail();
            state.SkipWithError(error.c_str());
            return;
        }
        checks.push_back(stamps);
        state.SetIterationTime(microsBetween(stamps.edge, stamps.verdict) / 1e6);
    }
    std::this_thread::sleep_for(kLastStallSettle);
    const std::vector<Stall> stalls = monitor.stalls();
    monitor.stop();

    std::vector<double> total;
    std::vector<double> afterInterlock;
    std::vector<double> longestStall;
    for (const CycleStamps &check : checks) {
        total.push_back(microsBetween(check.edge, check.verdict));
        afterInterlock.push_back(microsBetween(check.interlock, check.verdict));
        longestStall.push_back(longestStallUs(stalls, check.edge, check.verdict));
    }
    boardbench::reportLatency(state, total);
    boardbench::reportLatency(state, afterInterlock, "after_interlock_");
    boardbench::reportLatency(state, longestStall, "stall_");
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
    for (const Program &program : programs) {
        benchmark::RegisterBenchmark(rowName("BM_EdgeToVerdict", "cameras", program).c_str(),
                                     [program](benchmark::State &state) { edgeToVerdict(state, program); })
            ->Iterations(kChecks)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
