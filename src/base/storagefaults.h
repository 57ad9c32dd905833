#pragma once

#include <QObject>
#include <QSet>
#include <QString>

#include <mutex>

// Why a file could not be written.
enum class StorageFault {
    None = 0,
    DiskFull,      // no space left on its file system
    ReadOnly,      // its file system went read-only (a file-system error)
    NotAnswering,  // a write has not come back within the writers' bound (a frozen or stuck disk)
    WriteFailed,   // any other failure
};

// What a failed write of `path` most likely met, from the state of the file
// system that holds it and what a new file in its folder meets: read-only,
// full, or neither.
StorageFault classifyWriteFailure(const QString &path);

// The operator's words for the cause (tr() texts).
QString storageFaultReason(StorageFault fault);

// The stores that must never lose what they were given (the counters, the NG
// hold, the operation log, the result rows) report here when a write fails
// and when one succeeds again. The first failure of a file tells the
// operator at once (an operator notice naming the file and the cause, and
// faultBegan() for the alarm); the failures that follow are not told again
// until the file was written once more, which is told as well. The screen
// is told before anything is logged (the log may be on the failing disk),
// and a fault's end never before its start, whichever threads report them.
// Any thread.
class StorageFaults : public QObject
{
    Q_OBJECT
public:
    static StorageFaults &instance();

    // A write of `path` failed (or is overdue): what it should have stored
    // is kept by its writer for the next try.
    static void failed(const QString &path, StorageFault fault, const QString &detail = QString());
    // A write of `path` succeeded; ends its fault, if any.
    static void recovered(const QString &path);

    // Files whose fault has not ended.
    QSet<QString> failing() const;

signals:
    // A file began to fail (not for each failure); emitted in the reporting
    // thread and carries nothing, so a queued receiver only wakes up.
    void faultBegan();

private:
    StorageFaults() = default;

    mutable std::mutex lock;
    QSet<QString> faulty;  // file names whose fault was told and has not ended
};
