/*
 * Tests SystemCommand, ModalHook and MachineEnv in the WorkDirTest folder. With host commands off,
 * as here, commands marked as changing the host are appended to host-commands.log and reported as
 * done instead of run. Read-only commands run directly, never through a shell, and a runner
 * installed for testing answers both kinds after the recording. Tree and file copies work
 * in-process, and the last two tests check how an installed hook or environment variables answer
 * boxes and choose ports.
 */
#include "machineenv.h"
#include "modalhook.h"
#include "systemcommand.h"
#include "workdir.h"

#include <QFile>
#include <QFileInfo>

namespace {

class HostCommands : public WorkDirTest
{
protected:
    void TearDown() override
    {
        // Clearing the runner keeps a scripted runner from answering commands in later tests.
        SystemCommand::setRunnerForTesting(nullptr);
        WorkDirTest::TearDown();
    }
};

TEST_F(HostCommands, hostChangingCommandsAreRecordedNotRun)
{
    // Every expectation below depends on host commands being off, the only mode in which these log
    // lines are written.
    ASSERT_FALSE(SystemCommand::hostCommandsEnabled());
    EXPECT_TRUE(SystemCommand::reboot().recorded);
    EXPECT_TRUE(SystemCommand::run("mount", {"/dev/sdb1", "/mnt"}, SystemCommand::Effect::ChangesHost).ok());
    EXPECT_TRUE(SystemCommand::run("date", {"-s", "2026-01-01 10:00"}, SystemCommand::Effect::ChangesHost).recorded);
    // The control-file write is recorded like a command, so bl_power is never created.
    EXPECT_TRUE(SystemCommand::writeControlFile(path("bl_power"), "1"));
    EXPECT_TRUE(SystemCommand::restartProgram());

    EXPECT_FALSE(QFileInfo::exists(path("bl_power")));
    const QStringList lines = readFile("host-commands.log").split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 5);
    EXPECT_TRUE(lines[0].endsWith(" reboot"));
    EXPECT_TRUE(lines[1].endsWith(" mount /dev/sdb1 /mnt"));
    // An argument containing a space is logged in double quotes.
    EXPECT_TRUE(lines[2].endsWith(" date -s \"2026-01-01 10:00\""));
    EXPECT_TRUE(lines[3].endsWith(QStringLiteral(" write %1 1").arg(path("bl_power"))));
    // With no restarter installed, the own restart is logged with this note and still reported as
    // done.
    EXPECT_TRUE(lines[4].contains("(own restart, no restarter in this process)"));
}

// Restarting the monitor is ours, not the host's: with a restarter (the
// program installs one) it happens without host commands and leaves no line.
TEST_F(HostCommands, theProgramsOwnRestartRunsInEveryMode)
{
    ASSERT_FALSE(SystemCommand::hostCommandsEnabled());
    int restarts = 0;
    // The restarter returning false stands for a failed restart, and restartProgram must pass that
    // result on.
    SystemCommand::setProgramRestarter([&restarts] {
        ++restarts;
        return false;  // as when the new program could not be started
    });
    EXPECT_FALSE(SystemCommand::restartProgram()) << "a failed restart is not reported as done";
    // Removed before the checks so that a failing expectation cannot leave it installed for later
    // tests.
    SystemCommand::setProgramRestarter(nullptr);
    EXPECT_EQ(restarts, 1);
    // A restart handled by the restarter writes no log line at all.
    EXPECT_FALSE(QFileInfo::exists(path("host-commands.log")));
}

TEST_F(HostCommands, readOnlyCommandsRunAndReturnTheirOutput)
{
    // Read-only commands run even with host commands off.
    const auto result = SystemCommand::run("echo", {"a; reboot"}, SystemCommand::Effect::ReadOnly);
    EXPECT_TRUE(result.started);
    EXPECT_EQ(result.exitCode, 0);
    // The argument is passed as it is, never through a shell.
    EXPECT_EQ(result.standardOutput, "a; reboot\n");
    EXPECT_FALSE(QFileInfo::exists(path("host-commands.log")));
}

