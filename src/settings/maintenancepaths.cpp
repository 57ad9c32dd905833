/*
 * Holds one process-wide MaintenancePaths, replaced by setMaintenancePaths, and resolves the
 * install and backup folders from it.
 */
#include "settings/maintenancepaths.h"

#include <QDir>
#include <QFileInfo>

namespace {

MaintenancePaths &currentPaths()
{
    static MaintenancePaths paths;
    return paths;
}

}  // namespace

// The explicit folder comes first, then the environment variable, then the working folder. With
// both unset and the working folder "/home/run/", installDir is "/home/run" and backupDir is
// "/home".
QString MaintenancePaths::installDir() const
{
    QString folder = installFolder;
    if (folder.isEmpty())
        folder = qEnvironmentVariable(kInstallDirVariable);
    if (folder.isEmpty())
        folder = QDir::currentPath();
    return QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
}

QString MaintenancePaths::backupDir() const
{
    return QFileInfo(installDir()).absolutePath();
}

const MaintenancePaths &maintenancePaths()
{
    return currentPaths();
}

void setMaintenancePaths(const MaintenancePaths &paths)
{
    currentPaths() = paths;
}

QString updateServerUrl()
{
    return qEnvironmentVariable(kUpdateUrlVariable).trimmed();
}
