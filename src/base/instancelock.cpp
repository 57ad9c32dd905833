#include "base/instancelock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char kSystemLockFolder[] = "/run/lock";
constexpr char kLinePrefix[] = "mould-monitor-line";
constexpr int kHolderTextBytes = 32;

// Descriptors of the locks this process holds, for the restart in place.
// Never destroyed: a lock kept in a static made before them releases at
// exit, after them.
std::mutex &heldMutex()
{
    static auto *mutex = new std::mutex;
    return *mutex;
}

std::vector<int> &heldDescriptors()
{
    static auto *fds = new std::vector<int>;
    return *fds;
}

void remember(int fd)
{
    std::lock_guard<std::mutex> lock(heldMutex());
    heldDescriptors().push_back(fd);
}

bool isHeld(int fd)
{
    std::lock_guard<std::mutex> lock(heldMutex());
    const auto &fds = heldDescriptors();
    return std::find(fds.begin(), fds.end(), fd) != fds.end();
}

void forget(int fd)
{
    std::lock_guard<std::mutex> lock(heldMutex());
    auto &fds = heldDescriptors();
    fds.erase(std::remove(fds.begin(), fds.end(), fd), fds.end());
}

// A descriptor on the file `name` names that this process has open but
// holds no lock of its own through: the one a restart in place handed on.
// Known by the file itself (device and inode), not by a path that links
// may spell in other ways. -1 when there is none.
int inheritedDescriptor(const QByteArray &name)
{
    struct stat wanted = {};
    if (::stat(name.constData(), &wanted) != 0)
        return -1;
    const QDir descriptors(QStringLiteral("/proc/self/fd"));
    for (const QString &entry : descriptors.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        bool number = false;
        const int fd = entry.toInt(&number);
        // The file is looked at through the descriptor's link, not through
        // the descriptor, which another thread of ours (the log writer) may
        // be opening or closing meanwhile.
        struct stat found = {};
        if (!number || fd <= STDERR_FILENO || isHeld(fd)
            || ::stat(QFile::encodeName(descriptors.filePath(entry)).constData(), &found) != 0)
            continue;
        if (found.st_dev == wanted.st_dev && found.st_ino == wanted.st_ino && S_ISREG(found.st_mode))
            return fd;
    }
    return -1;
}

qint64 readHolder(int fd)
{
    char text[kHolderTextBytes] = {};
    const ssize_t got = ::pread(fd, text, sizeof text - 1, 0);
    if (got <= 0)
        return 0;
    bool ok = false;
    const qint64 id = QByteArray(text, int(got)).trimmed().toLongLong(&ok);
    return ok ? id : 0;
}

void writeHolder(int fd)
{
    const QByteArray text = QByteArray::number(qint64(::getpid())) + '\n';
    // Only a hint for the message of the copy that finds the lock taken.
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, text.constData(), size_t(text.size()), 0) != text.size())
        qWarning("lock file: cannot note this process in it (%s)", std::strerror(errno));
}

}  // namespace

InstanceLock::~InstanceLock()
{
    release();
}

InstanceLock::InstanceLock(InstanceLock &&other) noexcept
    : fd(std::exchange(other.fd, -1)), file(std::move(other.file))
{
}

InstanceLock &InstanceLock::operator=(InstanceLock &&other) noexcept
{
    if (this != &other) {
        release();
        fd = std::exchange(other.fd, -1);
        file = std::move(other.file);
    }
    return *this;
}

void InstanceLock::release()
{
    if (fd < 0)
        return;
    forget(fd);
    ::close(fd);
    fd = -1;
}

InstanceLock::Outcome InstanceLock::take(const QString &path, InstanceLock *lock, qint64 *holderId, QString *error)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const QByteArray name = QFile::encodeName(absolute);
    int candidate = inheritedDescriptor(name);
    if (candidate >= 0) {
        // Handed on by the restart: closed on exec again from here on.
        ::fcntl(candidate, F_SETFD, FD_CLOEXEC);
    } else {
        candidate = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644);
    }
    if (candidate < 0) {
        if (error)
            *error = QStringLiteral("cannot open %1: %2").arg(absolute, QString::fromLocal8Bit(std::strerror(errno)));
        return Outcome::Failed;
    }
    if (::flock(candidate, LOCK_EX | LOCK_NB) != 0) {
        const int reason = errno;
        const qint64 holder = reason == EWOULDBLOCK ? readHolder(candidate) : 0;
        ::close(candidate);
        if (reason == EWOULDBLOCK) {
            if (holderId)
                *holderId = holder;
            return Outcome::HeldElsewhere;
        }
        if (error)
            *error = QStringLiteral("cannot lock %1: %2").arg(absolute, QString::fromLocal8Bit(std::strerror(reason)));
        return Outcome::Failed;
    }
    writeHolder(candidate);
    *lock = InstanceLock();
    lock->fd = candidate;
    lock->file = absolute;
    remember(candidate);
    return Outcome::Taken;
}

void InstanceLock::passAcrossRestart()
{
    std::lock_guard<std::mutex> lock(heldMutex());
    for (int fd : heldDescriptors())
        ::fcntl(fd, F_SETFD, 0);
}

QString InstanceLock::serialLineLockPath(const QString &device, const QString &lockFolder)
{
    const QFileInfo info(device);
    QString real = info.canonicalFilePath();
    if (real.isEmpty())
        real = info.absoluteFilePath();  // not there (yet): known by the name it is given
    QString folder = lockFolder;
    if (folder.isEmpty()) {
        const QFileInfo system(QString::fromLatin1(kSystemLockFolder));
        folder = system.isDir() && system.isWritable() ? system.filePath() : QDir::tempPath();
    }
    QString flat = real;
    flat.replace(QLatin1Char('/'), QLatin1Char('_'));
    return QDir(folder).filePath(QLatin1String(kLinePrefix) + flat + QStringLiteral(".lock"));
}
