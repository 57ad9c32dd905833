#pragma once

#include <QString>

#include <functional>

class QWidget;

// Runs `job` on a worker thread while a progress box without buttons shows
// `text` and keeps the operator's hands off the screen. The interface
// thread goes on serving its event loop meanwhile, so the mould cycle's
// timers and the IO link keep running; returns once the job has ended.
// `job` must not touch widgets.
void runWithProgress(QWidget *parent, const QString &text, const std::function<void()> &job);
