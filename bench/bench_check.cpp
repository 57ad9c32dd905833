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
// The time column is the mean. About three minutes per program and
// condition. Conditions:
//   cameras       the machine otherwise idle
//   cameras-busy  every core spinning at ordinary priority beside it
//                 (threads of this program, stopped afterwards; --with-load)
//
//   build/bench/bench_check [--with-load] [--reference=/path/to/mould-monitor]...
//
//
// A second row measures the interface thread alone while a network camera
// is dead: the demo's mould with its two emulated cameras and a GigE Vision
// camera (Aravis's arv-fake-gv-camera-0.8 on 127.0.0.1) beside them; after
// the warm-up cycles the network camera is killed and left dead for 30 s,
// while the monitor tries to reach it again and again. One iteration is one
// 100 ms window of that time, its sample the longest stall that overlaps
// it. Counters:
//   stall_{median,p99,max}_us   the longest stall of each window
//   stalled_percent             the share of the 30 s the thread stood still
//   alarm_after_kill_ms         from the kill to the alarm on the wire (the
//                               lost camera's NG); -1 when none came
// Condition:
//   network-camera-dead
//
// With a reference (or MOULD_BENCH_REFERENCE) the same runs against it in
// the next row, named .../reference; a second --reference is measured in
// rows named .../reference2, and so on. To measure the programs side by
// side as the load of a shared machine changes, add
// --benchmark_enable_random_interleaving=true.
#include "../tests/cameras/fakegvcamera.h"
#include "boardbench.h"
#include "monitorrig.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using boardbench::BusyCores;
using boardbench::microsBetween;
using namespace monitorbench;

constexpr int kChecks = 200;
constexpr char kWithLoadFlag[] = "--with-load";
// The probe writes a stall once it has ended: the last check's is in when
// the event loop has ticked again after the rest.
constexpr std::chrono::milliseconds kLastStallSettle{1000};
// The network camera stays dead this long, in windows of this length.
constexpr std::chrono::milliseconds kDeadCameraWindow{100};
constexpr int kDeadCameraWindows = 300;
constexpr quint16 kAlarmOutput = 0x004;  // output 3
constexpr char kNetworkCameraSerial[] = "GV-BENCH-DEAD";

void edgeToVerdict(benchmark::State &state, const Program &program, bool busy)
{
    BoardThread board;
    MonitorRig monitor(program, colourCameras(), true);
    std::string error;
    if (!startAndWarmUp(monitor, board, &error)) {
        monitor.printTail();
        state.SkipWithError(("warm-up: " + error).c_str());
        return;
    }

    BusyCores load(busy);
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

void deadNetworkCamera(benchmark::State &state, const Program &program)
{
    if (!FakeGvCamera::isInstalled()) {
        state.SkipWithError("arv-fake-gv-camera-0.8 (aravis-tools) is not installed");
        return;
    }
    FakeGvCamera networkCamera(QString::fromLatin1(kNetworkCameraSerial));
    if (!networkCamera.claimLoopback() || !networkCamera.start("MindVision", "Fake-GEV-Camera")) {
        state.SkipWithError("no fake network camera on 127.0.0.1 (another program holds its port)");
        return;
    }
    BoardThread board;
    MonitorRig monitor(program, demoMouldWithNetworkCamera(QString::fromLatin1(FakeGvCamera::kAddress)), true);
    std::string error;
    if (!startAndWarmUp(monitor, board, &error)) {
        monitor.printTail();
        state.SkipWithError(("warm-up: " + error).c_str());
        return;
    }

    board.outputHistory.clear();
    const Clock::time_point killed = Clock::now();
    networkCamera.kill();
    Clock::time_point windowEnd = killed;
    for (auto _ : state) {
        windowEnd += kDeadCameraWindow;
        std::this_thread::sleep_until(windowEnd);
        state.SetIterationTime(std::chrono::duration<double>(kDeadCameraWindow).count());
    }
    std::this_thread::sleep_for(kLastStallSettle);
    const std::vector<Stall> stalls = monitor.stalls();
    boardbench::OutputHistory::Change alarm;
    const bool alarmed =
        board.outputHistory.waitFor([](quint16 word) { return (word & kAlarmOutput) != 0; }, 0,
                                    std::chrono::milliseconds(0), &alarm)
        >= 0;
    monitor.stop();

    std::vector<double> longest;
    double stalledUs = 0;
    for (Clock::time_point from = killed; from < windowEnd; from += kDeadCameraWindow)
        longest.push_back(longestStallUs(stalls, from, from + kDeadCameraWindow));
    for (const Stall &stall : stalls) {
        const Clock::time_point from = std::max(stall.from, killed);
        const Clock::time_point to = std::min(stall.to, windowEnd);
        if (to > from)
            stalledUs += microsBetween(from, to);
    }
    boardbench::reportLatency(state, longest, "stall_");
    state.counters["stalled_percent"] = 100.0 * stalledUs / microsBetween(killed, windowEnd);
    state.counters["alarm_after_kill_ms"] = alarmed ? microsBetween(killed, alarm.at) / 1000.0 : -1.0;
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
    std::vector<std::pair<std::string, bool>> conditions{{"cameras", false}};
    if (withLoad)
        conditions.emplace_back("cameras-busy", true);
    for (const auto &[condition, busy] : conditions) {
        for (const Program &program : programs) {
            benchmark::RegisterBenchmark(rowName("BM_EdgeToVerdict", condition, program).c_str(),
                                         [program, busy = busy](benchmark::State &state) {
                                             edgeToVerdict(state, program, busy);
                                         })
                ->Iterations(kChecks)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        }
    }
    for (const Program &program : programs) {
        benchmark::RegisterBenchmark(rowName("BM_InterfaceStall", "network-camera-dead", program).c_str(),
                                     [program](benchmark::State &state) { deadNetworkCamera(state, program); })
            ->Iterations(kDeadCameraWindows)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
