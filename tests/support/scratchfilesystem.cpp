#include "scratchfilesystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/wait.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr int kToolWaitMs = 60000;
constexpr char kFiller[] = ".scratch-filler";
constexpr qint64 kMegabyte = 1024 * 1024;

// An ioctl on the mount point's root folder (FIFREEZE, FITHAW).
bool folderIoctl(const QString &folder, unsigned long request)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return false;
    const bool ok = ::ioctl(fd, request, 0) == 0;
    ::close(fd);
    return ok;
}

// Waits, detached from the test, for the test to end. A test that ends
// through release() says so first; one killed (CTest's timeout) says
// nothing, and the janitor thaws and unmounts what it left: a frozen mount
// would otherwise hold every process that touches it for good. Only system
// calls after the fork: the test has threads.
int startJanitor(const QByteArray &mountPoint, const QByteArray &image, const QByteArray &imageFolder)
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return -1;
    const pid_t first = ::fork();
    if (first == 0) {
        // A grandchild in a session of its own: CTest kills the test's
        // descendants with it, and this one must outlive it.
        ::setsid();
        if (::fork() != 0)
            ::_exit(0);
        // Only the pipe's read end: a copy of any other descriptor of the
        // test (a pipe to a child, a file on the mount) would outlive it.
        const unsigned keep = unsigned(ends[0]);
        if (keep > 0)
            ::close_range(0, keep - 1, 0);
        ::close_range(keep + 1, ~0U, 0);
        char said = 0;
        while (::read(ends[0], &said, 1) < 0 && errno == EINTR) {
        }
        if (said == 0) {
            const int fd = ::open(mountPoint.constData(), O_RDONLY | O_DIRECTORY);
            if (fd >= 0) {
                ::ioctl(fd, FITHAW, 0);
                ::close(fd);
            }
            ::umount2(mountPoint.constData(), MNT_DETACH);
            if (!image.isEmpty()) {
                ::unlink(image.constData());
                ::rmdir(imageFolder.constData());
            }
        }
        ::_exit(0);
    }
    ::close(ends[0]);
    if (first < 0) {
        ::close(ends[1]);
        return -1;
    }
    ::waitpid(first, nullptr, 0);
    return ends[1];
}

}  // namespace

ScratchFileSystem::~ScratchFileSystem()
{
    release();
}

