#include "base/operatornotices.h"

#include <utility>

OperatorNotices &OperatorNotices::instance()
{
    static OperatorNotices notices;
    return notices;
}

void OperatorNotices::post(const QString &text)
{
    qWarning("operator notice: %s", qUtf8Printable(QString(text).replace(QLatin1Char('\n'), QLatin1Char(' '))));
    OperatorNotices &notices = instance();
    {
        const std::lock_guard<std::mutex> locker(notices.lock);
        notices.queued.append(text);
    }
    emit notices.posted();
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
