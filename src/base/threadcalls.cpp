#include "base/threadcalls.h"

#include <QMetaObject>
#include <QThread>

#include <utility>

ThreadCalls::ThreadCalls(QObject *parent) : QObject(parent) {}

ThreadCalls::~ThreadCalls() = default;

void ThreadCalls::post(std::function<void()> work)
{
    {
        const std::lock_guard<std::mutex> locker(lock);
        queued.push_back(std::move(work));
        ++given;
    }
    // Named, not a function: Qt makes the call's event itself, so nothing
    // written here crosses the threads outside the lock above.
    QMetaObject::invokeMethod(this, "runQueued", Qt::QueuedConnection);
}

void ThreadCalls::call(const std::function<void()> &work)
{
    if (QThread::currentThread() == thread()) {
        work();
        return;
    }
    quint64 ticket = 0;
    {
        const std::lock_guard<std::mutex> locker(lock);
        queued.push_back(work);
        ticket = ++given;
    }
    QMetaObject::invokeMethod(this, "runQueued", Qt::QueuedConnection);
    std::unique_lock<std::mutex> locker(lock);
    ran.wait(locker, [&] { return done >= ticket; });
}

void ThreadCalls::runQueued()
{
    std::unique_lock<std::mutex> locker(lock);
    // One wake-up may find several calls, a later one none.
    while (!queued.empty()) {
        std::function<void()> work = std::move(queued.front());
        queued.pop_front();
        locker.unlock();
        work();
        work = nullptr;  // what it captured ends here, before the caller goes on
        locker.lock();
        ++done;
        ran.notify_all();
    }
}