bool ScratchFileSystem::run(const QString &program, const QStringList &arguments, QString *output)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(kToolWaitMs)) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    if (output)
        *output = QString::fromLocal8Bit(process.readAll()).trimmed();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool ScratchFileSystem::mount(Kind fsKind, const QString &folder, int megabytes, QString *why)
{
    kind = fsKind;
    mountPoint = QFileInfo(folder).absoluteFilePath();
    if (::geteuid() != 0) {
        *why = QStringLiteral("mounting a file system of the test's own needs root");
        return false;
    }
    if (kind == Kind::Tmpfs) {
        const QByteArray options = "size=" + QByteArray::number(megabytes) + "m";
        if (::mount("tmpfs", QFile::encodeName(mountPoint).constData(), "tmpfs", 0, options.constData()) != 0) {
            *why = QStringLiteral("cannot mount a tmpfs: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        mounted = true;
        janitor = startJanitor(QFile::encodeName(mountPoint), {}, {});
        return true;
    }
    if (!imageFolder.isValid()) {
        *why = QStringLiteral("no folder for the file-system image");
        return false;
    }
    image = imageFolder.filePath(QStringLiteral("scratch.ext4"));
    QFile file(image);
    if (!file.open(QIODevice::WriteOnly) || !file.resize(qint64(megabytes) * kMegabyte)) {
        *why = QStringLiteral("cannot make the image: %1").arg(file.errorString());
        return false;
    }
    file.close();
    QString output;
    // No blocks kept for root: the monitor runs as root here and would
    // otherwise write on into them.
    if (!run(QStringLiteral("mkfs.ext4"), {QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("-m"),
                                          QStringLiteral("0"), image},
             &output)) {
        *why = QStringLiteral("mkfs.ext4 failed: %1").arg(output);
        return false;
    }
    if (!mountImage(why))
        return false;
    janitor = startJanitor(QFile::encodeName(mountPoint), QFile::encodeName(image), QFile::encodeName(imageFolder.path()));
    return true;
}

bool ScratchFileSystem::mountImage(QString *why)
{
    QString output;
    if (!run(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("loop,errors=remount-ro"), image, mountPoint},
             &output)) {
        *why = QStringLiteral("cannot mount an ext4 image on a loop device: %1").arg(output);
        return false;
    }
    mounted = true;
    return true;
}

bool ScratchFileSystem::shrinkToUsed(int spareMegabytes)
{
    struct statvfs fs = {};
    if (kind != Kind::Tmpfs || ::statvfs(QFile::encodeName(mountPoint).constData(), &fs) != 0)
        return false;
    const qint64 used = qint64(fs.f_blocks - fs.f_bfree) * qint64(fs.f_frsize);
    const QByteArray options = "size=" + QByteArray::number(used / kMegabyte + 1 + spareMegabytes) + "m";
    return ::mount("tmpfs", QFile::encodeName(mountPoint).constData(), "tmpfs", MS_REMOUNT, options.constData()) == 0;
}

bool ScratchFileSystem::fill()
{
    QFile filler(QDir(mountPoint).filePath(QString::fromLatin1(kFiller)));
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    // Large pieces first, then ever smaller ones, until not one byte fits.
    for (qint64 piece = kMegabyte; piece > 0; piece /= 2) {
        const QByteArray block(int(piece), 'f');
        while (filler.write(block) == block.size()) {
        }
        filler.unsetError();
    }
    filler.close();
    struct statvfs fs = {};
    return ::statvfs(QFile::encodeName(mountPoint).constData(), &fs) == 0 && fs.f_bavail == 0;
}

void ScratchFileSystem::unfill()
{
    QFile::remove(QDir(mountPoint).filePath(QString::fromLatin1(kFiller)));
}

bool ScratchFileSystem::breakIntoReadOnly()
{
    if (kind != Kind::Ext4Loop)
        return false;
    QString source;
    if (!run(QStringLiteral("findmnt"), {QStringLiteral("-n"), QStringLiteral("-o"), QStringLiteral("SOURCE"), mountPoint},
             &source))
        return false;
    QFile trigger(QStringLiteral("/sys/fs/ext4/%1/trigger_fs_error").arg(QFileInfo(source).fileName()));
    if (!trigger.open(QIODevice::WriteOnly) || trigger.write("test: the working folder breaks\n") < 0)
        return false;
    trigger.close();
    // The mount still says read-write; a new file tells.
    QFile probe(QDir(mountPoint).filePath(QStringLiteral(".scratch-probe")));
    return !probe.open(QIODevice::WriteOnly);
}

bool ScratchFileSystem::repair()
{
    if (kind != Kind::Ext4Loop || !mounted)
        return false;
    if (::umount(QFile::encodeName(mountPoint).constData()) != 0)
        return false;
    mounted = false;
    QString output;
    // e2fsck exits with 1 when it corrected something: still a repair.
    QProcess check;
    check.start(QStringLiteral("e2fsck"), {QStringLiteral("-f"), QStringLiteral("-y"), image});
    if (!check.waitForFinished(kToolWaitMs) || check.exitCode() > 1)
        return false;
    QString why;
    return mountImage(&why);
}

bool ScratchFileSystem::remountReadOnly()
{
    return ::mount(nullptr, QFile::encodeName(mountPoint).constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

bool ScratchFileSystem::remountWritable()
{
    return ::mount(nullptr, QFile::encodeName(mountPoint).constData(), nullptr, MS_REMOUNT, nullptr) == 0;
}

bool ScratchFileSystem::freeze()
{
    frozen = kind == Kind::Ext4Loop && folderIoctl(mountPoint, FIFREEZE);
    return frozen;
}

bool ScratchFileSystem::thaw()
{
    if (!frozen)
        return true;
    frozen = !folderIoctl(mountPoint, FITHAW);
    return !frozen;
}

void ScratchFileSystem::release()
{
    thaw();
    if (mounted) {
        const QByteArray point = QFile::encodeName(mountPoint);
        // Still busy (a child that has not gone yet): detached now, gone
        // with its last user.
        if (::umount(point.constData()) != 0)
            ::umount2(point.constData(), MNT_DETACH);
        mounted = false;
    }
    if (!image.isEmpty()) {
        QFile::remove(image);
        image.clear();
    }
    if (janitor >= 0) {
        const char done = 1;
        ::write(janitor, &done, 1);
        ::close(janitor);
        janitor = -1;
    }
}
