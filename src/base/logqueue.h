#pragma once

#include <glog/logging.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>

// Carries the records glog has formatted (time stamp, thread, file and line
// made in the caller's thread) to their files from a thread of its own, "log
// writer": a thread that logs, the cycle's and the IO thread's among them,
// never waits for a log file, whose disk may be frozen, full or slow.
//
// glog hands every record to one logger per severity (google::base::Logger);
// wrap() puts a logger in front of each that only queues. The queue is
// bounded: when it is full the oldest waiting records are dropped, and once
// the writer takes records again one line in their place tells how many
// went ("log: 12 lines dropped here ..."). Records keep their order.
//
// Every call may come from any thread. The records glog gives its loggers
// are passed in with glog's own lock held, so nothing here may log through
// glog.
class LogQueue
{
public:
    struct Limits {
        std::size_t records;
        std::size_t bytes;
    };
    // A minute of a busy monitor's lines, a few megabytes at most.
    static constexpr Limits kDefaultLimits{20000, 4 * 1024 * 1024};
    static constexpr char kThreadName[] = "log writer";

    explicit LogQueue(Limits limits = kDefaultLimits);
    // Stops the writer, waiting at most kEndWait; a writer still in a file
    // that does not answer is left to end with the process.
    ~LogQueue();
    LogQueue(const LogQueue &) = delete;
    LogQueue &operator=(const LogQueue &) = delete;

    // A logger for glog's SetLogger that queues for `file` what glog gives
    // the loggers of `severity`. It stays this queue's; `file` stays its
    // owner's and must outlive the queue's writer.
    google::base::Logger *wrap(google::LogSeverity severity, google::base::Logger *file);

    // Waits until what was queued before the call is written (or dropped),
    // at most `bound`: true when it was.
    bool flush(std::chrono::milliseconds bound);
    // Writes what is queued and ends the writer, waiting at most `bound`.
    // From then on a record is written in the calling thread. False when the
    // writer did not end in time; it then goes on writing (and dropping) as
    // before.
    bool stop(std::chrono::milliseconds bound);

    // Records dropped so far.
    std::uint64_t dropped() const;

    static constexpr std::chrono::milliseconds kEndWait{1000};

private:
    class QueuedLogger;
    struct State;
    static void run(const std::shared_ptr<State> &state);

    // Shared with the writer, which may outlive this object in a file that
    // does not answer.
    std::shared_ptr<State> state;
};
