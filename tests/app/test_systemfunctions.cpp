/*
 * Tests the host-facing helpers: backlight switching, choosing and mounting the USB stick's
 * partition, and shutdown. The fixture points the host paths (backlight control file, mount table,
 * block-device folder) into the working folder and reads host-commands.log, where host changes are
 * recorded instead of run. UsbMountTest also replaces the command runner with a script that
 * answers blkid and extends the mount table when mount runs. TearDown restores the paths and the
 * runner so later tests get the defaults.
 */
#include "fakemainwindow.h"
#include "base/globals.h"
#include "messagecapture.h"
#include "app/systemfunctions.h"
#include "workdir.h"

#include "systemcommand.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <ostream>
#include <vector>

namespace {

class SystemFunctionsTest : public WorkDirTest
{
protected:
    // Order is control file, mount table, block folder. None of them need exist, and the
    // unreadable-mount-table test relies on the table's absence.
    void SetUp() override
    {
        WorkDirTest::SetUp();
        setHostPaths({path("bl_power"), path("mounts"), path("block")});
    }
    // The scripted runner's lambda captures this, so it must be removed before the fixture is
    // destroyed or a later command would write through a dangling pointer.
    void TearDown() override
    {
        setHostPaths({});
        SystemCommand::setRunnerForTesting(nullptr);
        WorkDirTest::TearDown();
    }

    QString hostLog() const { return readFile(QStringLiteral("host-commands.log")); }
};

// --- backlight ---------------------------------------------------------------

TEST_F(SystemFunctionsTest, backlightIsSwitchedThroughItsControlFileAndTheFlagFollows)
{
    // While this object lives, setBacklight finds it registered and updates its screen-off flag.
    FakeMainWindow main;

    // The control file value is the inverse of the argument: setBacklight(0) records a write of 1
    // and sets the flag to 1, and setBacklight(1) records a write of 0.
    setBacklight(0);
    EXPECT_EQ(main.screenOffFlag, 1);
    setBacklight(1);
    EXPECT_EQ(main.screenOffFlag, 0);

    // Exactly one recorded line per call, in call order.
    const QStringList lines = hostLog().split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(" write %1 1").arg(path("bl_power"))));
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral(" write %1 0").arg(path("bl_power"))));
    EXPECT_FALSE(QFile::exists(path("bl_power"))) << "recorded, not written";
}

// No FakeMainWindow is registered here, so there is no flag to update, but the write must still be
// recorded.
TEST_F(SystemFunctionsTest, backlightWithoutMainWindowStillSwitches)
{
    setBacklight(0);
    EXPECT_TRUE(hostLog().contains(QStringLiteral("write %1 1").arg(path("bl_power"))));
}

// --- USB disk ------------------------------------------------------------------

struct BlkidCase {
    const char *name;
    const char *blkid;
    const char *systemDisk;
    QStringList removableDisks;
    const char *partition;
};

// Prints only the case name, so a failure report does not dump the multi-line blkid listing.
void PrintTo(const BlkidCase &c, std::ostream *os)
{
    *os << c.name;
}

class UsbPartitionChoice : public ::testing::TestWithParam<BlkidCase>
{
};

// The chosen partition is the first line in listing order whose disk is in removableDisks, is not
// the system disk, and has a type that can be mounted. An empty expected partition means nothing
// qualifies.
TEST_P(UsbPartitionChoice, theStickIsTheFirstRemovablePartitionOffTheSystemDisk)
{
    const BlkidCase &c = GetParam();
    const HostDisks disks{QString::fromLatin1(c.systemDisk), c.removableDisks};
    EXPECT_EQ(usbPartitionFromBlkid(QString::fromUtf8(c.blkid), disks).toStdString(), std::string(c.partition));
}

