#pragma once

#include <QList>
#include <QString>

// The local publishing agent as a process: where it lives, whether it runs,
// starting it and ending it. The panel's own system finds it by image name
// with "tasklist" and ends it with "taskkill"; here a process counts as the
// agent when it runs our agent file (found through /proc), and only the
// instances this process started are ever ended, through the host-command
// layer.
namespace AgentProcess {

constexpr char kImageName[] = "qaltix_publish.exe";
constexpr char kFolder[] = "pelmora/qaltix_publish";

// "pelmora/qaltix_publish/qaltix_publish.exe" and its folder, absolute,
// under the working directory.
QString executablePath();
QString workingFolder();

// Ids of the live processes (not zombies) whose program is `executable`:
// its binary, or a script of that name run by its interpreter.
QList<qint64> runningInstances(const QString &executable, const QString &procRoot = QStringLiteral("/proc"));

// Starts `executable` detached, without arguments, in `folder`, its output
// discarded; remembers the process id. False when it could not start.
bool start(const QString &executable, const QString &folder);

// Ends the instances of `executable` this process started that still run,
// and waits (up to 2 s) until those that were killed are gone. Returns how
// many kill commands were issued.
int stopStarted(const QString &executable, const QString &procRoot = QStringLiteral("/proc"));

// The ids started and not yet ended (tests clean up with it).
QList<qint64> startedIds();

}  // namespace AgentProcess
