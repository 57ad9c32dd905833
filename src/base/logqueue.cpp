#include "base/logqueue.h"

#include "base/threadidentity.h"

#include <sys/time.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// glog's last call for a fatal record, right before it aborts the process:
// what is queued gets this long to reach the files.
constexpr std::chrono::milliseconds kFatalWait{2000};

// A record made here, in glog's layout, so that it reads and parses like
// the lines around it.
std::string glogStyleRecord(char severity, int line, const std::string &text)
{
    timeval now = {};
    gettimeofday(&now, nullptr);
    tm local = {};
    localtime_r(&now.tv_sec, &local);
    char prefix[96];
    std::snprintf(prefix, sizeof prefix, "%c%04d%02d%02d %02d:%02d:%02d.%06ld %5d logqueue.cpp:%d] ", severity,
                  local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<long>(now.tv_usec), static_cast<int>(callingThreadId()), line);
    return prefix + text + '\n';
}

}  // namespace

class LogQueue::QueuedLogger : public google::base::Logger
{
public:
    QueuedLogger(State &queue, google::LogSeverity level, google::base::Logger *target)
        : state(queue), severity(level), file(target)
    {
    }

    void Write(bool forceFlush, time_t timestamp, const char *message, size_t length) override;
    // Every record is flushed as the file's logger writes it (no buffering
    // time is set), and a flush must not wait for the disk here.
    void Flush() override {}
    // As of the last record written: asking the file's logger would wait
    // for its lock, held by a write the disk may not answer.
    google::uint32 LogSize() override { return size.load(); }

    // In the writer's thread (or the caller's, once the writer ended).
    void writeToFile(bool forceFlush, time_t timestamp, const std::string &text)
    {
        file->Write(forceFlush, timestamp, text.data(), text.size());
        size.store(file->LogSize());
    }

    State &state;
    const google::LogSeverity severity;
    google::base::Logger *const file;

private:
    std::atomic<google::uint32> size{0};
};

struct LogQueue::State {
    struct Record {
        QueuedLogger *logger;
        std::string text;
        time_t stamp;
        bool flush;
        std::uint64_t number;
    };

    explicit State(Limits given)
        : limits(given)
    {
    }

    void push(QueuedLogger &logger, bool flush, time_t stamp, const char *message, size_t length);
    bool flushWithin(std::chrono::milliseconds bound);
    // Every record up to `number` written or dropped.
    bool settledLocked(std::uint64_t number) const
    {
        return (writing == 0 || writing > number) && (queued.empty() || queued.front().number > number);
    }

    const Limits limits;
    std::thread writer;                     // started by LogQueue, joined or left by it
    std::atomic<bool> fatalFlushed{false};  // glog's last call for a fatal record came
    std::mutex lock;                        // guards everything below
    std::condition_variable wake;      // the writer: records, or the stop
    std::condition_variable progress;  // records written or dropped, the writer ended
    std::deque<Record> queued;         // the oldest first
    std::size_t queuedBytes = 0;
    std::uint64_t nextNumber = 1;
    std::uint64_t writing = 0;  // the first record the writer holds; 0: none
    std::uint64_t droppedUntold = 0;
    std::uint64_t droppedTotal = 0;
    bool stopping = false;
    bool direct = false;  // the writer ended: a record is written by its caller
    std::vector<std::unique_ptr<QueuedLogger>> loggers;
};

void LogQueue::QueuedLogger::Write(bool forceFlush, time_t timestamp, const char *message, size_t length)
{
    // glog ends a fatal record with an empty forced write to every logger,
    // then aborts: what waits gets one bounded moment to reach the files.
    if (forceFlush && length == 0) {
        if (!state.fatalFlushed.exchange(true))
            state.flushWithin(kFatalWait);
        return;
    }
    state.push(*this, forceFlush, timestamp, message, length);
}

