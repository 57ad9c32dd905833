/*
 * Runs the cycle's objects on a worker QThread: start launches it and, if asked, raises its
 * scheduling from inside it; call runs work in that thread through the moved ThreadCalls object;
 * stop quits the loop, joins it and takes the end mark.
 */
#include "control/cycle/cyclethread.h"

#include "control/iothread.h"
#include "control/threadschedule.h"

static_assert(CycleThread::kRealTimePriority == IOThread::kRealTimePriority
                  && CycleThread::kFallbackNice == IOThread::kFallbackNice,
              "the cycle runs at the IO thread's priority");

CycleThread::CycleThread()
{
    worker.setObjectName(QStringLiteral("cycle"));
    calls.moveToThread(&worker);
    // Direct: the thread's own last step.
    QObject::connect(&worker, &QThread::finished, [this] { ended.mark(); });
}

CycleThread::~CycleThread()
{
    stop();
}

void CycleThread::start(bool raise)
{
    if (worker.isRunning())
        return;
    raised = raise;
    worker.start();
    if (raise) {
        // Goes through call after worker.start() so raiseCallingThread acts on the worker; before
        // the start, call would run it in the caller.
        call([] {
            const ThreadSchedule schedule = raiseCallingThread(kRealTimePriority, kFallbackNice);
            qInfo("cycle thread: %s", qUtf8Printable(schedule.describe()));
        });
    }
}

void CycleThread::stop()
{
    if (!worker.isRunning())
        return;
    worker.quit();
    worker.wait();
    ended.take();
}

void CycleThread::adopt(QObject &object)
{
    object.moveToThread(&worker);
}

void CycleThread::call(const std::function<void()> &work)
{
    // From the cycle thread itself, waiting on its own queue would never return; a stopped thread
    // has no loop to run the work.
    if (!worker.isRunning() || isCurrent()) {
        work();
        return;
    }
    calls.call(work);
}
