/*
 * Gathers the notices posted to OperatorNotices into a queue and shows them one at a time in a
 * single Warnbox that is created once, reused and never modal; closing the box queues a call for
 * the next notice.
 */
#include "mainwindow/noticedisplay.h"

#include "widgets/dialogs/dialogbuttons.h"
#include "base/operatornotices.h"
#include "widgets/dialogs/warnbox.h"

#include <QTimer>

NoticeDisplay::NoticeDisplay(QObject *parent)
    : QObject(parent)
{
    // Queued, so collect runs from this object's event loop rather than inside the call that posts
    // the notice.
    connect(&OperatorNotices::instance(), &OperatorNotices::posted, this, &NoticeDisplay::collect,
            Qt::QueuedConnection);
    // Picks up notices posted before this object existed, as soon as the event loop runs.
    QTimer::singleShot(0, this, &NoticeDisplay::collect);
}

NoticeDisplay::~NoticeDisplay() = default;

void NoticeDisplay::collect()
{
    queue << OperatorNotices::instance().take();
    // While the box is up, new notices only wait; finished on the box brings the next one.
    if (!shownBox || !shownBox->isVisible())
        showNext();
}

void NoticeDisplay::showNext()
{
    if (queue.isEmpty())
        return;
    if (!shownBox) {
        shownBox = std::make_unique<Warnbox>();
        // Not modal and not on top of every prompt: the operator answers
        // the cycle's own questions first.
        setDialogFlags(shownBox.get(), false);
        shownBox->setWindowModality(Qt::NonModal);
        connect(shownBox.get(), &QDialog::finished, this, &NoticeDisplay::showNext, Qt::QueuedConnection);
    }
    shownBox->setText(queue.takeFirst());
    shownBox->show();
    shownBox->raise();
    shownBox->update();
}
