#include "resultexport.h"

#include "resultrows.h"
#include "storedtime.h"

#include <QDateTime>

namespace {

constexpr char kFolderTimeFormat[] = "yyyy-MM-dd_hh.mm.ss.zzz";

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
    if (kind == ExportRegularRecordings)
        args << QStringLiteral("-detail") << QString::fromLatin1(kRegularRecording);
    return args;
}

QString exportFolderName(const QDateTime &now)
{
    return now.toString(QString::fromLatin1(kFolderTimeFormat)) + QStringLiteral("_result");
}

ExportRun::ExportRun(QObject *parent)
    : QObject(parent)
{
}

bool ExportRun::start(const QString &program, const QStringList &arguments)
{
    if (process)
        return false;
    process = new QProcess(this);
    finishLineSeen = false;
    pendingOutput.clear();
    process->setProcessChannelMode(QProcess::MergedChannels);
    connect(process, &QProcess::readyRead, this, &ExportRun::readOutput);
    connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this, &ExportRun::processEnded);
    qInfo("export: %s \"%s\"", qUtf8Printable(program), qUtf8Printable(arguments.join(QStringLiteral("\" \""))));
    process->start(program, arguments, QIODevice::ReadWrite);
    if (process->waitForStarted())
        return true;
    // A tool that does not start sends no finish: without this the running
    // flag would stay set and refuse every later export.
    const QString reason = QStringLiteral("the export tool %1 could not be started: %2")
                               .arg(program, process->errorString());
    qWarning("export: %s", qUtf8Printable(reason));
    endRun();
    emit failed(reason);
    return false;
}

void ExportRun::readOutput()
{
    const QByteArray output = process->readAll();
    qInfo("export: %s", output.constData());
    // The finish line may arrive split over two reads.
    pendingOutput += output;
    if (pendingOutput.contains(kExportFinishedLine))
        finishLineSeen = true;
    pendingOutput = pendingOutput.right(int(sizeof kExportFinishedLine));
}

void ExportRun::processEnded(int exitCode, QProcess::ExitStatus status)
{
    if (process->bytesAvailable() > 0)
        readOutput();
    QString reason;
    if (status != QProcess::NormalExit)
        reason = QStringLiteral("the export tool stopped unexpectedly");
    else if (exitCode != 0)
        reason = QStringLiteral("the export tool ended with error %1").arg(exitCode);
    else if (!finishLineSeen)
        reason = QStringLiteral("the export tool ended without finishing");
    endRun();
    if (reason.isEmpty()) {
        qInfo("export: finished");
        emit finished();
    } else {
        qWarning("export: %s", qUtf8Printable(reason));
        emit failed(reason);
    }
}

void ExportRun::endRun()
{
    process->disconnect(this);
    process->deleteLater();
    process = nullptr;
}
