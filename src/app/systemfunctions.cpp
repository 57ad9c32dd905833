#include "systemfunctions.h"

#include "globals.h"
#include "gpio.h"
#include "logmanager.h"
#include "mainwindowlink.h"

#include "systemcommand.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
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

constexpr char kSystemDiskType[] = "TYPE=\"ext4\"";
constexpr const char *kUsbDiskTypes[] = {"TYPE=\"vfat\"", "TYPE=\"ntfs\"", "TYPE=\"exfat\""};

// "/dev/sdb1: UUID=..." -> "/dev/sdb1".
QString deviceName(const QString &line)
{
    return line.section(QLatin1Char(':'), 0, 0);
}

bool isUsbDiskLine(const QString &line)
{
    for (const char *type : kUsbDiskTypes) {
        if (line.contains(QLatin1String(type)))
            return true;
    }
    return false;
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

void runShutdownHook()
{
    if (const std::function<void()> &hook = shutdownHook())
        hook();
}

// The IO, camera and image-writer threads may still run. Running global
// destructors under them (std::exit) ends in a crash, not in `status`.
[[noreturn]] void endProcess(int status)
{
    flushLogFiles();
    std::fflush(nullptr);
    std::quick_exit(status);
}

}  // namespace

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
    prepareShutdown();
    endProcess(status);
}

void exitOnRequest(int status)
{
    SystemReady = false;
    runShutdownHook();
    endProcess(status);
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

void writeOutput(int channel, int level)
{
    if (!GpioAvailable || !GpioWriteFn)
        return;
    if (channel < 0 || channel >= kLampCount || (level != 0 && level != 1)) {
        qWarning("status lamp %d level %d does not exist; not written", channel, level);
        return;
    }
    if (GpioWriteFn(channel, level) != 1)
        qInfo("LED 写入失败");
}

QString usbPartitionFromBlkid(const QString &blkidOutput)
{
    QString systemDiskStem;
    const QStringList lines = blkidOutput.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        if (line.contains(QLatin1String(kSystemDiskType))) {
            // "/dev/sda2" -> "/dev/sda": every partition of the system disk
            // carries this stem.
            QString stem = deviceName(line);
            while (!stem.isEmpty() && stem.back() >= QLatin1Char('0') && stem.back() <= QLatin1Char('9'))
                stem.chop(1);
            if (!stem.isEmpty())
                systemDiskStem = stem;
        } else if (isUsbDiskLine(line)) {
            const QString device = deviceName(line);
            // Only device nodes: the name becomes an argument of mount.
            if (!systemDiskStem.isEmpty() && !device.contains(systemDiskStem)
                && device.startsWith(QLatin1String("/dev/")))
                return device;
        }
    }
    return QString();
}

QString mountUsbDisk()
{
    using SystemCommand::Effect;
    const QString mountPoint = QString::fromLatin1(kUsbMountPoint);

    const SystemCommand::Result listing =
        SystemCommand::run(QStringLiteral("blkid"), {}, Effect::ReadOnly, kBlkidTimeoutMs);
    const QString partition = usbPartitionFromBlkid(QString::fromLocal8Bit(listing.standardOutput));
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
