#pragma once

#include "base/threadcalls.h"
#include "base/threadend.h"

#include <QThread>

#include <functional>

// The thread the mould cycle runs in, apart from the interface thread, so an
// input edge becomes an output word without waiting for painting, frame
// copies or a dialog. It is raised like the IO thread where the system
// allows.
//
// The cycle's objects are moved into it (`adopt`); the interface thread
// gives them commands through `call`, which waits for the command to run.
// The cycle never waits for the interface thread in return (what it shows
// goes there queued), so a call cannot deadlock.
class CycleThread
{
public:
    CycleThread();
    // Ends the thread's event loop and joins it.
    ~CycleThread();
    CycleThread(const CycleThread &) = delete;
    CycleThread &operator=(const CycleThread &) = delete;

    // raise: real-time scheduling (else a lower nice value) as the IO thread
    // gets it; false for tests that must not change the process's threads.
    void start(bool raise);
    // Ends the event loop and joins; the adopted objects stay in the ended
    // thread (destroy them after this, from any thread).
    void stop();
    bool running() const { return worker.isRunning(); }
    // The caller runs in the cycle thread.
    bool isCurrent() const { return QThread::currentThread() == &worker; }

    // Moves a parentless object (and its children) into the thread. Call
    // before start() or from the object's current thread.
    void adopt(QObject &object);

    // Runs `work` in the cycle thread and returns once it ran: at once when
    // called from the cycle thread itself or while the thread does not run.
    void call(const std::function<void()> &work);

    QThread *thread() { return &worker; }

    static constexpr int kRealTimePriority = 40;  // below the IO thread's
    static constexpr int kFallbackNice = -5;

private:
    QThread worker;
    // Lives in the thread: runs the calls.
    ThreadCalls calls;
    ThreadEnd ended;  // marked as the thread finishes, taken by stop()
    bool raised = false;
};
