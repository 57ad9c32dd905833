#include "childprocess.h"

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

ChildProcess::ChildProcess(QObject *parent)
    : QProcess(parent)
    , parentPid(::getpid())
{
}

ChildProcess::~ChildProcess()
{
    stop();
}

void ChildProcess::setupChildProcess()
{
    // Runs in the child between fork and exec: only async-signal-safe calls.
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The test may have died before the request above took effect.
    if (::getppid() != static_cast<pid_t>(parentPid))
        ::_exit(1);
}

void ChildProcess::signalGroup(int signalNumber)
{
    const qint64 pid = processId();
    if (pid > 0 && running())
        ::kill(-static_cast<pid_t>(pid), signalNumber);
}

void ChildProcess::stop(int graceMs)
{
    if (!running())
        return;
    signalGroup(SIGTERM);
    if (waitForFinished(graceMs))
        return;
    killNow();
}

void ChildProcess::killNow()
{
    if (!running())
        return;
    signalGroup(SIGKILL);
    waitForFinished(kGraceMs);
}
