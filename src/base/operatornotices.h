#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <mutex>

// What the operator must be told of a fault found while loading or running
// (a damaged file set aside, a stored value out of range, a template that
// cannot be read): posted from any library and any thread, logged at once
// with "operator notice:", and shown by the main window one after another
// without blocking the cycle or the IO link.
class OperatorNotices : public QObject
{
    Q_OBJECT
public:
    static OperatorNotices &instance();

    // Queues `text` for the screen and logs it. Any thread.
    static void post(const QString &text);
    // The two halves of post(), for a caller that keeps its notices in its
    // own order under its own lock and logs after it.
    static void queueForScreen(const QString &text);
    static void log(const QString &text);

    // The notices not shown yet, oldest first; the queue is emptied.
    QStringList take();
    // The same without emptying the queue (tests).
    QStringList pending() const;

signals:
    // A notice was queued; emitted in the posting thread.
    void posted();

private:
    OperatorNotices() = default;

    // A std::mutex, so that ThreadSanitizer follows the lock.
    mutable std::mutex lock;
    QStringList queued;
};
