/*
 * Builds the export tool's arguments and output folder name, reads the tool's "exported N rows to
 * file" report, and runs the tool as a child process through ExportRun. ExportRun::start creates
 * the QProcess and connects readyRead to readOutput and finished to processEnded. readOutput keeps
 * a tail of the merged output and watches for the finish line. processEnded chooses between the
 * finished and failed signals, and endRun drops the process so isRunning turns false and a new
 * start is accepted.
 */
#include "results/resultexport.h"

#include "results/resultrows.h"
#include "results/storedtime.h"

#include <QDateTime>
#include <QRegularExpression>

namespace {

// The zzz field adds milliseconds, so two exports started within the same second get distinct
// folder names unless they share the millisecond.
constexpr char kFolderTimeFormat[] = "yyyy-MM-dd_hh.mm.ss.zzz";
// Enough for the tool's last lines; older output is only logged.
constexpr int kKeptOutputBytes = 4096;

// Appends '/' only when it is missing, so "out" and "out/" both give "out/"; an empty folder gives
// "/".
QString withSlash(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

}  // namespace

QStringList exportArguments(const ResultQuery &query, int kind, const QString &resultFolder,
                            const QString &workingFolder)
{
    QStringList args{QStringLiteral("-t"), storedTimeText(query.start), storedTimeText(query.end),
                     QStringLiteral("-c"), QString::number(query.camera), QStringLiteral("-d"),
                     QString::number(query.detect), QStringLiteral("-dir"), withSlash(resultFolder),
                     QStringLiteral("-w"), withSlash(workingFolder)};
    // Any kind other than ExportRegularRecordings, unknown values included, exports without the
    // -detail filter.
    if (kind == ExportRegularRecordings)
        args << QStringLiteral("-detail") << QString::fromLatin1(kRegularRecording);
    return args;
}

QString exportFolderName(const QDateTime &now)
{
    return now.toString(QString::fromLatin1(kFolderTimeFormat)) + QStringLiteral("_result");
}

ExportSummary exportSummaryFromOutput(const QByteArray &output)
{
    // The file capture stops at CR or LF, so a trailing "\r\n" never becomes part of the path.
    static const QRegularExpression line(QStringLiteral(R"(exported (\d+) rows to ([^\r\n]+))"));
    ExportSummary summary;
    QRegularExpressionMatchIterator it = line.globalMatch(QString::fromLocal8Bit(output));
    // Each match overwrites the previous one, so the last report line in the output wins; with no
    // match, rows stays -1 and file stays empty.
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        summary.rows = match.captured(1).toInt();
        summary.file = match.captured(2);
    }
    return summary;
}

ExportRun::ExportRun(QObject *parent)
    : QObject(parent)
{
}

bool ExportRun::start(const QString &program, const QStringList &arguments)
{
    // A second start during a run returns false without emitting anything.
    if (process)
        return false;
    process = new QProcess(this);
    // Resets the state left by a previous run before any output of this run can arrive.
    finishLineSeen = false;
    output.clear();
    // Merged channels put stderr into the same buffer, so the finish line and the report are found
    // whichever stream the tool uses.
    process->setProcessChannelMode(QProcess::MergedChannels);
    connect(process, &QProcess::readyRead, this, &ExportRun::readOutput);
    connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this, &ExportRun::processEnded);
    qInfo("export: %s \"%s\"", qUtf8Printable(program), qUtf8Printable(arguments.join(QStringLiteral("\" \""))));
    process->start(program, arguments, QIODevice::ReadWrite);
    // waitForStarted blocks the caller for up to Qt's default of 30 seconds.
    if (process->waitForStarted())
        return true;
    // A tool that does not start sends no finish: without this the running
    // flag would stay set and refuse every later export.
    const QString reason = QStringLiteral("the export tool %1 could not be started: %2")
                               .arg(program, process->errorString());
    qWarning("export: %s", qUtf8Printable(reason));
    // endRun comes before the emit so a slot connected to failed already sees isRunning false and
    // may start again.
    endRun();
    emit failed(reason);
    return false;
}

void ExportRun::readOutput()
{
    const QByteArray arrived = process->readAll();
    qInfo("export: %s", arrived.constData());
    // The finish line may arrive split over two reads.
    output += arrived;
    // The search runs on the grown buffer before it is trimmed, so a finish line split over two
    // reads is still found; once seen, the flag stays set for the run.
    if (output.contains(kExportFinishedLine))
        finishLineSeen = true;
    // Only the last 4096 bytes survive, so exportSummaryFromOutput sees a report line only if it
    // lies within that tail.
    output = output.right(kKeptOutputBytes);
}

void ExportRun::processEnded(int exitCode, QProcess::ExitStatus status)
{
    // Drains output not yet delivered by readyRead, so a finish line in the last chunk still
    // counts.
    if (process->bytesAvailable() > 0)
        readOutput();
    QString reason;
    // The checks run in order: abnormal exit, then a non-zero exit code, then a missing finish
    // line. Exit code 0 without the finish line still fails.
    if (status != QProcess::NormalExit)
        reason = QStringLiteral("the export tool stopped unexpectedly");
    else if (exitCode != 0)
        reason = QStringLiteral("the export tool ended with error %1").arg(exitCode);
    else if (!finishLineSeen)
        reason = QStringLiteral("the export tool ended without finishing");
    // Released before either signal, so handlers can start the next run.
    endRun();
    if (reason.isEmpty()) {
        qInfo("export: finished");
        emit finished(exportSummaryFromOutput(output));
    } else {
        qWarning("export: %s", qUtf8Printable(reason));
        emit failed(reason);
    }
}

void ExportRun::endRun()
{
    // Disconnecting first keeps late signals of the dying process from reaching readOutput, which
    // would dereference the null pointer.
    process->disconnect(this);
    // deleteLater, because endRun runs inside processEnded, a slot the process itself is emitting
    // to.
    process->deleteLater();
    process = nullptr;
}
