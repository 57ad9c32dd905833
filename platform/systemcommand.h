#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

// The one road from the program to the host: every external program and
// every command that changes the machine (reboot, power off, mount, clock,
// backlight, killing processes) and our own restart go through here.
//
// Commands are a program and an argument list, never a shell line, so no
// text from a database or an operator can turn into a command.
//
// Commands that change the host run only when MOULD_HOST_COMMANDS=run is
// set in the environment. Otherwise they are appended to
// "host-commands.log" in the working folder and reported as done, so that
// tests and the demo can never reboot, remount or re-clock the machine they
// run on.
namespace SystemCommand {

enum class Effect {
    ReadOnly,     // looks at the host only (blkid, tasklist-like queries)
    ChangesHost,  // reboot, mount, date, backlight, kill, ...
};

struct Result {
    bool started = false;   // the program ran (or, recorded only: false)
    bool recorded = false;  // written to host-commands.log instead of run
    int exitCode = -1;
    QByteArray standardOutput;
    QByteArray standardError;

    // A command that ran (or that a test runner answered) must exit with 0;
    // one that was only recorded counts as done.
    bool ok() const { return started ? exitCode == 0 : recorded; }
};

constexpr int kDefaultTimeoutMs = 30000;

// Runs a program to completion (or until the timeout, when it is killed).
Result run(const QString &program, const QStringList &arguments, Effect effect,
           int timeoutMs = kDefaultTimeoutMs);

// Starts a program and does not wait for it (external tools, our own
// restart). ChangesHost programs are recorded unless host commands are on.
bool startDetached(const QString &program, const QStringList &arguments, Effect effect,
                   const QString &workingDirectory = QString());

// Writes a value to a host control file such as the backlight switch.
bool writeControlFile(const QString &path, const QByteArray &value);

// Host-changing shortcuts used by the maintenance paths.
Result reboot();
Result powerOff();
Result sync();

// Sets the system clock and writes it to the hardware clock. False when
// either step failed (each failure is logged), and, without running
// anything, for an invalid date-time.
bool setClock(const QDateTime &localTime);

// Restarts this program in its working folder. Restarting ourselves is
// not a host change: it happens in every mode, through the restarter that
// the program's start-up installs. A process without one (a test that links
// the program's libraries) records the restart and goes on. Returns only
// when the program was not replaced (false: the restart failed, logged).
bool restartProgram();
using Restarter = std::function<bool()>;
// Null removes it.
void setProgramRestarter(Restarter restarter);

// Tree copy and removal with Qt's file functions (no cp, rm, xcopy, rd).
bool copyTree(const QString &sourceDir, const QString &targetDir);
bool removeTree(const QString &dir);
bool copyFileReplacing(const QString &source, const QString &target);

bool hostCommandsEnabled();
QString recordFilePath();

// Test seam: when set, every command (after recording, for host-changing
// ones) is answered by this function instead of a real process.
using Runner = std::function<Result(const QString &program, const QStringList &arguments)>;
void setRunnerForTesting(Runner runner);

}  // namespace SystemCommand
