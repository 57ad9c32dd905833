#pragma once

#include "base/threadcalls.h"
#include "base/threadend.h"

#include <QThread>

#include <functional>

// The thread the mould cycle runs in, apart from the interface thread, so an
// input edge becomes an output word without waiting for painting, frame
// copies or a dialog. It is raised to the IO thread's priority where the
// system allows.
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

    // The IO thread's: an edge goes from the IO thread to the cycle and the
    // output word it asks for back, and no ordinary thread (the interface,
    // the checks, the cameras) stands between them. At equal priorities
    // neither preempts the other; the scheduler runs the one woken on
    // another core.
    static constexpr int kRealTimePriority = 20;
    static constexpr int kFallbackNice = -10;

private:
    QThread worker;
    // Lives in the thread: runs the calls.
    ThreadCalls calls;
    ThreadEnd ended;  // marked as the thread finishes, taken by stop()
    bool raised = false;
};
