#include "publish/agentprocess.h"

#include "base/atomicfile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QThread>

#include <algorithm>

#include <cerrno>
#include <signal.h>
#include <cstring>
#include <mutex>
#include <optional>

#include <unistd.h>

namespace AgentProcess {
namespace {

constexpr int kEndWaitMs = 2000;
constexpr int kEndPollMs = 20;

// Starting and ending the agent, one at a time: an end never misses an
// agent that is being started, and nothing starts once the monitor ends.
std::mutex &agentMutex()
{
    static std::mutex mutex;
    return mutex;
}

bool monitorEnding = false;  // under agentMutex()

std::mutex &enderMutex()
{
    static std::mutex mutex;
    return mutex;
}

Ender &testEnder()
{
    static Ender ender;
    return ender;
}

bool sendKill(qint64 id)
{
    if (::kill(pid_t(id), SIGKILL) == 0)
        return true;
    qWarning("publishing agent %lld could not be ended: %s", id, std::strerror(errno));
    return false;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The state letter after the command name in brackets (which may itself
// hold spaces and brackets).
bool isZombie(const QByteArray &stat)
{
    const int close = stat.lastIndexOf(')');
    if (close < 0 || close + 2 >= stat.size())
        return true;
    const char state = stat.at(close + 2);
    return state == 'Z' || state == 'X';
}

bool samePath(const QString &candidate, const QString &executable, const QString &canonical)
{
    if (candidate.isEmpty())
        return false;
    return candidate == executable || (!canonical.isEmpty() && candidate == canonical);
}

// The command name in brackets after the id: the program's file name (a
// script's own when the kernel ran it by its first line), cut to 15 bytes.
QByteArray commandName(const QByteArray &stat)
{
    const int open = stat.indexOf('(');
    const int close = stat.lastIndexOf(')');
    return open >= 0 && close > open ? stat.mid(open + 1, close - open - 1) : QByteArray();
}

bool runsExecutable(const QString &processDir, const QByteArray &stat, const QString &executable,
                    const QString &canonical)
{
    if (samePath(QFileInfo(processDir + QStringLiteral("/exe")).symLinkTarget(), executable, canonical))
        return true;
    // A script keeps its path in the arguments: first for a binary-format
    // handler, second after its interpreter. A program that merely names
    // the file (a viewer, a checksum) is not the agent: a script started
    // by its first line carries its own name as the command name.
    const QList<QByteArray> arguments = readAll(processDir + QStringLiteral("/cmdline")).split('\0');
    if (!arguments.isEmpty() && samePath(QString::fromLocal8Bit(arguments.at(0)), executable, canonical))
        return true;
    constexpr int kCommandNameBytes = 15;
    return arguments.size() > 1 && samePath(QString::fromLocal8Bit(arguments.at(1)), executable, canonical)
           && commandName(stat) == QFileInfo(executable).fileName().toLocal8Bit().left(kCommandNameBytes);
}

// Fields of /proc/<id>/stat after the command name: the state is field 3,
// the parent 4, the process group 5, the start time 22.
struct ProcessStat {
    qint64 parent = 0;
    qint64 group = 0;
    qint64 startTime = 0;
};

std::optional<ProcessStat> statOf(const QString &procRoot, qint64 id)
{
    const QByteArray stat = readAll(QStringLiteral("%1/%2/stat").arg(procRoot).arg(id));
    if (isZombie(stat))
        return std::nullopt;
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    constexpr int kParent = 1;      // field 4
    constexpr int kGroup = 2;       // field 5
    constexpr int kStartTime = 19;  // field 22
    if (fields.size() <= kStartTime)
        return std::nullopt;
    return ProcessStat{fields.at(kParent).toLongLong(), fields.at(kGroup).toLongLong(),
                       fields.at(kStartTime).toLongLong()};
}

// The agent noted by the monitor that started it.
struct StartedAgent {
    qint64 id = 0;
    qint64 startTime = 0;
    qint64 group = 0;
};

QString startedFilePath()
{
    return QDir::current().absoluteFilePath(QLatin1String(kStartedFile));
}

std::optional<StartedAgent> readStarted()
{
    const QList<QByteArray> fields = readAll(startedFilePath()).simplified().split(' ');
    constexpr int kFields = 3;
    if (fields.size() != kFields)
        return std::nullopt;
    StartedAgent agent{fields.at(0).toLongLong(), fields.at(1).toLongLong(), fields.at(2).toLongLong()};
    if (agent.id <= 0 || agent.group <= 0)
        return std::nullopt;
    return agent;
}

// The noted agent while that very process runs: an id passed on to another
// program since has another start time.
std::optional<StartedAgent> liveStarted(const QString &procRoot)
{
    const std::optional<StartedAgent> agent = readStarted();
    if (!agent)
        return std::nullopt;
    const std::optional<ProcessStat> stat = statOf(procRoot, agent->id);
    if (!stat || stat->startTime != agent->startTime)
        return std::nullopt;
    return agent;
}

void noteStarted(qint64 id)
{
    const std::optional<ProcessStat> stat = statOf(QStringLiteral("/proc"), id);
    if (!stat) {
        qWarning("publishing agent %lld ended at once", id);
        return;
    }
    const QByteArray text = QByteArray::number(id) + ' ' + QByteArray::number(stat->startTime) + ' '
                            + QByteArray::number(stat->group) + '\n';
    if (!writeFileAtomically(startedFilePath(), text))
        qWarning("publishing agent %lld: %s could not be written; a script agent may be started again", id,
                 qUtf8Printable(startedFilePath()));
}

// Every live process whose parent is in `roots` or one of theirs, or that
// belongs to one of `groups`: what an agent started (a script's program, a
// helper that left its parent).
QList<qint64> offspring(const QString &procRoot, const QList<qint64> &roots, const QList<qint64> &groups)
{
    QHash<qint64, ProcessStat> table;
    const QDir proc(procRoot);
    for (const QString &entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numeric = false;
        const qint64 id = entry.toLongLong(&numeric);
        if (!numeric)
            continue;
        if (const std::optional<ProcessStat> stat = statOf(procRoot, id))
            table.insert(id, *stat);
    }
    const qint64 self = ::getpid();
    const qint64 ownGroup = ::getpgrp();
    QList<qint64> found;
    QList<qint64> parents = roots;
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        if (groups.contains(it->group) && it->group != ownGroup && it.key() != self && !roots.contains(it.key()))
            found.append(it.key());
    }
    parents += found;
    for (int i = 0; i < parents.size(); ++i) {
        for (auto it = table.cbegin(); it != table.cend(); ++it) {
            if (it->parent == parents.at(i) && it.key() != self && !parents.contains(it.key())) {
                found.append(it.key());
                parents.append(it.key());
            }
        }
    }
    return found;
}

}  // namespace

QString executablePath()
{
    return QDir::current().absoluteFilePath(QStringLiteral("%1/%2").arg(QLatin1String(kFolder), QLatin1String(kImageName)));
}

QString workingFolder()
{
    return QDir::current().absoluteFilePath(QLatin1String(kFolder));
}

QList<qint64> runningInstances(const QString &executable, const QString &procRoot)
{
    QList<qint64> ids;
    const QString canonical = QFileInfo(executable).canonicalFilePath();
    const QDir proc(procRoot);
    for (const QString &entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numeric = false;
        const qint64 id = entry.toLongLong(&numeric);
        if (!numeric)
            continue;
        const QString processDir = proc.filePath(entry);
        const QByteArray stat = readAll(processDir + QStringLiteral("/stat"));
        if (isZombie(stat))
            continue;
        if (runsExecutable(processDir, stat, executable, canonical))
            ids.append(id);
    }
    return ids;
}

qint64 startedAgent()
{
    const std::optional<StartedAgent> agent = liveStarted(QStringLiteral("/proc"));
    return agent ? agent->id : 0;
}

bool isRunning(const QString &executable)
{
    return startedAgent() != 0 || !runningInstances(executable).isEmpty();
}

bool start(const QString &executable, const QString &folder)
{
    std::lock_guard<std::mutex> guard(agentMutex());
    if (monitorEnding) {
        qWarning("publishing agent %s not started: the monitor ends", qUtf8Printable(executable));
        return false;
    }
    // Asked again while another reactor started it: one agent is enough (a
    // second one would only fail to bind its port).
    if (startedAgent() != 0) {
        qInfo("publishing agent %s already started", qUtf8Printable(executable));
        return true;
    }
    QProcess process;
    process.setProgram(executable);
    process.setWorkingDirectory(folder);
    // The agent outlives us; it must not hold our standard streams open.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    qint64 id = 0;
    if (!process.startDetached(&id)) {
        qWarning("publishing agent %s could not be started", qUtf8Printable(executable));
        return false;
    }
    qInfo("publishing agent %s started, process %lld", qUtf8Printable(executable), id);
    noteStarted(id);
    return true;
}

int stop(const QString &executable, const QString &procRoot)
{
    std::lock_guard<std::mutex> guard(agentMutex());
    Ender ender;
    {
        std::lock_guard<std::mutex> lock(enderMutex());
        ender = testEnder();
    }
    // Only processes running this working folder's agent file, and the one
    // this folder's monitor started and noted (whatever it runs now): found
    // just now, so an id cannot have passed to another program in between.
    QList<qint64> agents = runningInstances(executable, procRoot);
    QList<qint64> groups;
    const std::optional<StartedAgent> started = liveStarted(procRoot);
    if (started) {
        if (!agents.contains(started->id))
            agents.append(started->id);
        groups.append(started->group);
    }
    // Taken before the agents go: their children then belong to nobody.
    const QList<qint64> children = offspring(procRoot, agents, groups);
    QList<qint64> ended;
    for (qint64 id : agents) {
        if (ender ? ender(id) : sendKill(id))
            ended.append(id);
    }
    const int sent = ended.size();
    for (qint64 id : children) {
        if (sendKill(id))
            ended.append(id);
    }
    if (!started || ended.contains(started->id))
        QFile::remove(startedFilePath());
    // A killed process lingers for a moment; an agent started right after
    // must not find it and take it for running.
    QElapsedTimer waited;
    waited.start();
    while (!ended.isEmpty() && waited.elapsed() < kEndWaitMs) {
        ended.erase(std::remove_if(ended.begin(), ended.end(), [&](qint64 id) { return !statOf(procRoot, id); }),
                    ended.end());
        if (!ended.isEmpty())
            QThread::msleep(kEndPollMs);
    }
    return sent;
}

int endWithMonitor()
{
    {
        std::lock_guard<std::mutex> guard(agentMutex());
        monitorEnding = true;
    }
    const QString executable = executablePath();
    if (!isRunning(executable))
        return 0;
    const int ended = stop(executable);
    qInfo("publishing agent ended with the monitor (%d)", ended);
    return ended;
}

void setEnderForTesting(Ender ender)
{
    std::lock_guard<std::mutex> lock(enderMutex());
    testEnder() = std::move(ender);
}

}  // namespace AgentProcess
