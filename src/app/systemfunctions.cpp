#include "systemfunctions.h"

#include "globals.h"
#include "gpio.h"
#include "logmanager.h"
#include "mainwindowlink.h"

#include "systemcommand.h"

#include <QFile>
#include <QThread>

#include <cstdio>
#include <optional>
#include <cstdlib>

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

}  // namespace

void setHostPaths(const HostPaths &paths)
{
    currentHostPaths() = paths;
}

const HostPaths &hostPaths()
{
    return currentHostPaths();
}

void prepareShutdown()
{
    SystemReady = false;
    QThread::msleep(kShutdownSettleMs);
}

void exitProgram(int status)
{
    prepareShutdown();
    // The IO, camera and image-writer threads may still run. Running global
    // destructors under them (std::exit) ends in a crash, not in `status`.
    flushLogFiles();
    std::fflush(nullptr);
    std::quick_exit(status);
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
