#include "fakemainwindow.h"
#include "globals.h"
#include "gpio.h"
#include "messagecapture.h"
#include "systemfunctions.h"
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
    void SetUp() override
    {
        WorkDirTest::SetUp();
        setHostPaths({path("bl_power"), path("mounts")});
    }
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
    FakeMainWindow main;

    setBacklight(0);
    EXPECT_EQ(main.screenOffFlag, 1);
    setBacklight(1);
    EXPECT_EQ(main.screenOffFlag, 0);

    const QStringList lines = hostLog().split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(" write %1 1").arg(path("bl_power"))));
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral(" write %1 0").arg(path("bl_power"))));
    EXPECT_FALSE(QFile::exists(path("bl_power"))) << "recorded, not written";
}

TEST_F(SystemFunctionsTest, backlightWithoutMainWindowStillSwitches)
{
    setBacklight(0);
    EXPECT_TRUE(hostLog().contains(QStringLiteral("write %1 1").arg(path("bl_power"))));
}

// --- status lamps --------------------------------------------------------------

std::vector<std::pair<int, int>> lampWrites;
short lampAnswer = 1;

short fakeGpioWrite(int channel, int level)
{
    lampWrites.emplace_back(channel, level);
    return lampAnswer;
}

class LampTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        savedAvailable = GpioAvailable;
        savedWrite = GpioWriteFn;
        lampWrites.clear();
        lampAnswer = 1;
        GpioAvailable = true;
        GpioWriteFn = &fakeGpioWrite;
    }
    void TearDown() override
    {
        GpioAvailable = savedAvailable;
        GpioWriteFn = savedWrite;
    }

private:
    bool savedAvailable = false;
    GpioWriteFunction savedWrite = nullptr;
};

TEST_F(LampTest, lampWriteReachesTheLibrary)
{
    MessageCapture messages;
    writeOutput(2, 1);
    writeOutput(0, 0);
    EXPECT_EQ(lampWrites, (std::vector<std::pair<int, int>>{{2, 1}, {0, 0}}));
    EXPECT_TRUE(messages.all().isEmpty());
}

TEST_F(LampTest, refusedLampWriteIsLoggedOnce)
{
    lampAnswer = 0;
    MessageCapture messages;
    writeOutput(3, 1);
    EXPECT_EQ(messages.ofType(QtInfoMsg), QStringList{QStringLiteral("LED 写入失败")});
}

TEST_F(LampTest, gpioUnavailableDoesNothingAndLogsNothing)
{
    GpioAvailable = false;
    MessageCapture messages;
    writeOutput(1, 1);
    EXPECT_TRUE(lampWrites.empty());
    EXPECT_TRUE(messages.all().isEmpty());
}

// A library without GPIO_Write leaves lamps alone: no call through a null
// pointer, no failure line for a write that never happened.
TEST_F(LampTest, unresolvedWriteFunctionIsNeverCalled)
{
    GpioWriteFn = nullptr;
    MessageCapture messages;
    writeOutput(1, 1);
    writeOutput(0, 0);
    EXPECT_TRUE(lampWrites.empty());
    EXPECT_TRUE(messages.all().isEmpty()) << messages.all().join('\n').toStdString();
}

TEST_F(LampTest, lampsThatDoNotExistAreNotWritten)
{
    MessageCapture messages;
    writeOutput(4, 1);
    writeOutput(-1, 0);
    writeOutput(0, 2);
    EXPECT_TRUE(lampWrites.empty());
    EXPECT_EQ(messages.ofType(QtWarningMsg).size(), 3);
}

// --- USB disk ------------------------------------------------------------------

struct BlkidCase {
    const char *name;
    const char *blkid;
    const char *partition;
};

void PrintTo(const BlkidCase &c, std::ostream *os)
{
    *os << c.name;
}

class UsbPartitionChoice : public ::testing::TestWithParam<BlkidCase>
{
};

TEST_P(UsbPartitionChoice, picksTheFirstRemovablePartitionOffTheSystemDisk)
{
    EXPECT_EQ(usbPartitionFromBlkid(QString::fromUtf8(GetParam().blkid)).toStdString(),
              std::string(GetParam().partition));
}

