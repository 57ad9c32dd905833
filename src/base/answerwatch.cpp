/*
 * A watch thread sleeps on the condition variable while no write is under way, then until the
 * write's bound is due; begin() and end() change the shared state under one mutex and wake it.
 */
#include "base/answerwatch.h"

#include "base/storagefaults.h"
#include "base/threadidentity.h"

#include <utility>

AnswerWatch::AnswerWatch(std::chrono::milliseconds answerBound, std::function<void()> whenLate)
    : bound(answerBound)
    , late(std::move(whenLate))
{
    watcher = std::thread([this] {
        nameCallingThread("answer watch");
        run();
    });
}

AnswerWatch::~AnswerWatch()
{
    {
        const std::lock_guard<std::mutex> locker(lock);
        stopping = true;
    }
    wake.notify_one();
    watcher.join();
}

void AnswerWatch::begin(const QString &path)
{
    {
        const std::lock_guard<std::mutex> locker(lock);
        file = path;
        since = std::chrono::steady_clock::now();
        told = false;
    }
    wake.notify_one();
}

bool AnswerWatch::end()
{
    const std::lock_guard<std::mutex> locker(lock);
    file.clear();
    return std::exchange(told, false);
}

void AnswerWatch::run()
{
    std::unique_lock<std::mutex> locker(lock);
    while (!stopping) {
        // told stays set until end() or the next begin(), so each write is told at most once.
        if (file.isEmpty() || told) {
            wake.wait(locker);
            continue;
        }
        const auto due = since + bound;
        // A begin() during the wait moves since, so each wake checks the due time again rather
        // than telling at once.
        if (std::chrono::steady_clock::now() < due) {
            wake.wait_until(locker, due);
            continue;
        }
        told = true;
        const QString overdue = file;
        // The lock is let go while the fault is told and late runs, so the writer's begin() and
        // end() are not held up by them.
        locker.unlock();
        StorageFaults::failed(overdue, StorageFault::NotAnswering,
                              QStringLiteral("no answer within %1 ms").arg(bound.count()));
        if (late)
            late();
        locker.lock();
    }
}
