#pragma once

#include <QString>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// Watches the writes of one writer thread from a thread of its own: a write
// that has not come back within the bound (a frozen file system, a disk that
// does not answer) is told as a storage fault of its file at once, while the
// writer still waits for it, and `late` runs in the watch's thread. The
// watch itself touches no disk: the notice is queued for the screen first,
// its log line goes through the log writer's queue. A write that comes back
// ends nothing here: the writer reports its outcome itself.
class AnswerWatch
{
public:
    explicit AnswerWatch(std::chrono::milliseconds bound, std::function<void()> late = {});
    ~AnswerWatch();
    AnswerWatch(const AnswerWatch &) = delete;
    AnswerWatch &operator=(const AnswerWatch &) = delete;

    // The writer begins a write of `path` ...
    void begin(const QString &path);
    // ... and it came back. True when it had been told as not answering.
    bool end();

private:
    void run();

    const std::chrono::milliseconds bound;
    const std::function<void()> late;
    std::mutex lock;
    std::condition_variable wake;
    QString file;  // empty: no write under way
    std::chrono::steady_clock::time_point since;
    bool told = false;
    bool stopping = false;
    std::thread watcher;
};
