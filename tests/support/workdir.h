#pragma once

#include <QDir>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Every path of the program is relative to the working directory, so each
// test runs in a fresh temporary folder of its own.
class WorkDirTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    QString path(const QString &relative) const { return QDir(dir.path()).filePath(relative); }
    QString root() const { return dir.path(); }

    // Runs mould-monitor-setup on the working folder.
    void prepareWorkFolder();
    // The same with --demo: also the simulated cameras' pictures of the demo
    // mould and its taught cavity check.
    void prepareDemoFolder();

    // Text of a file in the working folder ("" when missing).
    QString readFile(const QString &relative) const;
    void writeFile(const QString &relative, const QByteArray &content) const;

private:
    void runSetup(const QStringList &options);

    QTemporaryDir dir;
    QString previous;
};

// The text of every file in `folder` matching `pattern`, joined.
QString filesText(const QString &folder, const QString &pattern);

// Folder of the built programs (mould-monitor, tools, stand-in libraries).
QString binDir();