// Worked cases: in twoSticksTheFirstListed, sdc1 is listed before sdb1, so /dev/sdc1 wins even
// though sdb sorts first. In systemBootedFromARemovableDisk, sda is removable but is the system
// disk, so /dev/sdb1 is chosen. Swap and LVM2_member types, a bare "-o" entry and a fixed second
// disk all yield "". A whole-disk node such as /dev/sdb counts as a partition.
INSTANTIATE_TEST_SUITE_P(
    Blkid, UsbPartitionChoice,
    ::testing::Values(
        BlkidCase{"stickListedFirst",
                  "/dev/sdb1: LABEL=\"STICK\" UUID=\"B0-01\" SEC_TYPE=\"msdos\" TYPE=\"vfat\" PARTUUID=\"q1\"\n"
                  "/dev/sda1: UUID=\"E1\" TYPE=\"vfat\" PARTUUID=\"p1\"\n"
                  "/dev/sda2: UUID=\"a1\" TYPE=\"ext4\" PARTUUID=\"p2\"\n",
                  "sda", {"sdb"}, "/dev/sdb1"},
        BlkidCase{"stickListedLast",
                  "/dev/sda1: UUID=\"E1\" TYPE=\"vfat\"\n"
                  "/dev/sda2: UUID=\"a1\" TYPE=\"ext4\"\n"
                  "/dev/sdb1: LABEL=\"STICK\" TYPE=\"vfat\"\n",
                  "sda", {"sdb"}, "/dev/sdb1"},
        BlkidCase{"xfsRoot", "/dev/sda1: TYPE=\"xfs\"\n/dev/sdb1: TYPE=\"exfat\"\n", "sda", {"sdb"}, "/dev/sdb1"},
        BlkidCase{"btrfsRootOnNvme",
                  "/dev/nvme0n1p1: TYPE=\"vfat\"\n/dev/nvme0n1p2: TYPE=\"btrfs\"\n/dev/sda1: TYPE=\"ntfs\"\n",
                  "nvme0n1", {"sda"}, "/dev/sda1"},
        BlkidCase{"eMmcSystemDisk",
                  "/dev/sda1: TYPE=\"vfat\"\n/dev/mmcblk0p1: TYPE=\"vfat\"\n/dev/mmcblk0p2: TYPE=\"ext4\"\n"
                  "/dev/mmcblk0boot0: PTTYPE=\"dos\"\n",
                  "mmcblk0", {"sda"}, "/dev/sda1"},
        BlkidCase{"twoSticksTheFirstListed",
                  "/dev/sda2: TYPE=\"ext4\"\n/dev/sdc1: TYPE=\"vfat\"\n/dev/sdb1: TYPE=\"exfat\"\n", "sda",
                  {"sdb", "sdc"}, "/dev/sdc1"},
        BlkidCase{"stickWithoutPartitionTable", "/dev/sda2: TYPE=\"ext4\"\n/dev/sdb: TYPE=\"vfat\"\n", "sda", {"sdb"},
                  "/dev/sdb"},
        BlkidCase{"systemBootedFromARemovableDisk",
                  "/dev/sda1: TYPE=\"vfat\"\n/dev/sda2: TYPE=\"ext4\"\n/dev/sdb1: TYPE=\"vfat\"\n", "sda",
                  {"sda", "sdb"}, "/dev/sdb1"},
        BlkidCase{"fixedSecondDiskIsNoStick", "/dev/sda2: TYPE=\"ext4\"\n/dev/sdb1: TYPE=\"ntfs\"\n", "sda", {}, ""},
        BlkidCase{"swapAndVolumeMembersAreNotMounted",
                  "/dev/sda2: TYPE=\"ext4\"\n/dev/sdb1: TYPE=\"swap\"\n/dev/sdb2: TYPE=\"LVM2_member\"\n", "sda",
                  {"sdb"}, ""},
        BlkidCase{"emptyListing", "", "sda", {"sdb"}, ""},
        BlkidCase{"deviceThatIsNoDeviceNodeIsNotMounted", "/dev/sda2: TYPE=\"ext4\"\n-o: TYPE=\"vfat\"\n", "sda",
                  {"-o"}, ""}),
    [](const ::testing::TestParamInfo<BlkidCase> &info) { return std::string(info.param.name); });

