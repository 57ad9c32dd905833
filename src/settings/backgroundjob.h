#pragma once

#include <QString>

#include <functional>

class JobProgress;
class QWidget;

// Runs `job` on a worker thread and returns once it has ended. The calling
// (interface) thread goes on serving its event loop meanwhile, so the
// mould cycle's timers and the IO link keep running. `job` must not touch
// widgets. User input is held back until it ends.
void runInWorker(const std::function<void()> &job);

// The same while a progress box without buttons shows `text` and keeps the
// operator's hands off the screen; with `progress`, the box also shows the
// share of the job done as the job counts it.
void runWithProgress(QWidget *parent, const QString &text, const std::function<void()> &job,
                     const JobProgress *progress = nullptr);
