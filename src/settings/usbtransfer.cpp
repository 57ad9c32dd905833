/*
 * Does the file work behind the USB actions with Qt file classes, so it can run on a worker
 * thread. An export snapshots the installation, copies exactly that snapshot, snapshots the copy
 * to check it, then deletes from the raw-frame folders only the files the first snapshot listed.
 * The progress total is the sum of the snapshot's sizes; a file that vanished still adds its size,
 * so the bar can reach its end. Updates go through copyCounting, which writes a ".part" file and
 * renames it into place. The factory reset copies a fixed package over the update slot through
 * SystemCommand.
 */
#include "settings/usbtransfer.h"

#include "base/jobprogress.h"
#include "systemcommand.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMap>

#include <algorithm>

namespace UsbTransfer {
namespace {

// Relative to the installation; only files under it count as raw frames.
constexpr char kRawFrameFolder[] = "originalimage";
// One read per mebibyte bounds the memory used and sets how often progress moves.
constexpr qint64 kChunkBytes = 1024 * 1024;

// What lies under a folder: relative path -> size of every file, and the
// sub-folders.
struct Snapshot {
    QMap<QString, qint64> files;
    QStringList folders;
};

// Everything under `root`, leaving out `skipped` (the disk itself when it
// is mounted inside the installation).
Snapshot snapshotOf(const QString &root, const QString &skipped)
{
    Snapshot snapshot;
    const QDir base(root);
    // Hidden is set so dot files are copied too; Subdirectories walks the whole tree.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QString path = it.filePath();
        // The '/' keeps a sibling out of the match: with "/inst/usb" skipped, "/inst/usb2/a" is
        // still copied.
        if (!skipped.isEmpty() && (path == skipped || path.startsWith(skipped + QLatin1Char('/'))))
            continue;
        // Folders are kept apart from files so that empty folders are also recreated in the copy.
        if (it.fileInfo().isDir())
            snapshot.folders << base.relativeFilePath(path);
        else
            snapshot.files.insert(base.relativeFilePath(path), it.fileInfo().size());
    }
    return snapshot;
}

bool isRawFrame(const QString &relative)
{
    // "originalimage/cammer11/a.bmp" matches, while "originalimage" itself and "originalimage2/a"
    // do not.
    return relative.startsWith(QLatin1String(kRawFrameFolder) + QLatin1Char('/'));
}

// Copies beside the target first, so that a failed copy never leaves a
// half-written file under the target's name; counts the bytes as they go.
bool copyCounting(const QString &source, const QString &target, JobProgress *progress)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    // For "/opt/app/newupdate.tar.gz" the partial file is "/opt/app/newupdate.tar.gz.part";
    // Truncate drops a stale one.
    const QString partial = target + QStringLiteral(".part");
    QFile out(partial);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    bool ok = true;
    for (;;) {
        const QByteArray chunk = in.read(kChunkBytes);
        // An empty read ends the loop both at end of file and on a read error; the check after the
        // loop tells them apart.
        if (chunk.isEmpty())
            break;
        if (out.write(chunk) != chunk.size()) {
            ok = false;
            break;
        }
        if (progress)
            progress->add(chunk.size());
    }
    // A read error or a failed flush spoils the copy even though every write succeeded.
    ok = ok && in.error() == QFileDevice::NoError && out.flush();
    out.close();
    if (ok) {
        // The copy takes over the source's permissions, such as an executable bit.
        out.setPermissions(in.permissions());
        // QFile::rename does not overwrite an existing file, so the old target has to be removed
        // first.
        QFile::remove(target);
        ok = QFile::rename(partial, target);
    }
    if (!ok)
        QFile::remove(partial);
    return ok;
}

// Function-local static, empty unless a test sets it.
std::function<void(const QString &)> &copyObserver()
{
    static std::function<void(const QString &)> observer;
    return observer;
}

// Copies what `before` lists into `target`. A file gone from the source by
// the time it is reached is left out and listed in `vanished`.
bool copyInstallation(const QString &installDir, const QString &target, const Snapshot &before,
                      QStringList *vanished, QString *failure, JobProgress *progress)
{
    const QDir source(installDir);
    const QDir copy(target);
    // mkpath also succeeds when the folder already exists, e.g. a second export within the same
    // second.
    if (!QDir().mkpath(target)) {
        *failure = QStringLiteral("cannot create %1").arg(target);
        return false;
    }
    // All folders are made before any file, so every file's parent exists; QMap then hands out
    // files in sorted path order.
    for (const QString &folder : before.folders) {
        if (!QDir().mkpath(copy.filePath(folder))) {
            *failure = QStringLiteral("cannot create %1").arg(copy.filePath(folder));
            return false;
        }
    }
    for (auto it = before.files.cbegin(); it != before.files.cend(); ++it) {
        const QString from = source.filePath(it.key());
        // Called before the copy, so a test can delete the file and drive the vanished branch.
        if (copyObserver())
            copyObserver()(it.key());
        if (copyCounting(from, copy.filePath(it.key()), progress))
            continue;
        // A failure counts as vanished only when the source is gone and is no raw frame; its size
        // is still added to progress so the total stays reachable.
        if (!QFileInfo::exists(from) && !isRawFrame(it.key())) {
            vanished->append(it.key());
            if (progress)
                progress->add(it.value());
            continue;
        }
        *failure = QStringLiteral("copying %1 to %2 failed").arg(from, copy.filePath(it.key()));
        return false;
    }
    return true;
}

