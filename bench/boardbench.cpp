/*
 * Implements the shared latency tools. A Stamp is a one-shot event guarded by a mutex and a
 * condition variable: it is re-armed by arm(), set once by fire() and read by wait().
 * OutputHistory appends every output word under its mutex, so a reader can look back over changes
 * that came while it was not scheduled. BoardThread creates the device, line and board inside its
 * own QThread and reaches them only through blocking queued calls onto `host`, destroying them
 * there before the thread quits. BusyCores spins one thread per core until it is destroyed, and
 * reportLatency sorts samples into median, p99 and maximum counters.
 */
#include "boardbench.h"

#include "boardsimulator.h"
#include "control/iothread.h"
#include "ptydevice.h"
#include "serialline.h"
#include "simlog.h"
#include "control/threadschedule.h"

#include <algorithm>
#include <cstdio>

namespace boardbench {

namespace {

constexpr double kPercentile99 = 0.99;

}  // namespace

void Stamp::arm(Accepts test)
{
    std::lock_guard<std::mutex> lock(mutex);
    // An empty test makes fire() accept any word.
    accepts = std::move(test);
    fired = false;
}

void Stamp::fire(quint16 word)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Only the first accepted word after arm() is stamped. Later ones are ignored until the
        // Stamp is re-armed.
        if (fired || (accepts && !accepts(word)))
            return;
        at = Clock::now();
        value = word;
        fired = true;
    }
    done.notify_all();
}

bool Stamp::wait(Clock::time_point *when, quint16 *word, std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(mutex);
    // If fire() came before wait(), the predicate is already true and the call returns at once, so
    // an early event is not lost.
    if (!done.wait_for(lock, timeout, [this] { return fired; }))
        return false;
    *when = at;
    if (word)
        *word = value;
    return true;
}

void OutputHistory::clear()
{
    std::lock_guard<std::mutex> lock(mutex);
    changes.clear();
}

void OutputHistory::record(quint16 word)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        changes.push_back({Clock::now(), word});
    }
    changed.notify_all();
}

int OutputHistory::waitFor(const Accepts &test, int from, std::chrono::milliseconds timeout, Change *found)
{
    std::unique_lock<std::mutex> lock(mutex);
    // `next` survives between wake-ups, so each check scans only the changes appended since the
    // last one. For example, from = 3 with 5 changes checks indices 3 and 4. A negative `from`
    // counts as 0.
    int next = std::max(0, from);
    int index = -1;
    changed.wait_for(lock, timeout, [&] {
        for (; next < static_cast<int>(changes.size()); ++next) {
            if (test(changes[size_t(next)].word)) {
                index = next;
                return true;
            }
        }
        return false;
    });
    // `*found` is copied while the lock is still held and is written only on success.
    if (index >= 0)
        *found = changes[size_t(index)];
    return index;
}

BoardThread::BoardThread()
{
    // Starts the thread and moves `host` into it, so the lambdas queued on `host` run in that
    // thread. The blocking call returns only when the board exists. Failures to open are printed,
    // but construction goes on.
    SimLog::setEnabled(false);
    thread.start();
    host.moveToThread(&thread);
    QMetaObject::invokeMethod(
        &host,
        [this] {
            raiseCallingThread(IOThread::kRealTimePriority, IOThread::kFallbackNice);
            device = std::make_unique<PtyDevice>();
            QString error;
            if (!device->open(&error))
                std::fprintf(stderr, "no pseudo-terminal: %s\n", qPrintable(error));
            line = std::make_unique<SerialLine>(device.get(), true);
            if (!line->open(&error))
                std::fprintf(stderr, "no line timer: %s\n", qPrintable(error));
            board = std::make_unique<BoardSimulator>(device.get(), line.get(), false);
            // After the board's own connection: the request is answered by
            // the time it is stamped.
            QObject::connect(device.get(), &PtyDevice::sigReceived, board.get(),
                             [this] { requestArrived.fire(); }, Qt::DirectConnection);
            // A direct connection, so the stamp and the history entry are made in the thread that
            // emits the signal, without waiting for an event loop.
            QObject::connect(board.get(), &BoardSimulator::sigOutputsChanged, board.get(),
                             [this](quint16 word) {
                                 outputsArrived.fire(word);
                                 outputHistory.record(word);
                             },
                             Qt::DirectConnection);
        },
        Qt::BlockingQueuedConnection);
}

BoardThread::~BoardThread()
{
    QMetaObject::invokeMethod(
        &host,
        [this] {
            // Destroyed in the board's thread in the order board, line, device, because the board
            // uses both of the others and the line uses the device.
            board.reset();
            line.reset();
            device.reset();
        },
        Qt::BlockingQueuedConnection);
    thread.quit();
    thread.wait();
}

QString BoardThread::devicePath() const
{
    return device->slavePath();
}

Clock::time_point BoardThread::setInputs(quint16 word)
{
    Clock::time_point at;
    QMetaObject::invokeMethod(
        &host,
        [&] {
            // Both the arming and the timestamp happen in the board's thread, immediately before
            // the input word changes.
            requestArrived.arm();
            at = Clock::now();
            board->setInputs(word, QStringLiteral("bench"));
        },
        Qt::BlockingQueuedConnection);
    return at;
}

quint16 BoardThread::outputs()
{
    quint16 word = 0;
    QMetaObject::invokeMethod(&host, [&] { word = board->outputs(); }, Qt::BlockingQueuedConnection);
    return word;
}

BusyCores::BusyCores(bool on)
{
    if (!on)
        return;
    // hardware_concurrency() may return 0, so there is always at least one spinner.
    const unsigned count = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < count; ++i) {
        spinners.emplace_back([this] {
            // The volatile counter keeps the loop from being optimised into nothing, and the
            // relaxed load still sees the stop flag eventually.
            volatile unsigned long spins = 0;
            while (!stop.load(std::memory_order_relaxed))
                spins = spins + 1;
        });
    }
}

BusyCores::~BusyCores()
{
    stop.store(true);
    for (std::thread &t : spinners)
        t.join();
}

double microsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::micro>(to - from).count();
}

// `micros` is taken by value, so sorting it leaves the caller's vector untouched. With 10 samples,
// the median is index 5 and the p99 is index 9 (9.9 truncated), which is the maximum. The min()
// keeps the index inside the vector.
void reportLatency(benchmark::State &state, std::vector<double> micros, const std::string &prefix)
{
    if (micros.empty())
        return;
    std::sort(micros.begin(), micros.end());
    state.counters[prefix + "median_us"] = micros[micros.size() / 2];
    state.counters[prefix + "p99_us"] =
        micros[std::min(micros.size() - 1, static_cast<size_t>(micros.size() * kPercentile99))];
    state.counters[prefix + "max_us"] = micros.back();
}

}  // namespace boardbench
