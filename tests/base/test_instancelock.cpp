// The lock that keeps a second monitor off a working folder or a serial
// line: exclusive, noting its holder, gone with its holder, handed on to a
// restart in place and never to a program the monitor starts.
#include "base/instancelock.h"

#include "workdir.h"

#include <QFile>
#include <QFileInfo>

#include <cstdlib>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using InstanceLockTest = WorkDirTest;

bool closedOnExec(int fd)
{
    return (::fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0;
}

// Whether another process could take the lock on `path` now (a forked
// child tries, so the answer is not this process's own).
bool freeForAnotherProcess(const QString &path)
{
    const pid_t child = ::fork();
    if (child == 0) {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR);
        ::_exit(fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(InstanceLockTest, aTakenLockKeepsOthersOutAndNamesItsHolder)
{
    InstanceLock first;
    ASSERT_EQ(InstanceLock::take(path("monitor.lock"), &first), InstanceLock::Outcome::Taken);
    EXPECT_TRUE(first.held());
    EXPECT_FALSE(freeForAnotherProcess(path("monitor.lock")));

    InstanceLock second;
    qint64 holder = 0;
    EXPECT_EQ(InstanceLock::take(path("monitor.lock"), &second, &holder), InstanceLock::Outcome::HeldElsewhere);
    EXPECT_FALSE(second.held());
    EXPECT_EQ(holder, qint64(::getpid()));

    first = InstanceLock();
    EXPECT_TRUE(freeForAnotherProcess(path("monitor.lock"))) << "released with its holder";
    EXPECT_EQ(InstanceLock::take(path("monitor.lock"), &second), InstanceLock::Outcome::Taken);
}

TEST_F(InstanceLockTest, aFolderWithoutTheLockFileCannotBeLockedAndSaysWhy)
{
    InstanceLock lock;
    QString error;
    EXPECT_EQ(InstanceLock::take(path("missing/monitor.lock"), &lock, nullptr, &error), InstanceLock::Outcome::Failed);
    EXPECT_TRUE(error.contains(QStringLiteral("missing/monitor.lock"))) << error.toStdString();
}

// The restart in place execs with the lock's descriptor open; the new image
// finds it and holds on through it instead of fighting its own lock.
TEST_F(InstanceLockTest, aDescriptorHandedOnByARestartIsTakenUp)
{
    InstanceLock lock;
    ASSERT_EQ(InstanceLock::take(path("monitor.lock"), &lock), InstanceLock::Outcome::Taken);
    // What the exec leaves: the descriptor, locked, no longer known as held.
    const int handedOn = ::open(QFile::encodeName(path("monitor.lock")).constData(), O_RDONLY);
    ASSERT_GE(handedOn, 0);
    lock = InstanceLock();
    ASSERT_EQ(::flock(handedOn, LOCK_EX | LOCK_NB), 0);
    ::fcntl(handedOn, F_SETFD, 0);

    InstanceLock again;
    ASSERT_EQ(InstanceLock::take(path("monitor.lock"), &again), InstanceLock::Outcome::Taken);
    EXPECT_TRUE(closedOnExec(handedOn)) << "no program the monitor starts inherits it";
    EXPECT_FALSE(freeForAnotherProcess(path("monitor.lock")));
}

TEST_F(InstanceLockTest, onlyARestartPassesTheLocksOn)
{
    InstanceLock lock;
    ASSERT_EQ(InstanceLock::take(path("monitor.lock"), &lock), InstanceLock::Outcome::Taken);
    const QString link = QFileInfo(QStringLiteral("/proc/self/fd")).filePath();
    int fd = -1;
    for (int candidate = 3; candidate < 1024 && fd < 0; ++candidate) {
        if (QFileInfo(QStringLiteral("%1/%2").arg(link).arg(candidate)).symLinkTarget() == lock.path())
            fd = candidate;
    }
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(closedOnExec(fd));
    InstanceLock::passAcrossRestart();
    EXPECT_FALSE(closedOnExec(fd));
}

TEST_F(InstanceLockTest, aSerialLineIsKnownByItsDevicesRealPath)
{
    writeFile(QStringLiteral("ttyFake0"), "");
    ASSERT_TRUE(QFile::link(path("ttyFake0"), path("ioboard")));
    const QString folder = path("locks");
    EXPECT_EQ(InstanceLock::serialLineLockPath(path("ioboard"), folder),
              InstanceLock::serialLineLockPath(path("ttyFake0"), folder));
    EXPECT_NE(InstanceLock::serialLineLockPath(path("ttyFake1"), folder),
              InstanceLock::serialLineLockPath(path("ttyFake0"), folder));
    EXPECT_TRUE(InstanceLock::serialLineLockPath(QStringLiteral("/dev/ttyS0"), folder)
                    .endsWith(QStringLiteral("mould-monitor-line_dev_ttyS0.lock")));
}

// The program keeps its locks in function-local statics, made before the
// first lock is taken; at exit they release after every static made later.
// A fault here shows under the sanitizer builds as a use after free.
TEST_F(InstanceLockTest, aLockKeptInAStaticReleasesCleanlyAtExit)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const QString file = path("monitor.lock");
    EXPECT_EXIT(
        {
            static InstanceLock kept;
            if (InstanceLock::take(file, &kept) != InstanceLock::Outcome::Taken)
                std::_Exit(2);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
