#include "base/logmanager.h"
#include "workdir.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

namespace {

class LogFolder : public WorkDirTest
{
protected:
    // Creates a file whose modification time is `ageS` seconds in the past.
    void makeFile(const QString &name, int ageS, const QByteArray &content = "x")
    {
        writeFile(name, content);
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-ageS), QFileDevice::FileModificationTime));
    }

    QStringList names(const QString &folder) const
    {
        return QDir(path(folder)).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
};

TEST_F(LogFolder, previousMainLogsAreRenamedWithoutLosingAny)
{
    makeFile("LOG/log20260101-000000.11.log", 20, "older");
    makeFile("LOG/logwarn_20260101-000001.11.log", 10, "newer");
    makeFile("LOG/ERROR_20260101-000002.11.log", 5, "error");
    const QDateTime start(QDate(2026, 12, 12), QTime(8, 30, 15));

    LogManager::renamePreviousLogs(path("LOG"), start);

    EXPECT_EQ(names("LOG"), (QStringList{"ERROR_20260101-000002.11.log", "glog_20261212_083015.txt",
                                         "glog_20261212_083015_1.txt"}));
    // Newest first: it gets the plain name.
    EXPECT_EQ(readFile("LOG/glog_20261212_083015.txt"), "newer");
    EXPECT_EQ(readFile("LOG/glog_20261212_083015_1.txt"), "older");
}

TEST_F(LogFolder, renamingNeverOverwritesAnEarlierRun)
{
    makeFile("LOG/glog_20261212_083015.txt", 100, "earlier run");
    makeFile("LOG/log20260101-000000.11.log", 10, "this run");

    LogManager::renamePreviousLogs(path("LOG"), QDateTime(QDate(2026, 12, 12), QTime(8, 30, 15)));

    EXPECT_EQ(readFile("LOG/glog_20261212_083015.txt"), "earlier run");
    EXPECT_EQ(readFile("LOG/glog_20261212_083015_1.txt"), "this run");
}

TEST_F(LogFolder, pruningKeepsTheNewestFiles)
{
    struct Case { const char *folder; int files; int keep; };
    for (const Case c : {Case{"LOG", 60, LogManager::kKeepLogFiles},
                         Case{"log_stdout", 12, LogManager::kKeepStdoutFiles},
                         Case{"few", 3, LogManager::kKeepLogFiles}}) {
        for (int i = 0; i < c.files; ++i)
            makeFile(QStringLiteral("%1/f%2.txt").arg(c.folder).arg(i, 3, 10, QLatin1Char('0')), 1000 - i);

        LogManager::pruneFolder(path(c.folder), c.keep);

        const QStringList left = names(c.folder);
        const int kept = std::min(c.files, c.keep);
        ASSERT_EQ(left.size(), kept) << c.folder;
        // The oldest (lowest numbers) went first.
        EXPECT_EQ(left.first(), QStringLiteral("f%1.txt").arg(c.files - kept, 3, 10, QLatin1Char('0'))) << c.folder;
    }
}

TEST_F(LogFolder, missingFolderIsNotAnError)
{
    LogManager::pruneFolder(path("nowhere"), 10);
    EXPECT_FALSE(QDir(path("nowhere")).exists());
}

}  // namespace

namespace {

// glog can be initialised once per process; CTest runs every test case in
// its own process, and this is the only case that builds a LogManager.
TEST_F(LogFolder, managerRoutesQtMessagesIntoTheLogFiles)
{
    for (int i = 0; i < 60; ++i)
        makeFile(QStringLiteral("pelmora/workspace/LOG/glog_old%1.txt").arg(i, 2, 10, QLatin1Char('0')), 5000 - i);
    makeFile("pelmora/workspace/LOG/log20260101-000000.1.log", 10, "previous run");

    // Lives for the process, as in the program (held, so no leak is reported).
    static LogManager *const manager = new LogManager;
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(QDir(path("pelmora/workspace/LOG")).entryList(QDir::Files).size(), LogManager::kKeepLogFiles);
    // The previous run's main log was put aside under its start-time name.
    EXPECT_TRUE(filesText(path("pelmora/workspace/LOG"), "glog_2*.txt").contains("previous run"));

    qDebug("debug-text");
    qInfo("info-text 中文");
    const int infoLine = __LINE__ - 1;
    qWarning("warn-text");
    qCritical("critical-text");
    qInstallMessageHandler(nullptr);
    // The files are written by the log writer's thread.
    flushLogFiles();

    const QString logFolder = path("pelmora/workspace/LOG");
    const QString info = filesText(logFolder, "log2*.log");
    const QString warnings = filesText(logFolder, "logwarn_*.log");
    const QString errors = filesText(logFolder, "ERROR_*.log");
    EXPECT_TRUE(info.contains("info-text 中文"));
    EXPECT_TRUE(info.contains("warn-text"));
    EXPECT_TRUE(info.contains("critical-text"));
    EXPECT_TRUE(warnings.contains("warn-text"));
    EXPECT_TRUE(errors.contains("critical-text"));
    EXPECT_FALSE(errors.contains("warn-text"));
    for (const QString &text : {info, warnings, errors})
        EXPECT_FALSE(text.contains("debug-text"));
    // Each record names the line that wrote it, not the log handler.
    EXPECT_TRUE(info.contains(QStringLiteral("test_logging.cpp:%1] info-text").arg(infoLine))) << info.toStdString();
    EXPECT_FALSE(info.contains("logmanager.cpp"));
}

}  // namespace
