#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

// Routes every Qt message into glog files under the log folder and, at each
// start, puts the previous run's main logs aside and prunes old files.
// Created once by start-up right after the application object.
//
// glog formats each record in the caller's thread; the files are written
// by the thread "log writer" (LogQueue), so a call that logs never waits for
// the disk. Its queue is bounded: on a disk that takes nothing (frozen) the
// oldest waiting lines are dropped and counted in the log.
class LogManager : public QObject
{
    Q_OBJECT
public:
    // What a start does with the files already in the log folder.
    enum class Housekeeping {
        PutAside,  // the previous run's logs renamed and old files pruned
        Leave,     // nothing touched: another monitor still writes there
    };
    explicit LogManager(Housekeeping housekeeping = Housekeeping::PutAside, QObject *parent = nullptr);

    static constexpr int kKeepLogFiles = 50;
    static constexpr int kKeepStdoutFiles = 10;
    static QString logFolder();     // "./pelmora/workspace/LOG/"
    static QString stdoutFolder();  // "./pelmora/workspace/log_stdout/"

    // Gives every "log*.log" of the folder a "glog_<start time>.txt" name,
    // newest first. Names that are taken get a counter, so no earlier log
    // is ever lost here; only pruneFolder deletes.
    static void renamePreviousLogs(const QString &folder, const QDateTime &now);

    // Deletes the oldest files (by modification time) until `keep` remain.
    static void pruneFolder(const QString &folder, int keep);
};

// Qt message handler: one glog record per message, at the caller's file and
// line (every target is built with QT_MESSAGELOGCONTEXT); debug messages
// are dropped.
void logMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message);

// Writes out what waits for the log files (before a quick exit or an exec),
// waiting a second at most: a frozen disk must not hold the exit.
void flushLogFiles();

// The ordered stop's end of the log writer: the queue is written (for at
// most two seconds), and later records are written in the caller's thread.
void endLogWriter();