// Removes the files of `copied` that lie in `folder`, then the sub-folders
// left empty. A frame saved while the export ran was not copied and stays.
bool removeCopied(const QDir &install, const QString &folder, const QMap<QString, qint64> &copied)
{
    // ok collects failures but the loop goes on, and remove is evaluated before ok, so one failed
    // delete never skips the rest.
    bool ok = true;
    // The '/' keeps "originalimage/cammer11" from also matching "originalimage/cammer110/...".
    const QString prefix = folder + QLatin1Char('/');
    for (auto it = copied.cbegin(); it != copied.cend(); ++it) {
        if (it.key().startsWith(prefix))
            ok = QFile::remove(install.filePath(it.key())) && ok;
    }
    // Only sub-folders are listed, not the folder itself, so the raw-frame folder stays.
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

void setCopyObserverForTesting(std::function<void(const QString &relative)> observer)
{
    copyObserver() = std::move(observer);
}

ExportResult exportInstallation(const QString &installDir, const QString &mountPoint, const QString &stamp,
                                int cameraCount, int positionCount, JobProgress *progress)
{
    ExportResult result;
    // Both paths are cleaned and made absolute so the prefix test below compares like with like,
    // e.g. "/opt/app/" and "/opt/app/x/.." both become "/opt/app".
    const QString install = QDir::cleanPath(QFileInfo(installDir).absoluteFilePath());
    const QString disk = QDir::cleanPath(QFileInfo(mountPoint).absoluteFilePath());
    // With disk "/media/usb" and install "/opt/app" the target is "/media/usb/<stamp>/app".
    result.target = QDir(disk).filePath(stamp + QLatin1Char('/') + QFileInfo(install).fileName());
    // A disk mounted inside the installation is not copied onto itself.
    const QString skipped = disk.startsWith(install + QLatin1Char('/')) ? disk : QString();

    // Taken once: files created after this point are neither copied nor deleted.
    const Snapshot before = snapshotOf(install, skipped);
    if (progress) {
        qint64 bytes = 0;
        for (const qint64 size : before.files)
            bytes += size;
        progress->setTotal(bytes);
    }
    if (!copyInstallation(install, result.target, before, &result.vanished, &result.failure, progress))
        return result;
    // The second snapshot reads the copy back from the disk rather than trusting the copy calls.
    const QMap<QString, qint64> copied = snapshotOf(result.target, QString()).files;
    for (auto it = before.files.cbegin(); it != before.files.cend(); ++it) {
        if (result.vanished.contains(it.key()))
            continue;
        if (!copied.contains(it.key())) {
            result.failure = QStringLiteral("%1 is missing from the copy").arg(it.key());
            return result;
        }
        // The raw frames are deleted next: their copies must be whole.
        if (isRawFrame(it.key()) && copied.value(it.key()) != it.value()) {
            result.failure = QStringLiteral("%1 was not copied whole").arg(it.key());
            return result;
        }
    }

    const QDir installFolder(install);
    // Folder names join the camera and the position with no separator: camera 1, position 2 gives
    // "originalimage/cammer12".
    for (int c = 1; c <= cameraCount; ++c) {
        for (int d = 1; d <= positionCount; ++d) {
            const QString folder = QStringLiteral("%1/cammer%2%3").arg(QLatin1String(kRawFrameFolder)).arg(c).arg(d);
            // The first folder that cannot be emptied ends the export with ok false; folders
            // emptied before it stay empty.
            if (!removeCopied(installFolder, folder, before.files)) {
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
    // contains() rather than endsWith(), so "x.tar.gz.bak" is also taken as ".tar.gz"; the first
    // matching row wins.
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

bool placeUpdate(const QString &source, const QString &installDir, const QString &targetName, JobProgress *progress)
{
    const QFileInfo file(source);
    // An empty target name or a source that is no regular file is refused before anything is
    // written.
    if (targetName.isEmpty() || !file.isFile())
        return false;
    if (progress)
        progress->setTotal(file.size());
    return copyCounting(source, QDir(installDir).filePath(targetName), progress);
}

FactoryReset placeFactoryReset(const QString &installDir)
{
    const QDir install(installDir);
    const QString package = install.filePath(QString::fromLatin1(kFactoryPackage));
    if (!QFileInfo(package).isFile())
        return FactoryReset::NoPackage;
    const QString target = install.filePath(QString::fromLatin1(kFactoryTarget));
    // Checked before the copy, because afterwards the target always exists and Replaced could not
    // be told from Placed.
    const bool waiting = QFileInfo::exists(target);
    if (!SystemCommand::copyFileReplacing(package, target))
        return FactoryReset::Failed;
    return waiting ? FactoryReset::Replaced : FactoryReset::Placed;
}

}  // namespace UsbTransfer
