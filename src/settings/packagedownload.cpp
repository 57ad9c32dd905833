/*
 * Fetches a program package into a hidden partial file, archives the installation beside itself
 * with tar, clears older backups and packages, and renames the partial file into place. run drives
 * these steps in order and stops at the first failure, removing the partial file and putting the
 * reason in its Outcome. fetchInto and the tar call are handed to runInWorker, and run reads their
 * results right after. The paths are a copy taken at construction, so later changes to the shared
 * paths do not reach a download that is already running.
 */
#include "settings/packagedownload.h"

#include "settings/backgroundjob.h"
#include "base/jobprogress.h"
#include "systemcommand.h"

#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>

#include <memory>
#include <utility>

namespace {

// kStampPattern matches exactly what this format prints, which is how removeOldBackups recognises
// backup names.
constexpr char kStampFormat[] = "yyyy-MM-dd-hh:mm:ss";
constexpr char kStampPattern[] = R"(\d{4}-\d\d-\d\d-\d\d:\d\d:\d\d)";
// GNU tar exits with 1 when a file changed while it was read (a log being
// written): the archive is still whole.
constexpr int kTarChangedWhileRead = 1;

}  // namespace

PackageDownload::PackageDownload(MaintenancePaths paths)
    : paths(std::move(paths))
{
}

QString PackageDownload::backupName(const QDateTime &time) const
{
    return QStringLiteral("%1-%2.tar.gz").arg(QFileInfo(paths.installDir()).fileName(),
                                               time.toString(QString::fromLatin1(kStampFormat)));
}

PackageDownload::Outcome PackageDownload::run(const QUrl &url, const QString &suffix, JobProgress *progress)
{
    Outcome outcome;
    const QDir install(paths.installDir());
    const QString partial = install.filePath(QString::fromLatin1(kPartialName));
    // The suffix is appended to the package file name, so an empty one, or one like "x/y", is
    // refused before anything is fetched.
    if (suffix.isEmpty() || suffix.contains(QLatin1Char('/'))) {
        outcome.failure = QStringLiteral("no package ending in %1").arg(url.toString());
        return outcome;
    }
    // Network, parsing and disk writes all on a worker thread: a slow disk
    // or a large body never holds up the interface thread.
    bool fetched = false;
    runInWorker([&] { fetched = fetchInto(url, partial, &outcome.failure, progress); });
    if (!fetched) {
        QFile::remove(partial);
        return outcome;
    }
    // How long the backup takes is not known: the bar only shows it runs.
    if (progress)
        progress->setTotal(0);
    // The backup is made only after the whole body has arrived, so a failed download leaves the
    // installation and its old backups untouched.
    outcome.backup = QDir(paths.backupDir()).filePath(backupName(QDateTime::currentDateTime()));
    if (!makeBackup(outcome.backup, &outcome.failure)) {
        QFile::remove(partial);
        return outcome;
    }
    // Old backups go only once the new archive exists, and old packages just before the rename.
    // The partial file's name starts with a dot, so its first dot-section is empty and
    // removeOldPackages leaves it alone.
    removeOldBackups(outcome.backup);
    removeOldPackages();
    outcome.package = install.filePath(QString::fromLatin1(kPackageStem) + suffix);
    if (!QFile::rename(partial, outcome.package)) {
        outcome.failure = QStringLiteral("%1 could not be put in place").arg(outcome.package);
        QFile::remove(partial);
        return outcome;
    }
    outcome.ok = true;
    return outcome;
}

