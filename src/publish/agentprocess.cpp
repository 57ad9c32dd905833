#include "publish/agentprocess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <algorithm>

#include <cerrno>
#include <signal.h>
#include <cstring>
#include <mutex>

namespace AgentProcess {
namespace {

constexpr int kEndWaitMs = 2000;
constexpr int kEndPollMs = 20;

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

bool start(const QString &executable, const QString &folder)
{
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
    return true;
}

int stop(const QString &executable, const QString &procRoot)
{
    Ender ender;
    {
        std::lock_guard<std::mutex> lock(enderMutex());
        ender = testEnder();
    }
    QList<qint64> ended;
    // Only processes running this working folder's agent file: found just
    // now, so an id cannot have passed to another program in between.
    for (qint64 id : runningInstances(executable, procRoot)) {
        if (ender ? ender(id) : sendKill(id))
            ended.append(id);
    }
    const int sent = ended.size();
    // A killed process lingers for a moment; an agent started right after
    // must not find it and take it for running.
    QElapsedTimer waited;
    waited.start();
    while (!ended.isEmpty() && waited.elapsed() < kEndWaitMs) {
        const QList<qint64> still = runningInstances(executable, procRoot);
        ended.erase(std::remove_if(ended.begin(), ended.end(), [&](qint64 id) { return !still.contains(id); }),
                    ended.end());
        if (!ended.isEmpty())
            QThread::msleep(kEndPollMs);
    }
    return sent;
}

void setEnderForTesting(Ender ender)
{
    std::lock_guard<std::mutex> lock(enderMutex());
    testEnder() = std::move(ender);
}

}  // namespace AgentProcess
