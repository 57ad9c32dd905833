#pragma once

#include "results/resultrecords.h"

#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QStringList>

// Export kinds: every row of the range, or only the regular recordings.
enum ExportKind { ExportAllRows = 1, ExportRegularRecordings = 2 };

// The export tool's arguments for a query, in this order:
//   -t <start> <end>  (yyyy-MM-dd hh:mm:ss.zzz)
//   -c <camera> -d <position>  (-1: all)
//   -dir <result folder>/  -w <working folder>/
//   and for kind 2: -detail "Regular recording"
// Each value is an argument of its own; no shell or command line is built.
QStringList exportArguments(const ResultQuery &query, int kind, const QString &resultFolder,
                            const QString &workingFolder);

// Name of the folder an export started at `now` writes into.
QString exportFolderName(const QDateTime &now);

// The line the export tool prints when it has written everything.
constexpr char kExportFinishedLine[] = "export finished\r\n";

// What the export tool says it wrote ("exported <rows> rows to <file>"):
// rows -1 and no file when it did not say.
struct ExportSummary {
    int rows = -1;
    QString file;
};
ExportSummary exportSummaryFromOutput(const QByteArray &output);

// Runs the export tool, one run at a time. Its merged output goes to the
// log. The end is `finished` when the tool ran to its finish line and ended
// with exit code 0, else `failed` with a reason the screen can show (the
// tool did not start, crashed, or reported an error); `finished` carries
// what the tool said it wrote.
class ExportRun : public QObject
{
    Q_OBJECT
public:
    explicit ExportRun(QObject *parent = nullptr);

    // False when a run is still going or the tool cannot be started (then
    // `failed` has been emitted and nothing runs).
    bool start(const QString &program, const QStringList &arguments);
    bool isRunning() const { return process != nullptr; }

signals:
    void finished(const ExportSummary &summary);
    void failed(const QString &reason);

private:
    void readOutput();
    void processEnded(int exitCode, QProcess::ExitStatus status);
    void endRun();

    QProcess *process = nullptr;
    bool finishLineSeen = false;
    QByteArray output;  // the run's output so far, its last few kilobytes
};
