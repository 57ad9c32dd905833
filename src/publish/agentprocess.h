#pragma once

#include <QList>
#include <QString>

#include <functional>

// The local publishing agent as a process: where it lives, whether it runs,
// starting it and ending it. The panel's own system finds it by image name
// with "tasklist" and ends it with "taskkill"; here a process counts as the
// agent when it runs the agent file of our working folder (found through
// /proc), so an agent of another installation is never touched. Starting
// and ending it are our own business, not changes to the host: they never
// go through the host-command layer.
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

// The agent a monitor of this working folder started is noted in this file
// (its process id, start time and process group), so that it is known
// whatever it runs as: a script that replaced itself with another program
// shows neither the agent's file as its program nor in its arguments. It
// outlives a monitor that was killed; the next one finds it there.
constexpr char kStartedFile[] = "publish-agent.pid";

// The agent noted in kStartedFile under the working directory, while that
// very process (same id and start time) still runs; 0 otherwise.
qint64 startedAgent();

// The agent runs: the one started and noted, or any process running
// `executable` (runningInstances).
bool isRunning(const QString &executable);

// Starts `executable` detached, without arguments, in `folder`, its output
// discarded, and notes it in kStartedFile; nothing when the noted agent
// runs (started meanwhile by another caller). False when it could not
// start, or once the monitor ends (endWithMonitor).
bool start(const QString &executable, const QString &folder);

// Ends every running instance of `executable` with its child processes:
// the agent this monitor started (with its process group), and one it
// found running (an earlier monitor's, kept across a restart). Waits (up to
// 2 s) until they are gone. Returns how many agents were sent the end.
int stop(const QString &executable, const QString &procRoot = QStringLiteral("/proc"));

// The monitor ends (any way but a kill): its agent ends with it, and none
// is started any more by this process. Returns how many were ended.
int endWithMonitor();

// How one process is ended: by default SIGKILL, the agent's forced end.
// Tests may hold or watch it; an empty function restores the default.
using Ender = std::function<bool(qint64 id)>;
void setEnderForTesting(Ender ender);

}  // namespace AgentProcess
