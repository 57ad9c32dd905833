/*
 * Helpers for tests that each run in their own temporary working folder. The fixture switches the
 * process's current directory into that folder before each test and back after it, runs the setup
 * program against the folder, and reads and writes files by paths relative to it.
 */
#include "workdir.h"

#include "buildslowdown.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

QString binDir()
{
    const QString fromEnv = qEnvironmentVariable("MOULD_BIN_DIR");
    if (!fromEnv.isEmpty())
        return fromEnv;
    // Without MOULD_BIN_DIR, the programs are taken from a bin folder beside the folder of the
    // test binary.
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../bin"));
}

QString filesText(const QString &folder, const QString &pattern)
{
    QString text;
    const QDir dir(folder);
    for (const QString &name : dir.entryList({pattern}, QDir::Files)) {
        QFile file(dir.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            text += QString::fromUtf8(file.readAll());
    }
    return text;
}

void WorkDirTest::SetUp()
{
    ASSERT_TRUE(dir.isValid());
    // Saved before the switch so that TearDown can restore it for the next test.
    previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
}

void WorkDirTest::TearDown()
{
    QDir::setCurrent(previous);
}

void WorkDirTest::prepareWorkFolder()
{
    runSetup({});
}

void WorkDirTest::prepareDemoFolder()
{
    runSetup({QStringLiteral("--demo")});
}

void WorkDirTest::runSetup(const QStringList &options)
{
    // The demo's pictures take a while on a loaded machine, and longer in a
    // sanitizer build.
    constexpr int kSetupTimeoutMs = 60000 * kBuildSlowdown;
    QProcess setup;
    // The folder path always goes last, after any options such as --demo.
    setup.start(QDir(binDir()).filePath(QStringLiteral("mould-monitor-setup")), QStringList(options) << dir.path());
    ASSERT_TRUE(setup.waitForFinished(kSetupTimeoutMs));
    // A non-zero exit fails the test and attaches the tool's standard error output.
    ASSERT_EQ(setup.exitCode(), 0) << setup.readAllStandardError().toStdString();
}

QString WorkDirTest::readFile(const QString &relative) const
{
    QFile file(path(relative));
    // A missing or unreadable file reads as an empty string rather than as a failure.
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

void WorkDirTest::writeFile(const QString &relative, const QByteArray &content) const
{
    // Parent folders are created first, so a nested relative path can be written.
    QDir().mkpath(QFileInfo(path(relative)).absolutePath());
    QFile file(path(relative));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}
