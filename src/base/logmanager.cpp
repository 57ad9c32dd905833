#include "logmanager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <glog/logging.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr char kLogFolder[] = "./pelmora/workspace/LOG/";
constexpr char kStdoutFolder[] = "./pelmora/workspace/log_stdout/";
constexpr int kMaxLogFileSizeMb = 100;

std::string &programNameStorage()
{
    // glog keeps the pointer it is given, so the text lives for the process.
    static std::string name;
    return name;
}

// The failure report runs inside a signal handler, possibly in a thread
// that was stopped halfway through a log write with glog's, the C
// library's time-zone or the allocator's locks held. It may therefore use
// nothing but async-signal-safe calls: its file name is prepared at start
// and it is written with open and write.
char crashReportPath[4096] = {};
std::atomic<int> crashReportFd{-1};
static_assert(std::atomic<int>::is_always_lock_free, "read from a signal handler");

void prepareCrashReport(const QDateTime &start)
{
    const QByteArray file = QDir(QString::fromLatin1(kLogFolder))
                                .absoluteFilePath(QStringLiteral("ERROR_%1.%2.crash.log")
                                                      .arg(start.toString(QStringLiteral("yyyyMMdd-hhmmss")))
                                                      .arg(QCoreApplication::applicationPid()))
                                .toLocal8Bit();
    if (file.size() >= int(sizeof crashReportPath)) {
        qWarning("log folder path too long; a crash report would go to the error stream only");
        return;
    }
    std::memcpy(crashReportPath, file.constData(), size_t(file.size()) + 1);
}

void writeAll(int fd, const char *text, size_t length)
{
    while (length > 0) {
        const ssize_t written = ::write(fd, text, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        text += written;
        length -= size_t(written);
    }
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

LogManager::LogManager(QObject *parent)
    : QObject(parent)
{
    QDir().mkpath(logFolder());
    renamePreviousLogs(logFolder(), QDateTime::currentDateTime());
    pruneFolder(logFolder(), kKeepLogFiles);
    pruneFolder(stdoutFolder(), kKeepStdoutFiles);

    qInstallMessageHandler(logMessageHandler);

    FLAGS_log_dir = kLogFolder;
    FLAGS_logbufsecs = 0;
    FLAGS_max_log_size = kMaxLogFileSizeMb;
    FLAGS_stop_logging_if_full_disk = true;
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
    prepareCrashReport(QDateTime::currentDateTime());
    google::InstallFailureSignalHandler();
    google::InstallFailureWriter(&logFailureWriter);
    // glog counts SIGTERM among the crash signals; a plain stop of the
    // program is not a crash and must not leave a failure report.
    std::signal(SIGTERM, SIG_DFL);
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

void logFailureWriter(const char *text, size_t length)
{
    int fd = crashReportFd.load();
    if (fd < 0 && crashReportPath[0] != '\0') {
        fd = ::open(crashReportPath, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        crashReportFd.store(fd);
    }
    writeAll(fd >= 0 ? fd : STDERR_FILENO, text, length);
}

void flushLogFiles()
{
    google::FlushLogFiles(google::GLOG_INFO);
}