// A trailing number is stripped, and so is a "p" before it when the disk name ends in a digit:
// mmcblk0p1 gives mmcblk0 and nvme0n1p2 gives nvme0n1. sdab12 gives sdab, and a whole-disk name
// maps to itself.
TEST(UsbDiskNames, aPartitionLiesOnTheDiskItsNameStartsWith)
{
    const QPair<QString, QString> cases[] = {
        {"/dev/sdb1", "sdb"},     {"/dev/sdab12", "sdab"},  {"/dev/mmcblk0p1", "mmcblk0"},
        {"/dev/nvme0n1p2", "nvme0n1"}, {"/dev/sdb", "sdb"}, {"/dev/vda3", "vda"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(diskOfPartition(c.first), c.second) << c.first.toStdString();
}

// Answers blkid with a fixed listing and keeps the mount table file in step
// with the mount commands, like the kernel would.
class UsbMountTest : public SystemFunctionsTest
{
protected:
    // Every command is logged as program and arguments joined by spaces and reported as started
    // with exit code 0. blkid gets the given listing, and mount appends mountedLine to the mount
    // table. An empty mountedLine stands for a mount that never shows up in the table.
    void script(const QByteArray &blkid, const QByteArray &mountedLine)
    {
        SystemCommand::setRunnerForTesting([=](const QString &program, const QStringList &arguments) {
            commands << (QStringList{program} + arguments).join(' ');
            SystemCommand::Result result;
            result.started = true;
            result.exitCode = 0;
            if (program == QLatin1String("blkid"))
                result.standardOutput = blkid;
            if (program == QLatin1String("mount") && !mountedLine.isEmpty())
                writeFile(QStringLiteral("mounts"), readFile(QStringLiteral("mounts")).toUtf8() + mountedLine);
            return result;
        });
    }

    QStringList commands;
};

// The system disk's partitions come first, so the stick is only found after they are skipped.
const QByteArray kSystemAndStick = "/dev/sda2: UUID=\"a1\" TYPE=\"ext4\"\n"
                                   "/dev/sda1: UUID=\"E1\" TYPE=\"vfat\"\n"
                                   "/dev/sdb1: LABEL=\"STICK\" TYPE=\"vfat\"\n";

// /mnt appears twice in the mount table, so one umount is expected per entry before the mount. No
// removable file exists for sda, so only sdb counts as removable.
TEST_F(UsbMountTest, stickIsMountedAfterEveryOldMountAtMntIsUndone)
{
    writeFile(QStringLiteral("block/sdb/removable"), "1\n");
    writeFile(QStringLiteral("mounts"), "/dev/sda2 / ext4 rw 0 0\n"
                                        "/dev/sdc1 /mnt vfat rw 0 0\n"
                                        "/dev/sdc1 /mnt vfat rw 0 0\n");
    script(kSystemAndStick, "/dev/sdb1 /mnt vfat rw 0 0\n");

    // /mnt is returned only after the scripted mount has added its line to the table.
    EXPECT_EQ(mountUsbDisk(), QStringLiteral("/mnt"));
    EXPECT_EQ(commands, (QStringList{"blkid", "umount /mnt", "umount /mnt", "mount /dev/sdb1 /mnt"}));
    const QString log = hostLog();
    EXPECT_EQ(log.count(QStringLiteral("umount /mnt")), 2) << "host changes are recorded, not run";
    EXPECT_TRUE(log.contains(QStringLiteral("mount /dev/sdb1 /mnt")));
}

// /mnt is not mounted here, so no umount precedes the mount.
TEST_F(UsbMountTest, aStickListedBeforeTheSystemDiskIsMounted)
{
    writeFile(QStringLiteral("mounts"), "/dev/sda2 / ext4 rw 0 0\n");
    writeFile(QStringLiteral("block/sda/removable"), "0\n");
    writeFile(QStringLiteral("block/sdb/removable"), "1\n");
    script("/dev/sdb1: TYPE=\"vfat\"\n/dev/sda1: TYPE=\"vfat\"\n/dev/sda2: TYPE=\"ext4\"\n", "/dev/sdb1 /mnt vfat rw 0 0\n");

    EXPECT_EQ(mountUsbDisk(), QStringLiteral("/mnt"));
    EXPECT_EQ(commands, (QStringList{"blkid", "mount /dev/sdb1 /mnt"}));
}

// The system disk is taken from the "/" line naming a device, not from the rootfs entry before it.
// sdc counts as removable through its flag, sde through its USB device path, and sdd is left out.
TEST_F(UsbMountTest, theSystemDiskIsTheRootFileSystemsWhateverItsType)
{
    writeFile(QStringLiteral("mounts"), "rootfs / rootfs rw 0 0\n"
                                        "/dev/nvme0n1p2 / btrfs rw,subvol=/@ 0 0\n"
                                        "/dev/nvme0n1p1 /boot/efi vfat rw 0 0\n");
    writeFile(QStringLiteral("block/nvme0n1/removable"), "0\n");
    writeFile(QStringLiteral("block/sdc/removable"), "1\n");
    writeFile(QStringLiteral("block/sdd/removable"), "0\n");
    // A USB disk that calls itself fixed: its device path runs over a USB bus.
    writeFile(QStringLiteral("devices/pci0000:00/0000:00:14.0/usb2/2-1/host6/block/sde/removable"), "0\n");
    // Like sysfs, block/sde is a link whose target path runs through the usb2 bus folder.
    ASSERT_TRUE(QFile::link(path("devices/pci0000:00/0000:00:14.0/usb2/2-1/host6/block/sde"), path("block/sde")));

    const HostDisks disks = hostDisks();
    EXPECT_EQ(disks.systemDisk, QStringLiteral("nvme0n1"));
    QStringList removable = disks.removableDisks;
    removable.sort();
    EXPECT_EQ(removable, (QStringList{"sdc", "sde"}));
}

// mount runs, but nothing new appears in the table, so the result is empty.
TEST_F(UsbMountTest, mountThatDoesNotShowInTheMountTableIsNoDisk)
{
    writeFile(QStringLiteral("block/sdb/removable"), "1\n");
    writeFile(QStringLiteral("mounts"), "/dev/sda2 / ext4 rw 0 0\n");
    script(kSystemAndStick, QByteArray());

    EXPECT_EQ(mountUsbDisk(), QString());
    EXPECT_EQ(commands, (QStringList{"blkid", "mount /dev/sdb1 /mnt"}));
}

// No mounts file is written, so after blkid nothing further runs and the message names the missing
// table's path.
TEST_F(UsbMountTest, unreadableMountTableMountsNothing)
{
    writeFile(QStringLiteral("block/sdb/removable"), "1\n");
    script(kSystemAndStick, "/dev/sdb1 /mnt vfat rw 0 0\n");
    MessageCapture messages;

    EXPECT_EQ(mountUsbDisk(), QString());
    EXPECT_EQ(commands, QStringList{"blkid"});
    EXPECT_TRUE(messages.contains(path("mounts")));
}

// An empty listing offers no partition, so nothing is mounted.
TEST_F(UsbMountTest, noBlkidOutputIsNoDisk)
{
    script(QByteArray(), QByteArray());
    EXPECT_EQ(mountUsbDisk(), QString());
}

// --- leaving -----------------------------------------------------------------

TEST(ShutdownTest, preparingClearsSystemReadyAndWaitsASecond)
{
    // Setting the flag first makes the clearing observable; the 10 ms margin allows for timer
    // granularity in the elapsed check.
    SystemReady = true;
    QElapsedTimer clock;
    clock.start();
    prepareShutdown();
    EXPECT_FALSE(SystemReady);
    EXPECT_GE(clock.elapsed(), kShutdownSettleMs - 10);
}

// A worker still running at exit must not turn the exit status into a
// crash (a running QThread aborts in its destructor).
TEST(ShutdownDeathTest, exitWithWorkerStillRunningEndsWithTheStatus)
{
    // The threadsafe style re-runs the test binary for the child, so the death test does not fork
    // a process that already has threads running. The static QThread would abort in its destructor
    // at exit if still running, so exit code 3 shows exitProgram ended without that abort.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            static QThread worker;
            worker.start();
            exitProgram(3);
        },
        ::testing::ExitedWithCode(3), "");
}

}  // namespace
