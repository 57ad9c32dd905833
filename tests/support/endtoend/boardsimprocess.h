#pragma once

#include "childprocess.h"

#include <QByteArray>
#include <QDateTime>
#include <QStringList>

#include <vector>

// The IO-board simulator (ioboard-sim) as a child process. Its log lines
// are collected as they arrive, which needs the event loop: the harness's
// waits run it.
//
// Every terminal a simulator was given stays taken until this object goes,
// after the test's monitor has ended: a killed simulator frees its
// pseudo-terminal's number, and a parallel test's simulator given the same
// number would meet the line lock our monitor still holds on it.
class BoardSimProcess
{
public:
    BoardSimProcess();
    ~BoardSimProcess();
    BoardSimProcess(const BoardSimProcess &) = delete;
    BoardSimProcess &operator=(const BoardSimProcess &) = delete;

    // Starts the simulator and waits until it names its device.
    bool start(const QStringList &arguments);
    // A plain stop (SIGTERM: the simulator removes its link).
    void stop() { process.stop(); }
    // Killed at once, as a board that lost power; its link stays behind.
    void kill() { process.killNow(); }
    bool running() const { return process.running(); }

    // One line on the simulator's standard input, written before it returns.
    void command(const QByteArray &text);

    // The device to give the monitor: the link when --link was used.
    QString devicePath() const;

    QStringList lines() const { return logLines; }
    // Every line with this tag, without time stamp and tag.
    QStringList tagged(const QString &tag) const;
    // Lines with this tag that contain `text`.
    int count(const QString &tag, const QString &text) const;
    bool logged(const QString &tag, const QString &text) const { return count(tag, text) > 0; }

    // Index in lines() of the first line from `from` on with this tag that
    // contains `text`; -1 when there is none.
    int indexOf(const QString &tag, const QString &text, int from = 0) const;
    // Lines with this tag between two indexes of lines() (exclusive).
    int countBetween(const QString &tag, int after, int before) const;
    // Time stamp of a line of lines().
    QDateTime stamp(int index) const;

    // Received frames as hex text ("5F 02 00 00 61 F5"), in order.
    QStringList frames() const;
    // Received frames other than set-outputs: one per pass of the link.
    QStringList requests() const;

private:
    void collect();
    void holdTerminal();
    static bool hasTag(const QString &line, const QString &tag);

    ChildProcess process;
    QByteArray partial;
    QStringList logLines;
    std::vector<int> heldTerminals;
};
