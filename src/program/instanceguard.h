#pragma once

#include "base/instancelock.h"

#include <QString>

// One monitor per working folder and per serial line. A second copy (a
// double click on the desktop) finds the lock taken, says so on screen and
// in the log, and ends before it touches the board, the databases or the
// counts; the copy that runs goes on undisturbed.
namespace InstanceGuard {

// The working folder's lock, taken before anything of the folder is opened.
constexpr char kFolderLockFile[] = "mould-monitor.lock";
// What a copy that refused to run returns.
constexpr int kRefusedExitCode = 3;

// Holds the lock in `lock` and returns true, or returns false when another
// monitor runs in this folder, after telling the operator and the log. The
// log folder's files are left as they are: they are the other monitor's.
// A lock that cannot be taken for another reason lets the program go on,
// with the reason in `unguarded` for the log (which does not run yet).
bool takeWorkingFolder(InstanceLock *lock, QString *unguarded);

// The same for the IO board's serial line `device`, shared by the monitors
// of every working folder.
bool takeSerialLine(const QString &device, InstanceLock *lock);

// The refusal's text: Chinese, then English (the interface language is in
// the parameters, which a refusing copy does not open). Short, for the
// box; the log names the holder and the lock besides.
QString folderInUseText();
QString lineInUseText();

}  // namespace InstanceGuard
