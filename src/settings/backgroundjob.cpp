#include "backgroundjob.h"

#include "tipbox.h"

#include <QEventLoop>
#include <QThread>

#include <memory>

void runInWorker(const std::function<void()> &job)
{
    std::unique_ptr<QThread> worker(QThread::create(job));
    QEventLoop loop;
    // Connected before the start: a job that ends at once still ends the loop.
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    worker->start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker->wait();
}

void runWithProgress(QWidget *parent, const QString &text, const std::function<void()> &job)
{
    tipbox progress(0, parent, tipbox::kDefaultWidthPx, tipbox::kDefaultHeightPx);
    progress.setText(text);
    progress.setWindowModality(Qt::ApplicationModal);
    progress.show();
    runInWorker(job);
    progress.close();
}
