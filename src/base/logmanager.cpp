#include "base/logmanager.h"

#include "base/crashhandler.h"
#include "base/logqueue.h"
#include "base/operatornotices.h"
#include "base/storagefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <glog/logging.h>

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>


namespace {

constexpr char kLogFolder[] = "./pelmora/workspace/LOG/";
constexpr char kStdoutFolder[] = "./pelmora/workspace/log_stdout/";
constexpr int kMaxLogFileSizeMb = 100;
// Before the program ends or replaces itself: what is queued gets this long
// to reach the files. A frozen disk must not hold the exit.
constexpr std::chrono::milliseconds kFlushBound{1000};
// The ordered stop's wait for the writer to empty the queue.
constexpr std::chrono::milliseconds kEndBound{2000};

// Made once, by the first LogManager, and kept for the process: glog keeps
// the loggers it was given until the very end.
LogQueue *&logQueue()
{
    static LogQueue *queue = nullptr;
    return queue;
}

// Where the records go when no log file can be made.
class ErrorStreamLogger : public google::base::Logger
{
public:
    void Write(bool, time_t, const char *message, size_t length) override
    {
        while (length > 0) {
            const ssize_t written = ::write(STDERR_FILENO, message, length);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return;
            message += written;
            length -= size_t(written);
        }
    }
    void Flush() override {}
    google::uint32 LogSize() override { return 0; }
};

// The other severities' records are in the one above already: glog hands
// every record to the INFO logger as well.
class DiscardLogger : public google::base::Logger
{
public:
    void Write(bool, time_t, const char *, size_t) override {}
    void Flush() override {}
    google::uint32 LogSize() override { return 0; }
};

// Every severity's records go through one queue to glog's own file loggers
// (or to the error stream), so no thread that logs waits for the disk.
void queueLogRecords(bool toFiles)
{
    if (logQueue())
        return;
    logQueue() = new LogQueue;
    static ErrorStreamLogger errorStream;
    static DiscardLogger discard;
    for (int severity = 0; severity < google::NUM_SEVERITIES; ++severity) {
        google::base::Logger *target = &discard;
        if (toFiles)
            target = google::base::GetLogger(severity);
        else if (severity == google::GLOG_INFO)
            target = &errorStream;
        google::base::SetLogger(severity, logQueue()->wrap(severity, target));
    }
    // A process that ends through exit() gives what is queued its moment
    // too (the quick exit flushes first, endProcessAtOnce); an abort after a
    // fatal record is seen to by the queue itself.
    std::atexit(flushLogFiles);
}

std::string &programNameStorage()
{
    // glog keeps the pointer it is given, so the text lives for the process.
    static std::string name;
    return name;
}

// The crash report goes beside the error logs, under a name fixed at start
// (the handler itself cannot build one).
void installCrashReport(const QDateTime &start)
{
    const QByteArray file = QDir(QString::fromLatin1(kLogFolder))
                                .absoluteFilePath(QStringLiteral("ERROR_%1.%2.crash.log")
                                                      .arg(start.toString(QStringLiteral("yyyyMMdd-hhmmss")))
                                                      .arg(QCoreApplication::applicationPid()))
                                .toLocal8Bit();
    if (!installCrashHandler(file.constData())) {
        qWarning("log folder path too long; a crash report would go to the error stream only");
        installCrashHandler("");
    }
}

// Whether a new file can be made in `folder` now (a read-only or full working
// folder takes none, and glog would then drop every record unseen).
bool folderTakesFiles(const QString &folder)
{
    QFile probe(QDir(folder).filePath(QStringLiteral(".write-probe")));
    if (!probe.open(QIODevice::WriteOnly) || probe.write("x", 1) != 1 || !probe.flush()) {
        probe.remove();
        return false;
    }
    probe.close();
    probe.remove();
    return true;
}

}  // namespace

QString LogManager::logFolder()
{
    return QString::fromLatin1(kLogFolder);
}

QString LogManager::stdoutFolder()
{
    return QString::fromLatin1(kStdoutFolder);
}

void LogManager::renamePreviousLogs(const QString &folder, const QDateTime &now)
{
    QDir dir(folder);
    const QFileInfoList logs = dir.entryInfoList({QStringLiteral("log*.log")},
                                                 QDir::Files | QDir::Hidden, QDir::Time);
    const QString stamp = now.toString(QStringLiteral("yyyyMMdd_hhmmss"));
    for (const QFileInfo &log : logs) {
        QString target = dir.filePath(QStringLiteral("glog_%1.txt").arg(stamp));
        for (int n = 1; QFileInfo::exists(target); ++n)
            target = dir.filePath(QStringLiteral("glog_%1_%2.txt").arg(stamp).arg(n));
        QFile::rename(log.filePath(), target);
    }
}

