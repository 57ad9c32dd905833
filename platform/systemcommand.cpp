/*
 * Runs external programs and host changes through one gate: run(), startDetached() and
 * writeControlFile() check hostCommandsEnabled() and, when it is off, append the command to the
 * record file instead. A runner set for tests replaces every real process, and a restarter set at
 * start-up performs the program's own restart; both live in function-local statics guarded by one
 * mutex, which also serialises appends to the record. The file helpers copy through a temporary
 * file beside the target.
 */
#include "systemcommand.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTextStream>

#include <mutex>

namespace SystemCommand {
namespace {

constexpr char kRecordFile[] = "host-commands.log";
constexpr char kEnableVariable[] = "MOULD_HOST_COMMANDS";

// A std::mutex, which ThreadSanitizer follows (a QMutex locks inside Qt's
// own library, out of its sight).
std::mutex &stateMutex()
{
    static std::mutex mutex;
    return mutex;
}

Runner &testRunner()
{
    static Runner runner;
    return runner;
}

Restarter &programRestarter()
{
    static Restarter restarter;
    return restarter;
}

// Copies the runner under the lock so that it is called after the lock is released; a runner that
// records or installs a runner therefore cannot deadlock on the non-recursive mutex.
Runner currentRunner()
{
    std::lock_guard<std::mutex> lock(stateMutex());
    return testRunner();
}

// Log text only, never a shell line: arguments with a space, and empty ones, are quoted, so mount
// with {"-o", "a b", ""} reads mount -o "a b" "".
QString describe(const QString &program, const QStringList &arguments)
{
    QStringList parts{program};
    for (const QString &a : arguments)
        parts << (a.contains(QLatin1Char(' ')) || a.isEmpty() ? QLatin1Char('"') + a + QLatin1Char('"') : a);
    return parts.join(QLatin1Char(' '));
}

// Each line is prefixed with the local time in ISO form with milliseconds; when the file cannot be
// opened, the line goes only to the warning log.
void record(const QString &line)
{
    std::lock_guard<std::mutex> lock(stateMutex());
    QFile file(recordFilePath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        qWarning("host command not recorded (%s): %s", qUtf8Printable(file.fileName()),
                 qUtf8Printable(line));
        return;
    }
    QTextStream out(&file);
    out.setCodec("UTF-8");
    out << QDateTime::currentDateTime().toString(Qt::ISODateWithMs) << ' ' << line << '\n';
}

}  // namespace

bool hostCommandsEnabled()
{
    // Read on every call and compared exactly, so only the value run enables host changes; RUN or
    // 1 leave them recorded.
    return qEnvironmentVariable(kEnableVariable) == QLatin1String("run");
}

QString recordFilePath()
{
    // Resolved against the working folder at the time of the call, so changing folders moves where
    // later lines go.
    return QDir::current().absoluteFilePath(QLatin1String(kRecordFile));
}

void setRunnerForTesting(Runner runner)
{
    std::lock_guard<std::mutex> lock(stateMutex());
    testRunner() = std::move(runner);
}

Result run(const QString &program, const QStringList &arguments, Effect effect, int timeoutMs)
{
    // Read-only commands are never held; a held command is recorded before the runner is asked, so
    // tests see the record too.
    const bool held = effect == Effect::ChangesHost && !hostCommandsEnabled();
    if (held)
        record(describe(program, arguments));

    if (const Runner runner = currentRunner()) {
        Result r = runner(program, arguments);
        // The runner answers even a held command, and the result still reports that it was
        // recorded.
        r.recorded = r.recorded || held;
        return r;
    }

    Result result;
    // Held with no runner: started stays false and recorded true, so ok() reports success although
    // nothing ran.
    if (held) {
        result.recorded = true;
        result.exitCode = 0;
        return result;
    }

    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(timeoutMs)) {
        qWarning("command did not start: %s (%s)", qUtf8Printable(describe(program, arguments)),
                 qUtf8Printable(process.errorString()));
        return result;
    }
    result.started = true;
    // On a timeout the process is killed and given a second to end; its exit code is then -1, as
    // it is for a crash.
    if (!process.waitForFinished(timeoutMs)) {
        qWarning("command timed out after %d ms: %s", timeoutMs,
                 qUtf8Printable(describe(program, arguments)));
        process.kill();
        process.waitForFinished(1000);
        result.exitCode = -1;
    } else {
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }
    result.standardOutput = process.readAllStandardOutput();
    result.standardError = process.readAllStandardError();
    return result;
}

