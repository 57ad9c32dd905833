#include "operatornotices.h"

#include <QMutexLocker>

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
        QMutexLocker locker(&notices.lock);
        notices.queued.append(text);
    }
    emit notices.posted();
}

QStringList OperatorNotices::take()
{
    QMutexLocker locker(&lock);
    return std::exchange(queued, QStringList());
}

QStringList OperatorNotices::pending() const
{
    QMutexLocker locker(&lock);
    return queued;
}
