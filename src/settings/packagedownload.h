#pragma once

#include "settings/maintenancepaths.h"

#include <QDateTime>
#include <QString>
#include <QUrl>

class JobProgress;

// Downloads one program package into the installation folder, where the
// update installer finds it at the next start as "newupdate<suffix>".
//
// The body goes into a hidden partial file and is checked against the
// announced length; only a whole package goes on. Then one backup archive
// of the installation is made beside it (tar, an argument list); older
// backups go only once the new one exists; older packages are removed and
// the new one is renamed into place. A failure at any step leaves no
// partial package and the old backup. The download and the archive run on
// worker threads; the interface thread waits in a local event loop and
// keeps serving the mould cycle.
class PackageDownload
{
public:
    struct Outcome {
        bool ok = false;
        QString package;  // the placed file
        QString backup;   // the backup archive made
        QString failure;  // what went wrong, for the log
    };

    // No data for this long ends the download.
    static constexpr int kStallTimeoutMs = 30000;
    static constexpr int kBackupTimeoutMs = 30 * 60 * 1000;
    static constexpr char kPackageStem[] = "newupdate";
    static constexpr char kPartialName[] = ".newupdate.part";

    explicit PackageDownload(MaintenancePaths paths = maintenancePaths());

    // `progress`, when given, counts the bytes received against the length
    // the server announces.
    Outcome run(const QUrl &url, const QString &suffix, JobProgress *progress = nullptr);

    // "<install folder name>-yyyy-MM-dd-hh:mm:ss.tar.gz" in the backup folder.
    QString backupName(const QDateTime &time) const;

private:
    // Runs on a worker thread with its own event loop.
    static bool fetchInto(const QUrl &url, const QString &partial, QString *failure, JobProgress *progress);
    bool makeBackup(const QString &archive, QString *failure);
    void removeOldBackups(const QString &keep);
    void removeOldPackages();

    MaintenancePaths paths;
};
