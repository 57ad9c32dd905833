/*
 * Runs a job on a temporary QThread while the calling thread waits in a local event loop that
 * skips user input; the wait ends when the thread's finished signal arrives. runWithProgress wraps
 * that wait in an application-modal progress box.
 */
#include "settings/backgroundjob.h"

#include "widgets/dialogs/progressbox.h"
#include "base/threadend.h"

#include <QEventLoop>
#include <QThread>

#include <memory>

void runInWorker(const std::function<void()> &job)
{
    ThreadEnd jobEnd;
    std::unique_ptr<QThread> worker(QThread::create([&job, &jobEnd] {
        const ThreadEnd::Scope end(jobEnd);
        job();
    }));
    worker->setObjectName(QStringLiteral("settings job"));
    QEventLoop loop;
    // Connected before the start: a job that ends at once still ends the loop.
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    worker->start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // Waiting here ensures the thread has ended before worker is destroyed and before job and
    // jobEnd, which the thread captured by reference, go out of scope.
    worker->wait();
    jobEnd.take();
}

void runWithProgress(QWidget *parent, const QString &text, const std::function<void()> &job,
                     const JobProgress *progress)
{
    ProgressBox box(progress, parent);
    box.setText(text);
    box.setWindowModality(Qt::ApplicationModal);
    box.show();
    runInWorker(job);
    box.close();
}
