#include "base/operatornotices.h"

#include <utility>

OperatorNotices &OperatorNotices::instance()
{
    // Never destroyed: a writer left behind on a frozen disk may still post
    // while the program's statics are torn down at exit.
    static OperatorNotices *const notices = new OperatorNotices;
    return *notices;
}

void OperatorNotices::post(const QString &text)
{
    // The screen first: it is told even while the log's disk holds a line.
    queueForScreen(text);
    log(text);
}

void OperatorNotices::queueForScreen(const QString &text)
{
    OperatorNotices &notices = instance();
    {
        const std::lock_guard<std::mutex> locker(notices.lock);
        notices.queued.append(text);
    }
    emit notices.posted();
}

void OperatorNotices::log(const QString &text)
{
    qWarning("operator notice: %s", qUtf8Printable(QString(text).replace(QLatin1Char('\n'), QLatin1Char(' '))));
}

QStringList OperatorNotices::take()
{
    const std::lock_guard<std::mutex> locker(lock);
    return std::exchange(queued, QStringList());
}

QStringList OperatorNotices::pending() const
{
    const std::lock_guard<std::mutex> locker(lock);
    return queued;
}
