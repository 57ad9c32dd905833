// Latency of the mould cycle's interlock: from an edge of input 1 written by
// the IO-board simulator to the set-outputs frame that blocks the mould
// close (output 1) arriving at the simulator.
//
// The real monitor program runs as a child process (offscreen) in a working
// folder prepared as the demo's, every output idling at 0 (raw equals
// logical), no debounce time, no product detection and a cavity delay of
// one tenth, so that each cycle ends with an OK verdict that releases
// output 1 before the next edge (monitorrig.h, monitorscenes.h). Conditions:
//   idle     the demo's two grey cameras on the mould they were taught on
//   busy     the same with every core spinning at ordinary priority
//            (threads of this program, stopped afterwards; --with-load)
//   cameras  eight colour 1920 x 1080 cameras streaming, each taught at the
//            cavity with 50 ROIs, so every cycle's check inspects 400 ROIs
//
// One iteration is one cycle: a rest, input 1 rises, the interlock frame
// arrives (the sample), input 1 falls during the delay, the OK verdict
// releases output 1. The rest lets the verdict's own work end first (the
// count file is written and synced, result rows, the views repaint), as it
// does on a machine whose mould opens seconds later; its random part puts
// the edge anywhere in the link's 5 ms pass. Counters, in microseconds:
//   median_us, p99_us, max_us     edge -> interlock frame on the wire
//   poll_wait_median_us           edge -> the link's next request (its
//                                 reply carries the edge)
//   after_poll_{median,p99,max}_us that request -> interlock frame
// The time column is the mean. About half a minute for idle and busy, a few
// minutes for cameras, per program.
//
//   build/bench/bench_cycle [--with-load] [--reference=/path/to/mould-monitor]
//
// With a reference (or MOULD_BENCH_REFERENCE) every condition runs against
// it too, in the row after this build's, named .../reference.
//
// Not pinned to one core: the monitor is a process of its own with an
// interface thread, an IO thread and camera threads.
#include "boardbench.h"
#include "monitorrig.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

using boardbench::BusyCores;
using boardbench::microsBetween;
using namespace monitorbench;

constexpr int kCycles = 200;
constexpr char kWithLoadFlag[] = "--with-load";

struct Condition {
    std::string name;
    MonitorScene scene;
    bool busy = false;
};

void edgeToInterlock(benchmark::State &state, const Program &program, const Condition &condition)
{
    BoardThread board;
    MonitorRig monitor(program, condition.scene);
    std::string error;
    if (!startAndWarmUp(monitor, board, &error)) {
        monitor.printTail();
        state.SkipWithError(("warm-up: " + error).c_str());
        return;
    }
    std::fprintf(stderr, "%s: monitor %s\n", qUtf8Printable(program.monitor),
                 qUtf8Printable(monitor.ioThreadSchedule()));

    BusyCores load(condition.busy);
    std::mt19937 random(1);
    std::vector<double> total;
    std::vector<double> toRequest;
    std::vector<double> afterRequest;
    CycleStamps stamps;
    for (auto _ : state) {
        restBeforeEdge(condition.scene, random);
        if (!runCycle(board, kStepTimeout, &stamps, &error)) {
            monitor.printTail();
            state.SkipWithError(error.c_str());
            return;
        }
        total.push_back(microsBetween(stamps.edge, stamps.interlock));
        toRequest.push_back(microsBetween(stamps.edge, stamps.request));
        afterRequest.push_back(microsBetween(stamps.request, stamps.interlock));
        state.SetIterationTime(total.back() / 1e6);
    }
    monitor.stop();
    boardbench::reportLatency(state, total);
    boardbench::reportLatency(state, afterRequest, "after_poll_");
    std::sort(toRequest.begin(), toRequest.end());
    state.counters["poll_wait_median_us"] = toRequest[toRequest.size() / 2];
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bool withLoad = takeFlag(&argc, argv, kWithLoadFlag);
    std::vector<Program> programs;
    std::string error;
    if (!programsToMeasure(&argc, argv, &programs, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    std::vector<Condition> conditions{{"idle", demoMould(), false}};
    if (withLoad)
        conditions.push_back({"busy", demoMould(), true});
    conditions.push_back({"cameras", colourCameras(), false});
    for (const Condition &condition : conditions) {
        for (const Program &program : programs) {
            benchmark::RegisterBenchmark(rowName("BM_EdgeToInterlock", condition.name, program).c_str(),
                                         [program, condition](benchmark::State &state) {
                                             edgeToInterlock(state, program, condition);
                                         })
                ->Iterations(kCycles)
                ->UseManualTime()
                ->Unit(benchmark::kMicrosecond);
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