bool PackageDownload::fetchInto(const QUrl &url, const QString &partial, QString *failure, JobProgress *progress)
{
    QFile file(partial);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        *failure = QStringLiteral("path error: %1: %2").arg(partial, file.errorString());
        return false;
    }
    // The reply is declared after the manager, so it is deleted before the manager goes out of
    // scope.
    QNetworkAccessManager manager;
    std::unique_ptr<QNetworkReply> reply(manager.get(QNetworkRequest(url)));
    QEventLoop loop;
    // A single-shot timer that every chunk restarts: the loop quits when the reply finishes or
    // when kStallTimeoutMs pass without data.
    QTimer stall;
    stall.setSingleShot(true);
    bool written = true;
    qint64 received = 0;
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &loop, [&] {
        const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
        if (progress && announced.isValid())
            progress->setTotal(announced.toLongLong());
    });
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, [&] {
        const QByteArray chunk = reply->readAll();
        received += chunk.size();
        if (progress)
            progress->setDone(received);
        // Once a write falls short, written stays false for the rest of the body, and the failure
        // is reported after the loop.
        written = written && file.write(chunk) == chunk.size();
        stall.start(kStallTimeoutMs);
    });
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&stall, &QTimer::timeout, &loop, &QEventLoop::quit);
    stall.start(kStallTimeoutMs);
    loop.exec();

    // Still unfinished after the loop means the stall timer ended it.
    if (!reply->isFinished()) {
        reply->abort();
        *failure = QStringLiteral("%1 stalled for %2 ms").arg(url.toString()).arg(kStallTimeoutMs);
        return false;
    }
    // Data that arrived after the last readyRead is taken here, so the byte count and the file are
    // complete.
    const QByteArray rest = reply->readAll();
    received += rest.size();
    written = written && file.write(rest) == rest.size();
    if (reply->error() != QNetworkReply::NoError) {
        *failure = QStringLiteral("%1: %2").arg(url.toString(), reply->errorString());
        return false;
    }
    if (!written || !file.flush()) {
        *failure = QStringLiteral("path error: %1: %2").arg(partial, file.errorString());
        return false;
    }
    file.close();
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    // A body shorter or longer than the announced Content-Length fails: 900 bytes against 1000
    // announced is reported as 900 of 1000.
    if (announced.isValid() && announced.toLongLong() != received) {
        *failure = QStringLiteral("%1: %2 of %3 bytes arrived").arg(url.toString()).arg(received).arg(announced.toLongLong());
        return false;
    }
    if (!announced.isValid())
        qInfo("%s: no length announced; %lld bytes taken as whole", qUtf8Printable(url.toString()), received);
    return true;
}

bool PackageDownload::makeBackup(const QString &archive, QString *failure)
{
    const QString folder = QFileInfo(paths.installDir()).fileName();
    // tar runs from the backup folder, so the archive holds the installation under its folder
    // name, leaving out the partial file.
    const QStringList arguments = {
        QStringLiteral("--force-local"),  // the time stamp's ":" is not a host name
        QStringLiteral("-czf"), archive,
        QStringLiteral("-C"), paths.backupDir(),
        QStringLiteral("--exclude=%1/%2").arg(folder, QLatin1String(kPartialName)),
        folder,
    };
    SystemCommand::Result result;
    runInWorker([&] {
        result = SystemCommand::run(QStringLiteral("tar"), arguments, SystemCommand::Effect::ReadOnly, kBackupTimeoutMs);
    });
    // Exit 0 and exit 1 both count, but only if the archive file then exists. A failed archive is
    // deleted.
    const bool archived = result.started && (result.exitCode == 0 || result.exitCode == kTarChangedWhileRead);
    if (!archived || !QFileInfo(archive).isFile()) {
        *failure = QStringLiteral("the backup %1 could not be made (exit %2): %3")
                       .arg(archive)
                       .arg(result.exitCode)
                       .arg(QString::fromLocal8Bit(result.standardError).trimmed());
        QFile::remove(archive);
        return false;
    }
    return true;
}

void PackageDownload::removeOldBackups(const QString &keep)
{
    const QString folder = QFileInfo(paths.installDir()).fileName();
    // Only names made of the escaped folder name, a dash, a stamp and ".tar.gz" match. A
    // hand-named "mould-old.tar.gz" is kept, as is the archive just made.
    const QRegularExpression backup(QStringLiteral("^%1-%2\\.tar\\.gz$")
                                        .arg(QRegularExpression::escape(folder), QLatin1String(kStampPattern)));
    const QDir dir(paths.backupDir());
    for (const QString &name : dir.entryList(QDir::Files)) {
        if (backup.match(name).hasMatch() && dir.filePath(name) != keep && !QFile::remove(dir.filePath(name)))
            qWarning("old backup %s could not be removed", qUtf8Printable(dir.filePath(name)));
    }
}

void PackageDownload::removeOldPackages()
{
    const QDir dir(paths.installDir());
    for (const QString &name : dir.entryList(QDir::Files)) {
        // Every file whose name up to the first dot is the package stem goes, whatever follows:
        // "newupdate.zip" and "newupdate.tar.gz" alike.
        if (name.section(QLatin1Char('.'), 0, 0) == QLatin1String(kPackageStem) && !QFile::remove(dir.filePath(name)))
            qWarning("old package %s could not be removed", qUtf8Printable(dir.filePath(name)));
    }
}
