#pragma once

#include <QString>

// Where the maintenance operations find the installation. The panel runs
// the program from its installation folder, so the folder defaults to the
// working folder (MOULD_INSTALL_DIR names another); backups of it go beside
// it, into its parent.
struct MaintenancePaths {
    QString installFolder;  // empty: MOULD_INSTALL_DIR, else the working folder

    QString installDir() const;  // absolute, without a trailing "/"
    QString backupDir() const;   // the install folder's parent
};

const MaintenancePaths &maintenancePaths();
void setMaintenancePaths(const MaintenancePaths &paths);

// The update server's root URL from MOULD_UPDATE_URL; empty when unset.
QString updateServerUrl();
constexpr char kUpdateUrlVariable[] = "MOULD_UPDATE_URL";
constexpr char kInstallDirVariable[] = "MOULD_INSTALL_DIR";
