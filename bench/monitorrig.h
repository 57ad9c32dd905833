#pragma once

// The monitor program as the benchmarks run it: a child process (offscreen)
// in a working folder of its own, on the IO-board simulator that runs
// inside the benchmark (boardbench), so both ends of a latency are stamped
// on one clock. The same measurement runs against a second build of the
// program, the reference, named on the command line or in the environment:
//
//   --reference=/path/to/mould-monitor   or   MOULD_BENCH_REFERENCE=/path/to/mould-monitor
//
// (its mould-monitor-setup beside it prepares its folder); its rows carry
// "/reference" after the condition. Whether a build starts with mould
// close blocked until a first good check or released, every measured cycle
// starts from released outputs after that first check.
//
// The interface thread's stalls are taken from outside the program: the
// probe uistallprobe.cpp is loaded into it with LD_PRELOAD.

#include "boardbench.h"
#include "childprocess.h"
#include "monitorscenes.h"

#include <QTemporaryDir>

#include <chrono>
#include <random>
#include <string>
#include <vector>

namespace monitorbench {

using boardbench::BoardThread;
using boardbench::Clock;

// A cycle's step (an edge answered, a check of eight cameras) on a busy machine.
constexpr std::chrono::milliseconds kStepTimeout{10000};

// A monitor program to measure and the setup tool that prepares its folder.
struct Program {
    std::string label;  // empty for this build's program
    QString monitor;
    QString setup;
};

// This build's program and, when the variable or the option names one, the
// reference; the option may be given more than once, each further program
// labelled "reference2", "reference3"... The options are taken out of the
// arguments; false (with the reason) when a reference or its setup tool is
// not there.
bool programsToMeasure(int *argc, char **argv, std::vector<Program> *programs, std::string *error);

// "<base>/<condition>", then "/<label>" for the reference.
std::string rowName(const std::string &base, const std::string &condition, const Program &program);

// Takes `flag` out of the arguments; true when it was there.
bool takeFlag(int *argc, char **argv, const char *flag);

// One gap of the interface thread's event loop of at least a few
// milliseconds: from the probe's last tick before it to the first after.
struct Stall {
    Clock::time_point from;
    Clock::time_point to;
};

class MonitorRig
{
public:
    // With `probeStalls` the interface thread's stalls are recorded.
    MonitorRig(Program program, MonitorScene scene, bool probeStalls = false);

    // Prepares the folder, starts the program on the board's device and
    // waits until it talks to the board and its cameras have had time for
    // their first frames.
    bool start(const QString &ioPort, std::string *error);
    // The folder alone (once; start() and launch() do it when not done).
    bool prepare(std::string *error);
    // Starts the program on the board's device and returns at once.
    bool launch(const QString &ioPort, std::string *error);
    // How long start() waits for the link; a start that loads and trains
    // many template samples on a busy machine takes longer.
    void setStartTimeout(std::chrono::milliseconds timeout) { startTimeout = timeout; }
    void stop();

    // What the monitor said on its way, for a failed run.
    void printTail() const;
    // The monitor's log line naming the IO thread's scheduling.
    QString ioThreadSchedule() const;
    // Every stall of the interface thread since the start.
    std::vector<Stall> stalls() const;

    const MonitorScene &scene() const { return watched; }
    // The working folder the program runs in.
    QString folderPath() const { return folder.path(); }
    // The running program's process id (0 when none runs).
    qint64 processId() const { return monitor.processId(); }
    // Lines of the program log that contain `text`.
    int logLineCount(const QByteArray &text) const;

private:
    QString logFolder() const;
    QString outputFile() const;
    QString stallFile() const;
    bool logHasLine(const QByteArray &text) const;
    bool prepareFolder(std::string *error);

    Program program;
    MonitorScene watched;
    bool probeStalls = false;
    bool prepared = false;
    std::chrono::milliseconds startTimeout;
    QTemporaryDir folder;
    ChildProcess monitor;
};

// Stamps of one cycle, on the board's side of the line.
struct CycleStamps {
    Clock::time_point edge;       // input 1 rose on the board
    Clock::time_point request;    // the link's first request after it
    Clock::time_point interlock;  // the frame blocking mould close applied
    Clock::time_point verdict;    // the OK verdict's frame releasing it
};

// The start's first check: input 1 rises, the good verdict leaves mould
// close released (a build that starts with it released blocks it first),
// input 1 falls. False with the reason when it did not come or was NG.
bool firstRelease(BoardThread &board, std::chrono::milliseconds timeout, std::string *error);

// One cycle from released outputs to released outputs: input 1 rises,
// mould close is blocked, input 1 falls during the delay, the OK verdict
// releases it. False with the reason when a step did not come.
bool runCycle(BoardThread &board, std::chrono::milliseconds timeout, CycleStamps *stamps, std::string *error);

// Starts the monitor, waits for its first release and runs a few cycles.
bool startAndWarmUp(MonitorRig &monitor, BoardThread &board, std::string *error);

// The scene's rest, with a random part that puts the edge anywhere in the
// link's 5 ms pass.
void restBeforeEdge(const MonitorScene &scene, std::mt19937 &random);

// The whole length of the longest stall that overlaps [from, to]; 0 when
// none does.
double longestStallUs(const std::vector<Stall> &stalls, Clock::time_point from, Clock::time_point to);

}  // namespace monitorbench
