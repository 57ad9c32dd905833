#pragma once

#include "widgets/dialogs/tipbox.h"

#include <QTimer>

class JobProgress;
class QProgressBar;

// The box without buttons shown while a long job runs: what runs and,
// below it, a bar with the share done (moving to and fro while the size is
// not known). Without a progress to follow it shows the text only.
class ProgressBox : public tipbox
{
    Q_OBJECT
public:
    static constexpr int kRefreshMs = 100;

    explicit ProgressBox(const JobProgress *progress, QWidget *parent = nullptr, int width = kDefaultWidthPx,
                         int height = kDefaultHeightPx);

    QProgressBar *bar() const { return pBar; }

private:
    void refresh();

    const JobProgress *progress;
    QProgressBar *pBar = nullptr;
    QTimer refreshTimer;
};
