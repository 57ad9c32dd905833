#include "base/storagefaults.h"

#include "base/operatornotices.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

// A file system with fewer free blocks than this takes no new file: SQLite's
// journal and a replaced file need a few blocks each.
constexpr unsigned long kNearlyFullBlocks = 16;

QString shownName(const QString &path)
{
    return QFileInfo(path).fileName();
}

}  // namespace

StorageFault classifyWriteFailure(const QString &path)
{
    // A folder that could not even be made (the log folder on a read-only
    // disk) is judged by the nearest one that exists.
    QString existing = QFileInfo(path).absolutePath();
    while (!QFileInfo::exists(existing) && QFileInfo(existing).absolutePath() != existing)
        existing = QFileInfo(existing).absolutePath();
    const QByteArray folder = QFile::encodeName(existing);
    struct statvfs fs = {};
    if (statvfs(folder.constData(), &fs) != 0)
        return StorageFault::WriteFailed;
    if ((fs.f_flag & ST_RDONLY) != 0)
        return StorageFault::ReadOnly;
    // A file system that an error turned read-only may still say it is
    // mounted read-write: what a new file meets tells.
    QByteArray probe = folder + "/.storage-probe-XXXXXX";
    const int fd = mkstemp(probe.data());
    if (fd < 0) {
        if (errno == EROFS)
            return StorageFault::ReadOnly;
        if (errno == ENOSPC || errno == EDQUOT)
            return StorageFault::DiskFull;
    } else {
        close(fd);
        unlink(probe.constData());
    }
    if (fs.f_bavail < kNearlyFullBlocks || fs.f_favail == 0)
        return StorageFault::DiskFull;
    return StorageFault::WriteFailed;
}

QString storageFaultReason(StorageFault fault)
{
    switch (fault) {
    case StorageFault::DiskFull:
        return QCoreApplication::translate("StorageFaults", "磁盘已满");
    case StorageFault::ReadOnly:
        return QCoreApplication::translate("StorageFaults", "磁盘已变为只读");
    case StorageFault::NotAnswering:
        return QCoreApplication::translate("StorageFaults", "磁盘无响应");
    case StorageFault::None:
    case StorageFault::WriteFailed:
        break;
    }
    return QCoreApplication::translate("StorageFaults", "写入错误");
}

StorageFaults &StorageFaults::instance()
{
    static StorageFaults faults;
    return faults;
}

void StorageFaults::failed(const QString &path, StorageFault fault, const QString &detail)
{
    StorageFaults &faults = instance();
    const QString name = shownName(path);
    const QString notice =
        QCoreApplication::translate("StorageFaults", "无法写入文件 %1：%2。未写入的数据保存在内存中，磁盘恢复后按顺序写入。")
            .arg(name, storageFaultReason(fault));
    {
        // Queued under the lock that decides it, so that the end of the
        // fault, told from another thread, never comes before it.
        const std::lock_guard<std::mutex> locker(faults.lock);
        if (faults.faulty.contains(name))
            return;
        faults.faulty.insert(name);
        OperatorNotices::queueForScreen(notice);
    }
    emit faults.faultBegan();
    // Logged after the screen was told: the log may be on the disk that
    // fails.
    qCritical("storage fault: %s cannot be written (%s%s%s); what it should store is kept in memory and written "
              "when the disk takes it again",
              qUtf8Printable(path), qUtf8Printable(storageFaultReason(fault)), detail.isEmpty() ? "" : ": ",
              qUtf8Printable(detail));
    OperatorNotices::log(notice);
}

void StorageFaults::recovered(const QString &path)
{
    StorageFaults &faults = instance();
    const QString name = shownName(path);
    const QString notice =
        QCoreApplication::translate("StorageFaults", "文件 %1 已恢复写入，保存在内存中的数据已写入。").arg(name);
    {
        const std::lock_guard<std::mutex> locker(faults.lock);
        if (!faults.faulty.remove(name))
            return;
        OperatorNotices::queueForScreen(notice);
    }
    qWarning("storage fault ended: %s is written again", qUtf8Printable(path));
    OperatorNotices::log(notice);
}

QSet<QString> StorageFaults::failing() const
{
    const std::lock_guard<std::mutex> locker(lock);
    return faulty;
}