void LogManager::pruneFolder(const QString &folder, int keep)
{
    QDir dir(folder);
    if (!dir.exists())
        return;
    QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::System, QDir::Time);
    while (files.size() > keep) {
        QFile::remove(files.takeLast().filePath());
    }
}

LogManager::LogManager(Housekeeping housekeeping, QObject *parent)
    : QObject(parent)
{
    QDir().mkpath(logFolder());
    const bool logFiles = folderTakesFiles(logFolder());
    if (housekeeping == Housekeeping::PutAside) {
        renamePreviousLogs(logFolder(), QDateTime::currentDateTime());
        pruneFolder(logFolder(), kKeepLogFiles);
        pruneFolder(stdoutFolder(), kKeepStdoutFiles);
    }

    qInstallMessageHandler(logMessageHandler);

    FLAGS_log_dir = kLogFolder;
    FLAGS_logbufsecs = 0;
    FLAGS_max_log_size = kMaxLogFileSizeMb;
    FLAGS_stop_logging_if_full_disk = true;
    // Without log files the records go to the error stream at least, through
    // the queue as well (queueLogRecords): glog itself would write them there
    // in the caller's thread.
    FLAGS_logtostderr = false;
    FLAGS_alsologtostderr = false;
    FLAGS_stderrthreshold = google::NUM_SEVERITIES;

    google::SetLogFilenameExtension(".log");
    google::SetLogDestination(google::GLOG_INFO, "./pelmora/workspace/LOG/log");
    // Warnings get a base of their own: with the same base as INFO, a
    // warning in the first second of a run would collide with the INFO
    // file's name and glog would lose the warning file.
    google::SetLogDestination(google::GLOG_WARNING, "./pelmora/workspace/LOG/logwarn_");
    google::SetLogDestination(google::GLOG_ERROR, "./pelmora/workspace/LOG/ERROR_");
    google::SetLogDestination(google::GLOG_FATAL, "./pelmora/workspace/LOG/FATAL_");

    programNameStorage() = QCoreApplication::applicationFilePath().toLatin1().toStdString();
    google::InitGoogleLogging(programNameStorage().c_str());
    // No "<program>.INFO" links: the log folder holds log files only.
    for (int severity = 0; severity < google::NUM_SEVERITIES; ++severity)
        google::SetLogSymlink(severity, "");
    queueLogRecords(logFiles);
    // Our own crash handler, not glog's: glog's flushes its files through
    // stdio from inside the handler and hangs when the crash landed in a
    // log write. A plain stop (SIGTERM) is not a crash and leaves no report.
    installCrashReport(QDateTime::currentDateTime());
    if (!logFiles) {
        const QString reason = storageFaultReason(classifyWriteFailure(QDir(logFolder()).filePath(QStringLiteral("log"))));
        OperatorNotices::post(QCoreApplication::translate("LogManager", "日志文件夹 %1 无法写入（%2），日志文件已关闭")
                                  .arg(QDir(logFolder()).absolutePath(), reason));
    }
}

void logMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    google::LogSeverity severity = google::GLOG_INFO;
    switch (type) {
    case QtDebugMsg:
        return;
    case QtInfoMsg:
        severity = google::GLOG_INFO;
        break;
    case QtWarningMsg:
        severity = google::GLOG_WARNING;
        break;
    case QtCriticalMsg:
        severity = google::GLOG_ERROR;
        break;
    case QtFatalMsg:
        severity = google::GLOG_FATAL;  // glog ends the process after the record
        break;
    }
    // The record names the caller's file and line, not this handler's.
    const char *file = context.file != nullptr ? context.file : "unknown";
    google::LogMessage(file, context.line, severity).stream() << message.toUtf8().constData();
}

void flushLogFiles()
{
    if (LogQueue *queue = logQueue()) {
        queue->flush(kFlushBound);
        return;
    }
    google::FlushLogFiles(google::GLOG_INFO);
}

void endLogWriter()
{
    LogQueue *queue = logQueue();
    if (queue && !queue->stop(kEndBound))
        qWarning("log: the log files took no line for %lld ms; the log writer goes on until they do",
                 static_cast<long long>(kEndBound.count()));
}
