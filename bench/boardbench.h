#pragma once

// What the latency benchmarks against the IO-board simulator share: the
// board in a raised thread of its own, events stamped there and awaited by
// the benchmark thread, busy cores, and the latency counters.

#include <QObject>
#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

class BoardSimulator;
class PtyDevice;
class SerialLine;

namespace boardbench {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kEventTimeout{2000};

// One event awaited by the benchmark thread and stamped by another: the
// first word from arm() on that the armed test accepts (any word without
// a test).
class Stamp
{
public:
    using Accepts = std::function<bool(quint16)>;

    void arm(Accepts test = {});
    void fire(quint16 word = 0);
    // False when nothing accepted came within `timeout`.
    bool wait(Clock::time_point *when, quint16 *word = nullptr, std::chrono::milliseconds timeout = kEventTimeout);

private:
    std::mutex mutex;
    std::condition_variable done;
    Accepts accepts;
    bool fired = false;
    Clock::time_point at;
    quint16 value = 0;
};

// Every change of the applied outputs since the last clear(), stamped, so
// that a run of changes is read in order however late the reader looks:
// a reader that waits for one change and then arms for the next may have
// been held off the processor while the next one came.
class OutputHistory
{
public:
    struct Change {
        Clock::time_point at;
        quint16 word = 0;
    };
    using Accepts = std::function<bool(quint16)>;

    void clear();
    void record(quint16 word);
    // The first change from index `from` on that `test` accepts, waited for
    // up to `timeout`; its index, or -1 when none came.
    int waitFor(const Accepts &test, int from, std::chrono::milliseconds timeout, Change *found);

private:
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Change> changes;
};

// The simulated board in a thread of its own with an event loop, raised to
// real-time scheduling where the process may have it: it stands in for
// hardware, so busy cores must not measure the simulator.
class BoardThread
{
public:
    BoardThread();
    ~BoardThread();

    QString devicePath() const;

    // Changes the inputs inside the board's thread and arms
    // `requestArrived` there, so that it stamps the first request whose
    // reply carries the new word. Returns when the word changed.
    Clock::time_point setInputs(quint16 word);
    quint16 outputs();

    // Every change of the applied outputs, with the new word.
    Stamp outputsArrived;
    // The same changes, every one kept in order.
    OutputHistory outputHistory;
    // A request from the link received (see setInputs).
    Stamp requestArrived;

private:
    QThread thread;
    QObject host;
    std::unique_ptr<PtyDevice> device;
    std::unique_ptr<SerialLine> line;
    std::unique_ptr<BoardSimulator> board;
};

// Every core spinning at ordinary priority while it lives (when `on`).
class BusyCores
{
public:
    explicit BusyCores(bool on);
    ~BusyCores();

private:
    std::atomic<bool> stop{false};
    std::vector<std::thread> spinners;
};

double microsBetween(Clock::time_point from, Clock::time_point to);

// Median, 99th percentile and maximum of `micros` as counters named
// <prefix>median_us, <prefix>p99_us and <prefix>max_us.
void reportLatency(benchmark::State &state, std::vector<double> micros, const std::string &prefix = {});

}  // namespace boardbench
