#pragma once

#include "workdir.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

// The IO-board simulator on a pseudo-terminal behind a fixed link path, as
// a child process of the test.
class BoardProcess
{
public:
    static constexpr int kStartTimeoutMs = 10000;

    explicit BoardProcess(QString linkPath) : link(std::move(linkPath)) {}
    ~BoardProcess() { stop(); }

    bool start()
    {
        QFile::remove(link);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QDir(binDir()).filePath(QStringLiteral("ioboard-sim")), {QStringLiteral("--link"), link});
        return process.waitForStarted(kStartTimeoutMs)
               && QTest::qWaitFor([this] { return QFile::exists(link); }, kStartTimeoutMs);
    }

    // The link goes too: a link left to a closed pseudo-terminal could lead
    // the monitor to whatever process gets that terminal next.
    void stop()
    {
        if (process.state() != QProcess::NotRunning) {
            process.terminate();
            if (!process.waitForFinished(kStartTimeoutMs)) {
                process.kill();
                process.waitForFinished(kStartTimeoutMs);
            }
        }
        QFile::remove(link);
    }

    void command(const QByteArray &line) { process.write(line + '\n'); }

private:
    QString link;
    QProcess process;
};
