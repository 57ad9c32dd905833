// CPU time of the whole monitor program with eight colour 1920 x 1080
// emulated cameras streaming at their 30 frames a second, each taught at the
// cavity with 50 ROIs (the colour scene of bench_cycle, monitorrig.h), in
// percent of one core over a fixed window:
//   idle     no cycle: frames are taken and the views painted, nothing else
//   cycling  a mould cycle every 8 s (an edge of input 1, the cavity check of
//            all eight cameras, the OK verdict releasing mould close)
// The program's user and system time are read from /proc/<pid>/stat at both
// ends of the window, after the start and a few warm-up cycles.
//
//   build/bench/bench_programcpu [--reference=/path/to/mould-monitor]
//
// With a reference (or MOULD_BENCH_REFERENCE) each condition runs against it
// too, in the row after this build's, named .../reference. Not pinned: the
// monitor is a process of its own with many threads. About a minute per row.
#include "boardbench.h"
#include "monitorrig.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace monitorbench;
using Clock = std::chrono::steady_clock;

constexpr std::chrono::seconds kCyclePeriod{8};
constexpr int kWindowPeriods = 4;  // the window: four cycle periods, 32 s
constexpr double kPercent = 100.0;

// User plus system time of the process so far, in clock ticks; -1 when it
// cannot be read.
long long cpuTicks(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // The command name may hold blanks: the fields counted after its ')'.
    const int close = line.lastIndexOf(')');
    if (close < 0)
        return -1;
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    // Field 3 of the line (the state) is the first after the name; utime and
    // stime are fields 14 and 15.
    constexpr int kUtime = 14 - 3;
    constexpr int kStime = 15 - 3;
    if (fields.size() <= kStime)
        return -1;
    return fields[kUtime].toLongLong() + fields[kStime].toLongLong();
}

void programCpu(benchmark::State &state, const Program &program, bool cycling)
{
    BoardThread board;
    MonitorRig monitor(program, colourCameras());
    std::string error;
    if (!startAndWarmUp(monitor, board, &error)) {
        monitor.printTail();
        state.SkipWithError(("warm-up: " + error).c_str());
        return;
    }
    const double ticksPerSecond = double(sysconf(_SC_CLK_TCK));
    std::vector<double> percents;
    int cycles = 0;
    for (auto _ : state) {
        const long long before = cpuTicks(monitor.processId());
        const Clock::time_point from = Clock::now();
        for (int period = 0; period < kWindowPeriods; ++period) {
            const Clock::time_point next = from + kCyclePeriod * (period + 1);
            if (cycling) {
                CycleStamps stamps;
                if (!runCycle(board, kStepTimeout, &stamps, &error)) {
                    monitor.printTail();
                    state.SkipWithError(error.c_str());
                    return;
                }
                ++cycles;
            }
            std::this_thread::sleep_until(next);
        }
        const long long after = cpuTicks(monitor.processId());
        const double seconds = std::chrono::duration<double>(Clock::now() - from).count();
        if (before < 0 || after < 0) {
            monitor.printTail();
            state.SkipWithError("the monitor's CPU time could not be read");
            return;
        }
        percents.push_back(kPercent * double(after - before) / ticksPerSecond / seconds);
        state.SetIterationTime(seconds);
    }
    monitor.stop();
    double sum = 0;
    for (double p : percents)
        sum += p;
    state.counters["cpu_percent_of_one_core"] = sum / double(percents.size());
    state.counters["cycles"] = cycles;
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
    for (const bool cycling : {false, true}) {
        for (const Program &program : programs) {
            benchmark::RegisterBenchmark(rowName("BM_ProgramCpu", cycling ? "cycling8s" : "idle", program).c_str(),
                                         [program, cycling](benchmark::State &state) {
                                             programCpu(state, program, cycling);
                                         })
                ->Iterations(1)
                ->UseManualTime()
                ->Unit(benchmark::kSecond);
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