void LogQueue::State::push(QueuedLogger &logger, bool flush, time_t stamp, const char *message, size_t length)
{
    std::string text(message, length);
    std::unique_lock<std::mutex> locker(lock);
    if (direct) {
        locker.unlock();
        logger.writeToFile(flush, stamp, text);
        return;
    }
    queued.push_back(Record{&logger, std::move(text), stamp, flush, nextNumber++});
    queuedBytes += length;
    bool dropped = false;
    // The newest record always stays, however long it is.
    while (queued.size() > limits.records || (queuedBytes > limits.bytes && queued.size() > 1)) {
        queuedBytes -= queued.front().text.size();
        queued.pop_front();
        ++droppedUntold;
        ++droppedTotal;
        dropped = true;
    }
    locker.unlock();
    wake.notify_one();
    if (dropped)
        progress.notify_all();
}

bool LogQueue::State::flushWithin(std::chrono::milliseconds bound)
{
    std::unique_lock<std::mutex> locker(lock);
    const std::uint64_t last = nextNumber - 1;
    return progress.wait_for(locker, bound, [&] { return direct || settledLocked(last); });
}

LogQueue::LogQueue(Limits limits)
    : state(std::make_shared<State>(limits))
{
    state->writer = std::thread([shared = state] {
        nameCallingThread(kThreadName);
        // Whoever starts it, it never runs beside the cycle in real time.
        makeCallingThreadOrdinary(0);
        run(shared);
    });
}

LogQueue::~LogQueue()
{
    if (!stop(kEndWait))
        state->writer.detach();
}

google::base::Logger *LogQueue::wrap(google::LogSeverity severity, google::base::Logger *file)
{
    const std::lock_guard<std::mutex> locker(state->lock);
    state->loggers.push_back(std::make_unique<QueuedLogger>(*state, severity, file));
    return state->loggers.back().get();
}

bool LogQueue::flush(std::chrono::milliseconds bound)
{
    return state->flushWithin(bound);
}

bool LogQueue::stop(std::chrono::milliseconds bound)
{
    std::unique_lock<std::mutex> locker(state->lock);
    state->stopping = true;
    state->wake.notify_one();
    const bool ended = state->progress.wait_for(locker, bound, [this] { return state->direct; });
    locker.unlock();
    if (ended && state->writer.joinable())
        state->writer.join();
    return ended;
}

std::uint64_t LogQueue::dropped() const
{
    const std::lock_guard<std::mutex> locker(state->lock);
    return state->droppedTotal;
}

void LogQueue::run(const std::shared_ptr<State> &state)
{
    std::unique_lock<std::mutex> locker(state->lock);
    for (;;) {
        state->wake.wait(locker, [&] { return state->stopping || !state->queued.empty(); });
        if (state->queued.empty())
            break;  // stopping, and everything written
        std::deque<State::Record> batch;
        batch.swap(state->queued);
        state->queuedBytes = 0;
        state->writing = batch.front().number;
        const std::uint64_t dropped = std::exchange(state->droppedUntold, 0);
        // What was dropped came right before this batch: said there, in
        // the files a warning goes to.
        std::vector<QueuedLogger *> told;
        if (dropped > 0) {
            for (const auto &logger : state->loggers) {
                if (logger->severity <= google::GLOG_WARNING)
                    told.push_back(logger.get());
            }
        }
        locker.unlock();
        if (!told.empty()) {
            const std::string line = glogStyleRecord(
                'W', __LINE__,
                "log: " + std::to_string(dropped)
                    + " lines dropped here: the log files took none while the queue was full, and the oldest "
                      "waiting lines went first");
            for (QueuedLogger *logger : told)
                logger->writeToFile(true, std::time(nullptr), line);
        }
        for (const State::Record &record : batch)
            record.logger->writeToFile(record.flush, record.stamp, record.text);
        locker.lock();
        state->writing = 0;
        state->progress.notify_all();
    }
    state->direct = true;
    state->progress.notify_all();
}