TEST_F(HostCommands, failuresAreNotReportedAsSuccess)
{
    // A non-zero exit and a program that cannot start both give ok() false.
    EXPECT_FALSE(SystemCommand::run("false", {}, SystemCommand::Effect::ReadOnly).ok());
    EXPECT_FALSE(SystemCommand::run("/nonexistent/tool", {}, SystemCommand::Effect::ReadOnly).ok());
}

TEST_F(HostCommands, scriptedRunnerAnswersAfterRecording)
{
    QStringList seen;
    // The runner notes every call and fails only mount, with code 32, so both kinds of command are
    // seen passing through it.
    SystemCommand::setRunnerForTesting([&](const QString &program, const QStringList &args) {
        seen << program + ' ' + args.join(' ');
        SystemCommand::Result r;
        r.started = true;
        r.exitCode = program == "mount" ? 32 : 0;
        r.standardOutput = "/dev/sdb1: UUID=\"x\"\n";
        return r;
    });
    const auto blkid = SystemCommand::run("blkid", {}, SystemCommand::Effect::ReadOnly);
    const auto mount = SystemCommand::run("mount", {"/dev/sdb1", "/mnt"}, SystemCommand::Effect::ChangesHost);
    EXPECT_EQ(blkid.standardOutput, "/dev/sdb1: UUID=\"x\"\n");
    EXPECT_TRUE(mount.recorded);
    EXPECT_EQ(mount.exitCode, 32);
    EXPECT_FALSE(mount.ok()) << "a scripted failure is a failure, recorded or not";
    // blkid with no arguments shows as "blkid " because the empty argument list joins to nothing
    // after the space.
    EXPECT_EQ(seen, (QStringList{"blkid ", "mount /dev/sdb1 /mnt"}));
    EXPECT_TRUE(readFile("host-commands.log").contains("mount /dev/sdb1 /mnt"));
}

TEST_F(HostCommands, clockIsSetThenSavedToTheHardwareClock)
{
    // setClock records two commands, date then hwclock --systohc, in that order.
    EXPECT_TRUE(SystemCommand::setClock(QDateTime(QDate(2026, 3, 5), QTime(14, 7, 30))));
    const QStringList lines = readFile("host-commands.log").split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].endsWith(" date -s \"2026-03-05 14:07:30\""));
    EXPECT_TRUE(lines[1].endsWith(" hwclock --systohc"));

    // A runner that fails only hwclock shows that setClock reports failure when the second step
    // fails after the first succeeded.
    SystemCommand::setRunnerForTesting([](const QString &program, const QStringList &) {
        SystemCommand::Result r;
        r.started = true;
        r.exitCode = program == "hwclock" ? 1 : 0;
        return r;
    });
    EXPECT_FALSE(SystemCommand::setClock(QDateTime::currentDateTime()));
}

TEST_F(HostCommands, anInvalidDateTimeNeverReachesTheClock)
{
    // A null date-time and one with an invalid date are both refused before any command, so the
    // log stays empty.
    EXPECT_FALSE(SystemCommand::setClock(QDateTime()));
    EXPECT_FALSE(SystemCommand::setClock(QDateTime(QDate(), QTime(8, 0))));
    EXPECT_EQ(readFile("host-commands.log"), "");
}

TEST_F(HostCommands, treesAreCopiedAndRemovedWithoutExternalTools)
{
    writeFile("group/a/PARAM.db", "param");
    writeFile("group/a/cammer00/template0.bmp", "bmp");
    writeFile("group/a/.hidden", "h");
    // The copy includes hidden files such as .hidden.
    ASSERT_TRUE(SystemCommand::copyTree(path("group/a"), path("group/b")));
    EXPECT_EQ(readFile("group/b/PARAM.db"), "param");
    EXPECT_EQ(readFile("group/b/cammer00/template0.bmp"), "bmp");
    EXPECT_EQ(readFile("group/b/.hidden"), "h");

    writeFile("group/b/PARAM.db", "older");
    ASSERT_TRUE(SystemCommand::copyFileReplacing(path("group/a/PARAM.db"), path("group/b/PARAM.db")));
    EXPECT_EQ(readFile("group/b/PARAM.db"), "param");
    // A missing source makes the copy fail and leaves the existing target as it was.
    EXPECT_FALSE(SystemCommand::copyFileReplacing(path("missing"), path("group/b/PARAM.db")));
    EXPECT_EQ(readFile("group/b/PARAM.db"), "param") << "a failed copy keeps the target";

    ASSERT_TRUE(SystemCommand::removeTree(path("group/a")));
    EXPECT_FALSE(QFileInfo::exists(path("group/a")));
    // Copying a tree that was just removed fails.
    EXPECT_FALSE(SystemCommand::copyTree(path("group/a"), path("group/c")));
    // No cp line in the log shows the copy ran without an external command.
    EXPECT_FALSE(readFile("host-commands.log").contains("cp")) << "no command was used";
}

