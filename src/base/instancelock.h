#pragma once

#include <QString>

// An exclusive lock a monitor holds on a file for as long as it runs: one
// monitor per working folder, one per serial line. It is the kernel's
// (flock), so it ends with the process however the process ends (a crash,
// kill -9) and never outlives it as a stale lock.
//
// The descriptor is closed on exec: a program the monitor starts (the
// publishing agent, the export tool) never inherits it. Only the monitor's
// restart of itself passes its locks on (passAcrossRestart), and the new
// image takes them up again (take() finds its own descriptor on the file
// already open and keeps it), so no other copy slips in between.
class InstanceLock
{
public:
    enum class Outcome {
        Taken,          // this process holds the lock
        HeldElsewhere,  // another process holds it
        Failed,         // the lock file cannot be opened or locked
    };

    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;
    InstanceLock(InstanceLock &&other) noexcept;
    InstanceLock &operator=(InstanceLock &&other) noexcept;

    // Tries once, without waiting. The holder writes its process id into
    // the file; `holderId` gets the id found there when another holds it
    // (0 when it cannot be read), `error` why it failed.
    static Outcome take(const QString &path, InstanceLock *lock, qint64 *holderId = nullptr, QString *error = nullptr);

    bool held() const { return fd >= 0; }
    QString path() const { return file; }

    // Lets every lock this process holds pass to the program it is about to
    // exec in its own place. Called last before the exec.
    static void passAcrossRestart();

    // The lock file of a serial line, named after the device's real path
    // (a link to it and the device itself share one), in the system's lock
    // folder so that monitors of every working folder meet there.
    static QString serialLineLockPath(const QString &device, const QString &lockFolder = QString());

private:
    void release();

    int fd = -1;
    QString file;
};
