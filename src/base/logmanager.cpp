#include "logmanager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <glog/logging.h>

#include <csignal>
#include <string>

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
    google::InstallFailureSignalHandler();
    google::InstallFailureWriter(&logFailureWriter);
    // glog counts SIGTERM among the crash signals; a plain stop of the
    // program is not a crash and must not leave a failure report.
    std::signal(SIGTERM, SIG_DFL);
}

void logMessageHandler(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    const QByteArray text = message.toUtf8();
    switch (type) {
    case QtDebugMsg:
        break;
    case QtInfoMsg:
        LOG(INFO) << text.constData();
        break;
    case QtWarningMsg:
        LOG(WARNING) << text.constData();
        break;
    case QtCriticalMsg:
        LOG(ERROR) << text.constData();
        break;
    case QtFatalMsg:
        LOG(FATAL) << text.constData();
        break;
    }
}

void logFailureWriter(const char *text, size_t length)
{
    LOG(ERROR) << std::string(text, length);
}