TEST_F(HostCommands, aTreeNamedRelativeToTheWorkingFolderIsCopiedInPlace)
{
    writeFile("group/a/PARAM.db", "param");
    writeFile("group/a/cammer11/template0.bmp", "bmp");
    // Relative names resolve against the working folder, and the target receives the source's
    // contents rather than a nested copy of its path.
    ASSERT_TRUE(SystemCommand::copyTree(QStringLiteral("./group/a"), QStringLiteral("b")));
    EXPECT_EQ(readFile("b/PARAM.db"), "param");
    EXPECT_EQ(readFile("b/cammer11/template0.bmp"), "bmp");
    EXPECT_FALSE(QFileInfo::exists(path("b/group"))) << "not under the source's own path";
}

TEST(ModalHookTest, hookThenEnvironmentAnswersBoxes)
{
    // With neither a hook nor MOULD_AUTO_ANSWER set, there is no answer.
    EXPECT_FALSE(ModalHook::consult("tipbox", "text").has_value());

    qputenv("MOULD_AUTO_ANSWER", "cancel");
    EXPECT_EQ(ModalHook::consult("tipbox", "text"), ModalHook::kAnswerCancel);
    qputenv("MOULD_AUTO_ANSWER", "OK");
    EXPECT_EQ(ModalHook::consult("tipbox", "text"), ModalHook::kAnswerOk);

    QStringList asked;
    // The installed hook answers ahead of the variable, which is still set to OK.
    ModalHook::install([&](const QString &kind, const QString &text) -> std::optional<int> {
        asked << kind + ':' + text;
        return ModalHook::kAnswerCancel;
    });
    EXPECT_EQ(ModalHook::consult("Warnbox", "门未关"), ModalHook::kAnswerCancel);
    EXPECT_EQ(asked, QStringList{"Warnbox:门未关"});
    ModalHook::clear();
    // With both the hook and the variable cleared, consult gives no answer again.
    qunsetenv("MOULD_AUTO_ANSWER");
    EXPECT_FALSE(ModalHook::consult("tipbox", "text").has_value());
}

TEST(MachineEnvTest, portsComeFromTheEnvironmentOrTheMachine)
{
    qunsetenv("MOULD_IO_PORT");
    qunsetenv("MOULD_MODBUS_PORT");
    // Without MOULD_IO_PORT the device name is built from the index, while the COM label counts
    // from 1, so index 3 is COM4.
    EXPECT_EQ(MachineEnv::ioPortName(0), "/dev/ttyS0");
    EXPECT_EQ(MachineEnv::ioPortName(3), "/dev/ttyS3");
    EXPECT_EQ(MachineEnv::comPortLabel(3), "COM4");
    EXPECT_EQ(MachineEnv::modbusPort(), 502);

    qputenv("MOULD_IO_PORT", "/dev/pts/7");
    qputenv("MOULD_MODBUS_PORT", "15020");
    EXPECT_EQ(MachineEnv::ioPortName(0), "/dev/pts/7");
    EXPECT_EQ(MachineEnv::modbusPort(), 15020);
    // A port number above 65535 is rejected and the default 502 is used.
    qputenv("MOULD_MODBUS_PORT", "70000");
    EXPECT_EQ(MachineEnv::modbusPort(), 502);
    qunsetenv("MOULD_IO_PORT");
    qunsetenv("MOULD_MODBUS_PORT");
}

}  // namespace
