/*
 * Shows a tipbox with no buttons and, when given a JobProgress, a bar under the message that a
 * timer polls every kRefreshMs. The constructor builds the bar and calls refresh once, so a value
 * shows before the first tick. refresh reads the progress's share and switches the bar between a
 * busy range and 0 to kWhole.
 */
#include "widgets/dialogs/progressbox.h"

#include "base/jobprogress.h"

#include <QFont>
#include <QProgressBar>

namespace {

constexpr int kBarWidthPx = 400;
constexpr int kBarHeightPx = 40;
constexpr int kBarBottomGapPx = 70;
constexpr int kBarFontPointSize = 15;

const char kBarStyle[] =
    "QProgressBar{border: 1px solid #707070;border-radius: 4px;background-color: #353D45;color: #FFFFFF;"
    "text-align: center;}"
    "QProgressBar::chunk{background-color: #2687F2;}";

}  // namespace

ProgressBox::ProgressBox(const JobProgress *progress, QWidget *parent, int width, int height)
    : tipbox(0, parent, width, height)
    , progress(progress)
{
    // With a null progress no bar and no timer are made, so pBar stays null and refresh is never
    // connected or called.
    if (!progress)
        return;
    pBar = new QProgressBar(this);
    pBar->setObjectName(QStringLiteral("pProgressBar"));
    // The bar is centred across the width with its bottom 70 px above the box's bottom; at the
    // default 600 by 420 it sits at x 100, y 310.
    pBar->setGeometry((width - kBarWidthPx) / 2, height - kBarBottomGapPx - kBarHeightPx, kBarWidthPx, kBarHeightPx);
    pBar->setFont(QFont(QStringLiteral("SimHei"), kBarFontPointSize));
    pBar->setStyleSheet(QString::fromLatin1(kBarStyle));
    pBar->setRange(0, JobProgress::kWhole);
    pBar->setValue(0);
    refreshTimer.setInterval(kRefreshMs);
    connect(&refreshTimer, &QTimer::timeout, this, &ProgressBox::refresh);
    refreshTimer.start();
    refresh();
}

void ProgressBox::refresh()
{
    const int share = progress->share();
    if (share == JobProgress::kUnknown) {
        // A busy bar: the job runs, how far it has come is not known.
        pBar->setRange(0, 0);
        return;
    }
    // The range is set again on every tick, so a bar left busy by an unknown share becomes a
    // normal bar once the share is known.
    pBar->setRange(0, JobProgress::kWhole);
    pBar->setValue(share);
}
