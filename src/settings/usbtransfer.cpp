#include "usbtransfer.h"

#include "systemcommand.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMap>

#include <algorithm>

namespace UsbTransfer {
namespace {

constexpr char kRawFrameFolder[] = "originalimage";

// Relative path -> size of every file under `root`, leaving out `skipped`
// (the disk itself when it is mounted inside the installation).
QMap<QString, qint64> filesUnder(const QString &root, const QString &skipped)
{
    QMap<QString, qint64> files;
    const QDir base(root);
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QString path = it.filePath();
        if (!skipped.isEmpty() && path.startsWith(skipped + QLatin1Char('/')))
            continue;
        files.insert(base.relativeFilePath(path), it.fileInfo().size());
    }
    return files;
}

bool copyInstallation(const QString &installDir, const QString &target, const QString &skipped)
{
    const QDir source(installDir);
    if (!QDir().mkpath(target))
        return false;
    bool ok = true;
    QDirIterator it(installDir, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (info.absoluteFilePath() == skipped)
            continue;
        const QString to = QDir(target).filePath(info.fileName());
        ok = (info.isDir() ? SystemCommand::copyTree(info.absoluteFilePath(), to)
                           : SystemCommand::copyFileReplacing(info.absoluteFilePath(), to))
             && ok;
    }
    return ok;
}

// Removes the files of `copied` that lie in `folder`, then the sub-folders
// left empty. A frame saved while the export ran was not copied and stays.
bool removeCopied(const QDir &install, const QString &folder, const QMap<QString, qint64> &copied)
{
    bool ok = true;
    const QString prefix = folder + QLatin1Char('/');
    for (auto it = copied.cbegin(); it != copied.cend(); ++it) {
        if (it.key().startsWith(prefix))
            ok = QFile::remove(install.filePath(it.key())) && ok;
    }
    QDirIterator dirs(install.filePath(folder), QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot,
                      QDirIterator::Subdirectories);
    QStringList subFolders;
    while (dirs.hasNext())
        subFolders << dirs.next();
    // Deepest first, so a parent is empty once its children are gone.
    std::sort(subFolders.begin(), subFolders.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    for (const QString &sub : qAsConst(subFolders))
        QDir().rmdir(sub);
    return ok;
}

}  // namespace

ExportResult exportInstallation(const QString &installDir, const QString &mountPoint, const QString &stamp,
                                int cameraCount, int positionCount)
{
    ExportResult result;
    const QString install = QDir::cleanPath(QFileInfo(installDir).absoluteFilePath());
    const QString disk = QDir::cleanPath(QFileInfo(mountPoint).absoluteFilePath());
    result.target = QDir(disk).filePath(stamp + QLatin1Char('/') + QFileInfo(install).fileName());
    // A disk mounted inside the installation is not copied onto itself.
    const QString skipped = disk.startsWith(install + QLatin1Char('/')) ? disk : QString();

    const QMap<QString, qint64> before = filesUnder(install, skipped);
    if (!copyInstallation(install, result.target, skipped)) {
        result.failure = QStringLiteral("copying %1 to %2 failed").arg(install, result.target);
        return result;
    }
    const QMap<QString, qint64> copied = filesUnder(result.target, QString());
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (!copied.contains(it.key())) {
            result.failure = QStringLiteral("%1 is missing from the copy").arg(it.key());
            return result;
        }
        // The raw frames are deleted next: their copies must be whole.
        if (it.key().startsWith(QLatin1String(kRawFrameFolder) + QLatin1Char('/')) && copied.value(it.key()) != it.value()) {
            result.failure = QStringLiteral("%1 was not copied whole").arg(it.key());
            return result;
        }
    }

    const QDir installFolder(install);
    for (int c = 1; c <= cameraCount; ++c) {
        for (int d = 1; d <= positionCount; ++d) {
            const QString folder = QStringLiteral("%1/cammer%2%3").arg(QLatin1String(kRawFrameFolder)).arg(c).arg(d);
            if (!removeCopied(installFolder, folder, before)) {
                result.failure = QStringLiteral("%1 could not be emptied").arg(folder);
                return result;
            }
        }
    }
    result.ok = true;
    return result;
}

QString updateTarget(const QString &fileName)
{
    static const char *const kEndings[][2] = {
        {".tar.gz", "newupdate.tar.gz"},
        {".tar.xz", "newupdate.tar.xz"},
        {".rar", "newupdate.rar"},
    };
    for (const auto &ending : kEndings) {
        if (fileName.contains(QLatin1String(ending[0])))
            return QString::fromLatin1(ending[1]);
    }
    return QString();
}

bool placeUpdate(const QString &source, const QString &installDir, const QString &targetName)
{
    if (targetName.isEmpty() || !QFileInfo(source).isFile())
        return false;
    return SystemCommand::copyFileReplacing(source, QDir(installDir).filePath(targetName));
}

FactoryReset placeFactoryReset(const QString &installDir)
{
    const QDir install(installDir);
    const QString package = install.filePath(QString::fromLatin1(kFactoryPackage));
    if (!QFileInfo(package).isFile())
        return FactoryReset::NoPackage;
    const QString target = install.filePath(QString::fromLatin1(kFactoryTarget));
    const bool waiting = QFileInfo::exists(target);
    if (!SystemCommand::copyFileReplacing(package, target))
        return FactoryReset::Failed;
    return waiting ? FactoryReset::Replaced : FactoryReset::Placed;
}

}  // namespace UsbTransfer
