#include "app/systemfunctions.h"

#include "base/globals.h"
#include "base/logmanager.h"
#include "base/instancelock.h"
#include "app/mainwindowlink.h"

#include "systemcommand.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QThread>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <unistd.h>

namespace {

HostPaths &currentHostPaths()
{
    static HostPaths paths;
    return paths;
}

// File systems a stick may carry; swap, volume-group or RAID members and
// the like are never mounted.
const QStringList &mountableTypes()
{
    static const QStringList types = {
        QStringLiteral("vfat"), QStringLiteral("exfat"), QStringLiteral("ntfs"),     QStringLiteral("ntfs3"),
        QStringLiteral("ext2"), QStringLiteral("ext3"),  QStringLiteral("ext4"),     QStringLiteral("xfs"),
        QStringLiteral("btrfs"), QStringLiteral("f2fs"), QStringLiteral("hfsplus"), QStringLiteral("iso9660"),
        QStringLiteral("udf"),
    };
    return types;
}

// "/dev/sdb1: UUID=..." -> "/dev/sdb1".
QString deviceName(const QString &line)
{
    return line.section(QLatin1Char(':'), 0, 0);
}

// The value of the key TYPE (not PTTYPE or SEC_TYPE) of a blkid line.
QString fileSystemType(const QString &line)
{
    static const QRegularExpression type(QStringLiteral(R"re((?:^|\s)TYPE="([^"]*)")re"));
    return type.match(line).captured(1);
}

bool isRemovable(const QDir &blockDevices, const QString &disk)
{
    QFile flag(blockDevices.filePath(disk + QStringLiteral("/removable")));
    if (flag.open(QIODevice::ReadOnly) && flag.readAll().trimmed() == "1")
        return true;
    // USB disks that call themselves fixed still hang off a USB bus.
    return QFileInfo(blockDevices.filePath(disk)).canonicalFilePath().contains(QLatin1String("/usb"));
}

// The mount table's text, or nothing when it cannot be read.
std::optional<QString> readMountTable()
{
    QFile file(hostPaths().mountTable);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("cannot read %s: %s", qUtf8Printable(file.fileName()), qUtf8Printable(file.errorString()));
        return std::nullopt;
    }
    return QString::fromLocal8Bit(file.readAll());
}

std::function<void()> &shutdownHook()
{
    static std::function<void()> hook;
    return hook;
}

// Set once, by the interface thread, before its event loop runs.
bool &endsThroughEventLoop()
{
    static bool set = false;
    return set;
}

// Read after the event loop returned, in the same (the interface) thread.
bool &restartPending()
{
    static bool pending = false;
    return pending;
}

void runShutdownHook()
{
    if (const std::function<void()> &hook = shutdownHook())
        hook();
}

}  // namespace

// The IO, camera and image-writer threads may still run. Running global
// destructors under them (std::exit) ends in a crash, not in `status`.
void endProcessAtOnce(int status)
{
    flushLogFiles();
    std::fflush(nullptr);
    std::quick_exit(status);
}

void setHostPaths(const HostPaths &paths)
{
    currentHostPaths() = paths;
}

const HostPaths &hostPaths()
{
    return currentHostPaths();
}

void setShutdownHook(std::function<void()> hook)
{
    shutdownHook() = std::move(hook);
}

void prepareShutdown()
{
    SystemReady = false;
    runShutdownHook();
    QThread::msleep(kShutdownSettleMs);
}

void exitProgram(int status)
{
    if (endsThroughEventLoop()) {
        SystemReady = false;
        QCoreApplication::exit(status);
        return;
    }
    prepareShutdown();
    endProcessAtOnce(status);
}

void exitOnRequest(int status)
{
    SystemReady = false;
    if (endsThroughEventLoop()) {
        restartPending() = false;
        QCoreApplication::exit(status);
        return;
    }
    runShutdownHook();
    endProcessAtOnce(status);
}

void endThroughEventLoop()
{
    endsThroughEventLoop() = true;
}

bool restartAfterOrderedStop()
{
    if (!endsThroughEventLoop())
        return false;
    SystemReady = false;
    restartPending() = true;
    qInfo("restart asked: the program starts anew once it has stopped in order");
    QCoreApplication::exit(0);
    return true;
}

bool restartAsked()
{
    return restartPending();
}

bool restartInPlace()
{
    const QByteArray program = QFile::encodeName(QCoreApplication::applicationFilePath());
    // Descriptors the old program left open (sockets, the log files, a
    // camera's device) must not reach the new one, which opens its own.
    const QDir descriptors(QStringLiteral("/proc/self/fd"));
    for (const QString &entry : descriptors.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        bool number = false;
        const int fd = entry.toInt(&number);
        if (number && fd > STDERR_FILENO)
            ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    // But the working folder and the serial line stay this monitor's: the
    // new image takes its locks up, and no other copy starts in between.
    InstanceLock::passAcrossRestart();
    qInfo("restarting %s in place", program.constData());
    flushLogFiles();
    std::fflush(nullptr);
    char *const arguments[] = {const_cast<char *>(program.constData()), nullptr};
    ::execv(program.constData(), arguments);
    qCritical("restart of %s failed: %s", program.constData(), std::strerror(errno));
    return false;
}

void watchTerminationSignals()
{
    static int wakePipe[2] = {-1, -1};
    if (wakePipe[0] >= 0)
        return;
    if (::pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        qWarning("termination signals: no pipe (%s); they end the program without a safe exit", std::strerror(errno));
        return;
    }
    static std::atomic<int> received{0};
    struct sigaction action = {};
    action.sa_handler = [](int signal) {
        received.store(signal, std::memory_order_relaxed);
        const char byte = 1;
        // Async-signal-safe: a full pipe already has the interface thread's
        // attention.
        [[maybe_unused]] const ssize_t ignored = ::write(wakePipe[1], &byte, 1);
    };
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
    auto *notifier = new QSocketNotifier(wakePipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, [] {
        qWarning("signal %d: the program ends", received.load(std::memory_order_relaxed));
        exitOnRequest(0);
    });
}

void setBacklight(int on)
{
    // bl_power: 0 powers the panel, 1 blanks it.
    SystemCommand::writeControlFile(hostPaths().backlightSwitch, on != 0 ? QByteArrayLiteral("0\n")
                                                                         : QByteArrayLiteral("1\n"));
    if (MainWindowLink *main = registeredMainWindow())
        main->setScreenOff(on != 0 ? 0 : 1);
}

QString diskOfPartition(const QString &device)
{
    static const QRegularExpression numberedDisk(QStringLiteral(R"(^(.*\d)p\d+$)"));  // mmcblk0p1, nvme0n1p2
    static const QRegularExpression namedDisk(QStringLiteral(R"(^(.*\D)\d+$)"));      // sda1, vdb2
    const QString name = device.startsWith(QLatin1String("/dev/")) ? device.mid(5) : device;
    for (const QRegularExpression *pattern : {&numberedDisk, &namedDisk}) {
        const QRegularExpressionMatch match = pattern->match(name);
        if (match.hasMatch())
            return match.captured(1);
    }
    return name;
}

HostDisks hostDisks()
{
    HostDisks disks;
    if (const std::optional<QString> table = readMountTable()) {
        for (const QString &line : table->split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QStringList fields = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (fields.size() < 2 || fields.at(1) != QLatin1String("/") || !fields.at(0).startsWith(QLatin1String("/dev/")))
                continue;
            // "/dev/disk/by-uuid/..." and the like lead to the device node.
            const QString canonical = QFileInfo(fields.at(0)).canonicalFilePath();
            disks.systemDisk = diskOfPartition(canonical.isEmpty() ? fields.at(0) : canonical);
        }
    }
    const QDir blockDevices(hostPaths().blockDevices);
    for (const QString &disk : blockDevices.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System)) {
        if (isRemovable(blockDevices, disk))
            disks.removableDisks << disk;
    }
    return disks;
}

QString usbPartitionFromBlkid(const QString &blkidOutput, const HostDisks &disks)
{
    const QStringList lines = blkidOutput.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        const QString device = deviceName(line);
        // Only device nodes: the name becomes an argument of mount.
        if (!device.startsWith(QLatin1String("/dev/")) || !mountableTypes().contains(fileSystemType(line)))
            continue;
        const QString name = device.mid(5);
        const QString disk = diskOfPartition(device);
        // A disk without partitions is its own file system.
        const bool onSystemDisk = !disks.systemDisk.isEmpty() && (disk == disks.systemDisk || name == disks.systemDisk);
        const bool removable = disks.removableDisks.contains(disk) || disks.removableDisks.contains(name);
        if (removable && !onSystemDisk)
            return device;
    }
    return QString();
}

QString mountUsbDisk()
{
    using SystemCommand::Effect;
    const QString mountPoint = QString::fromLatin1(kUsbMountPoint);

    const SystemCommand::Result listing =
        SystemCommand::run(QStringLiteral("blkid"), {}, Effect::ReadOnly, kBlkidTimeoutMs);
    const QString partition = usbPartitionFromBlkid(QString::fromLocal8Bit(listing.standardOutput), hostDisks());
    if (partition.isEmpty())
        return QString();

    const std::optional<QString> before = readMountTable();
    if (!before)
        return QString();
    const QStringList lines = before->split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        if (line.contains(mountPoint))
            SystemCommand::run(QStringLiteral("umount"), {mountPoint}, Effect::ChangesHost, kMountTimeoutMs);
    }

    SystemCommand::run(QStringLiteral("mount"), {partition, mountPoint}, Effect::ChangesHost, kMountTimeoutMs);

    const std::optional<QString> after = readMountTable();
    if (!after || !after->contains(partition + QLatin1Char(' ') + mountPoint))
        return QString();
    return mountPoint;
}
