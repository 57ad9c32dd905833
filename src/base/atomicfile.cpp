#include "base/atomicfile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// The new file's name in its folder reaches the disk only with the folder:
// until the journal commits it, a power cut or a file-system error that
// stops the journal leaves the old file in place of the new one.
bool syncFolderOf(const QString &path, QString *error)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool synced = fd >= 0 && ::fsync(fd) == 0;
    if (!synced)
        *error = QString::fromLocal8Bit(std::strerror(errno));
    if (fd >= 0)
        ::close(fd);
    return synced;
}

}  // namespace

bool writeFileAtomically(const QString &path, const QByteArray &contents)
{
    QString error;
    if (writeFileAtomically(path, contents, &error))
        return true;
    qCritical("cannot write %s: %s", qUtf8Printable(path), qUtf8Printable(error));
    return false;
}

bool writeFileAtomically(const QString &path, const QByteArray &contents, QString *error)
{
    // QSaveFile buffers: a write to a full disk can look complete and only
    // fail when flushed, so check both before the file replaces the old one.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size() || !file.flush()
        || file.error() != QFileDevice::NoError) {
        *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        *error = file.errorString();
        return false;
    }
    return syncFolderOf(path, error);
}
