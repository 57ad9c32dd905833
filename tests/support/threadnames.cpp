/*
 * Counts this process's threads whose kernel name equals `name` by reading each task's comm file
 * under /proc/self/task; entries whose file cannot be opened are skipped.
 */
#include "threadnames.h"

#include <QDir>
#include <QFile>

int threadsNamed(const QString &name)
{
    int count = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &id : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(id + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly) && QString::fromLocal8Bit(comm.readAll()).trimmed() == name)
            ++count;
    }
    return count;
}
