#pragma once

#include <QProcess>

// A program a test starts. The child gets a process group of its own and is
// killed by the kernel when the test program dies, so nothing outlives a
// crashed or killed test. stop() ends the child's whole group, and only
// while the child is still ours (started and not yet reaped), so no other
// process is ever signalled.
class ChildProcess : public QProcess
{
public:
    explicit ChildProcess(QObject *parent = nullptr);
    ~ChildProcess() override;

    // SIGTERM to the group; SIGKILL when it has not ended within graceMs.
    void stop(int graceMs = kGraceMs);
    // SIGKILL to the group at once, as a pulled plug.
    void killNow();

    bool running() const { return state() != QProcess::NotRunning; }

    static constexpr int kGraceMs = 5000;

protected:
    void setupChildProcess() override;

private:
    void signalGroup(int signalNumber);

    qint64 parentPid = 0;
};