bool startDetached(const QString &program, const QStringList &arguments, Effect effect,
                   const QString &workingDirectory)
{
    const bool held = effect == Effect::ChangesHost && !hostCommandsEnabled();
    if (held)
        record(QStringLiteral("(detached) ") + describe(program, arguments));
    // As in run(), the runner answers after recording; a held command with no runner reports
    // success without starting.
    if (const Runner runner = currentRunner())
        return runner(program, arguments).ok();
    if (held)
        return true;
    return QProcess::startDetached(program, arguments, workingDirectory);
}

bool writeControlFile(const QString &path, const QByteArray &value)
{
    // Control files always count as host changes: with host commands off, the trimmed value is
    // recorded and reported as written.
    if (!hostCommandsEnabled()) {
        record(QStringLiteral("write %1 %2").arg(path, QString::fromLatin1(value.trimmed())));
        return true;
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        qWarning("cannot write %s: %s", qUtf8Printable(path), qUtf8Printable(file.errorString()));
        return false;
    }
    return file.write(value) == value.size();
}

Result reboot()
{
    return run(QStringLiteral("reboot"), {}, Effect::ChangesHost);
}

Result powerOff()
{
    return run(QStringLiteral("poweroff"), {}, Effect::ChangesHost);
}

Result sync()
{
    return run(QStringLiteral("sync"), {}, Effect::ChangesHost);
}

bool setClock(const QDateTime &localTime)
{
    constexpr int kClockTimeoutMs = 3000;
    // An invalid date-time would print as an empty text, and "date -s" with
    // an empty text sets the clock to midnight.
    if (!localTime.isValid()) {
        qWarning("setting the clock skipped: no valid date and time was given");
        return false;
    }
    const QString text = localTime.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    // The hardware clock is written even when setting the system clock failed, and the result
    // needs both; with host commands off, both are recorded and count as success.
    const Result set = run(QStringLiteral("date"), {QStringLiteral("-s"), text}, Effect::ChangesHost, kClockTimeoutMs);
    if (!set.ok())
        qWarning("setting the clock to %s failed (exit %d)", qUtf8Printable(text), set.exitCode);
    const Result save = run(QStringLiteral("hwclock"), {QStringLiteral("--systohc")}, Effect::ChangesHost, kClockTimeoutMs);
    if (!save.ok())
        qWarning("writing the hardware clock failed (exit %d)", save.exitCode);
    return set.ok() && save.ok();
}

bool restartProgram()
{
    // Copied under the lock and called outside it, since a restarter that works need not return.
    Restarter restarter;
    {
        std::lock_guard<std::mutex> lock(stateMutex());
        restarter = programRestarter();
    }
    if (!restarter) {
        record(QStringLiteral("(own restart, no restarter in this process) ")
               + describe(QCoreApplication::applicationFilePath(), {}));
        return true;
    }
    return restarter();
}

void setProgramRestarter(Restarter restarter)
{
    std::lock_guard<std::mutex> lock(stateMutex());
    programRestarter() = std::move(restarter);
}

bool copyFileReplacing(const QString &source, const QString &target)
{
    if (!QFileInfo::exists(source))
        return false;
    // Copy beside the target first so that a failed copy never leaves a
    // half-written file where the program expects a whole one.
    const QString partial = target + QStringLiteral(".part");
    QFile::remove(partial);
    if (!QFile::copy(source, partial))
        return false;
    // QFile::rename does not overwrite an existing file, so the old target is removed first.
    QFile::remove(target);
    if (!QFile::rename(partial, target)) {
        QFile::remove(partial);
        return false;
    }
    return true;
}

bool copyTree(const QString &sourceDir, const QString &targetDir)
{
    // Walked by absolute paths: relativeFilePath() hands a relative name
    // back unchanged, which would copy "./a/b/x" to "<target>/a/b/x".
    const QDir source(QFileInfo(sourceDir).absoluteFilePath());
    if (!source.exists())
        return false;
    if (!QDir().mkpath(targetDir))
        return false;
    // Every entry is tried even after a failure, because ok comes last in each &&; for source /s
    // and entry /s/a/x, the copy goes to <targetDir>/a/x.
    bool ok = true;
    QDirIterator it(source.absolutePath(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        const QString target = QDir(targetDir).filePath(source.relativeFilePath(info.filePath()));
        if (info.isDir())
            ok = QDir().mkpath(target) && ok;
        else
            ok = copyFileReplacing(info.filePath(), target) && ok;
    }
    return ok;
}

bool removeTree(const QString &dir)
{
    QDir d(dir);
    // A folder that is already gone counts as removed.
    if (!d.exists())
        return true;
    return d.removeRecursively();
}

}  // namespace SystemCommand