INSTANTIATE_TEST_SUITE_P(
    Blkid, UsbPartitionChoice,
    ::testing::Values(
        BlkidCase{"stickAfterSystemDisk",
                  "/dev/sda2: UUID=\"a1\" TYPE=\"ext4\" PARTUUID=\"p2\"\n"
                  "/dev/sdb1: LABEL=\"STICK\" UUID=\"B0-01\" TYPE=\"vfat\" PARTUUID=\"q1\"\n",
                  "/dev/sdb1"},
        BlkidCase{"stickListedBeforeSystemDiskIsNoCandidate",
                  "/dev/sdb1: UUID=\"B0-01\" TYPE=\"vfat\"\n"
                  "/dev/sda2: UUID=\"a1\" TYPE=\"ext4\"\n",
                  ""},
        BlkidCase{"systemDiskBootPartitionIsSkipped",
                  "/dev/sda2: UUID=\"a1\" TYPE=\"ext4\"\n"
                  "/dev/sda1: UUID=\"E1\" TYPE=\"vfat\"\n"
                  "/dev/sdc1: UUID=\"C1\" TYPE=\"exfat\"\n",
                  "/dev/sdc1"},
        BlkidCase{"ntfsStickCounts",
                  "/dev/nvme0n1p2: TYPE=\"ext4\"\n/dev/sdb1: TYPE=\"ntfs\"\n", "/dev/sdb1"},
        BlkidCase{"withoutExt4NothingIsMounted", "/dev/sdb1: TYPE=\"vfat\"\n", ""},
        BlkidCase{"laterExt4DiskReplacesTheStem",
                  "/dev/sda2: TYPE=\"ext4\"\n/dev/sdb3: TYPE=\"ext4\"\n/dev/sdb1: TYPE=\"vfat\"\n"
                  "/dev/sda5: TYPE=\"vfat\"\n",
                  "/dev/sda5"},
        BlkidCase{"emptyListing", "", ""},
        BlkidCase{"deviceThatIsNoDeviceNodeIsNotMounted",
                  "/dev/sda2: TYPE=\"ext4\"\n-o: TYPE=\"vfat\"\n", ""}),
    [](const ::testing::TestParamInfo<BlkidCase> &info) { return std::string(info.param.name); });

// Answers blkid with a fixed listing and keeps the mount table file in step
// with the mount commands, like the kernel would.
class UsbMountTest : public SystemFunctionsTest
{
protected:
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

const QByteArray kSystemAndStick = "/dev/sda2: UUID=\"a1\" TYPE=\"ext4\"\n"
                                   "/dev/sda1: UUID=\"E1\" TYPE=\"vfat\"\n"
                                   "/dev/sdb1: LABEL=\"STICK\" TYPE=\"vfat\"\n";

TEST_F(UsbMountTest, stickIsMountedAfterEveryOldMountAtMntIsUndone)
{
    writeFile(QStringLiteral("mounts"), "/dev/sda2 / ext4 rw 0 0\n"
                                        "/dev/sdc1 /mnt vfat rw 0 0\n"
                                        "/dev/sdc1 /mnt vfat rw 0 0\n");
    script(kSystemAndStick, "/dev/sdb1 /mnt vfat rw 0 0\n");

    EXPECT_EQ(mountUsbDisk(), QStringLiteral("/mnt"));
    EXPECT_EQ(commands, (QStringList{"blkid", "umount /mnt", "umount /mnt", "mount /dev/sdb1 /mnt"}));
    const QString log = hostLog();
    EXPECT_EQ(log.count(QStringLiteral("umount /mnt")), 2) << "host changes are recorded, not run";
    EXPECT_TRUE(log.contains(QStringLiteral("mount /dev/sdb1 /mnt")));
}

TEST_F(UsbMountTest, stickListedBeforeTheSystemDiskIsNotMounted)
{
    writeFile(QStringLiteral("mounts"), "/dev/sda2 / ext4 rw 0 0\n");
    script("/dev/sdb1: TYPE=\"vfat\"\n/dev/sda2: TYPE=\"ext4\"\n", "/dev/sdb1 /mnt vfat rw 0 0\n");

    EXPECT_EQ(mountUsbDisk(), QString());
    EXPECT_EQ(commands, QStringList{"blkid"});
}

TEST_F(UsbMountTest, mountThatDoesNotShowInTheMountTableIsNoDisk)
{
    writeFile(QStringLiteral("mounts"), "/dev/sda2 / ext4 rw 0 0\n");
    script(kSystemAndStick, QByteArray());

    EXPECT_EQ(mountUsbDisk(), QString());
    EXPECT_EQ(commands, (QStringList{"blkid", "mount /dev/sdb1 /mnt"}));
}

TEST_F(UsbMountTest, unreadableMountTableMountsNothing)
{
    script(kSystemAndStick, "/dev/sdb1 /mnt vfat rw 0 0\n");
    MessageCapture messages;

    EXPECT_EQ(mountUsbDisk(), QString());
    EXPECT_EQ(commands, QStringList{"blkid"});
    EXPECT_TRUE(messages.contains(path("mounts")));
}

TEST_F(UsbMountTest, noBlkidOutputIsNoDisk)
{
    script(QByteArray(), QByteArray());
    EXPECT_EQ(mountUsbDisk(), QString());
}

// --- leaving -----------------------------------------------------------------

TEST(ShutdownTest, preparingClearsSystemReadyAndWaitsASecond)
{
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
