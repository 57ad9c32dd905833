#pragma once

#include <QString>
#include <QTemporaryDir>

// A small file system of the test's own, mounted over a folder for one test
// (a tmpfs, or an ext4 image on a loop device that can be frozen or broken
// into read-only), so that a test can fill it, make it read-only or freeze it
// under the real monitor. Needs root: mount() tells why it cannot, for a
// GTEST_SKIP. Whatever it did is undone by release() and the destructor,
// passed or failed: thawed, unmounted (lazily when still busy), its image
// removed; and by a process of its own when the test is killed.
class ScratchFileSystem
{
public:
    enum class Kind { Tmpfs, Ext4Loop };

    ScratchFileSystem() = default;
    ~ScratchFileSystem();
    ScratchFileSystem(const ScratchFileSystem &) = delete;
    ScratchFileSystem &operator=(const ScratchFileSystem &) = delete;

    // Mounts a new file system of `megabytes` over `folder` (which must be
    // empty); false with the reason in `why`.
    bool mount(Kind kind, const QString &folder, int megabytes, QString *why);
    // tmpfs: the size shrinks to what is used plus `spareMegabytes`.
    bool shrinkToUsed(int spareMegabytes);
    // Fills the rest with a file of its own, and removes it again.
    bool fill();
    void unfill();
    // ext4: a file-system error as the kernel meets one: the file system
    // goes read-only at once (errors=remount-ro), open files and all.
    bool breakIntoReadOnly();
    // ext4: unmounted, checked (e2fsck) and mounted again, as a repair does.
    // Nothing may use the folder meanwhile (the test's own working folder
    // included: the caller leaves it first).
    bool repair();
    // Plain remount read-only (no file may be open for writing), and back.
    bool remountReadOnly();
    bool remountWritable();
    // ext4: writes stop and wait (fsfreeze) until thawed.
    bool freeze();
    bool thaw();
    void release();

    QString folder() const { return mountPoint; }

private:
    bool mountImage(QString *why);
    static bool run(const QString &program, const QStringList &arguments, QString *output = nullptr);

    Kind kind = Kind::Tmpfs;
    QString mountPoint;
    QTemporaryDir imageFolder;
    QString image;
    bool mounted = false;
    bool frozen = false;
    // The write end of the pipe the janitor process waits on.
    int janitor = -1;
};
