#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class JobProgress;

// The file work of the USB export, the USB update and the factory reset,
// with Qt's file functions only (no cp, rm, tar): safe to run on a worker
// thread, no boxes.
namespace UsbTransfer {

struct ExportResult {
    bool ok = false;
    QString target;        // the copy of the installation on the disk
    QString failure;       // what went wrong, for the log
    QStringList vanished;  // files the running monitor removed before they were copied
};

// Copies the installation folder into "<mountPoint>/<stamp>/<folder name>"
// and checks the copy: every file found before the copy is there, the raw
// frames at their full size. A file that goes from the installation while
// the copy runs (the alarm-image writer prunes old images) is skipped and
// listed in `vanished`; a raw frame never is, as only then are the
// raw-frame folders "originalimage/cammer<c><d>" (cameras 1..cameraCount,
// positions 1..positionCount) emptied; the folders stay. `progress`, when
// given, counts the bytes copied.
ExportResult exportInstallation(const QString &installDir, const QString &mountPoint, const QString &stamp,
                                int cameraCount, int positionCount, JobProgress *progress = nullptr);

// Tests run `observer` just before each file of an export is copied (with
// its path relative to the installation), to change the installation
// while the export runs; an empty function removes it.
void setCopyObserverForTesting(std::function<void(const QString &relative)> observer);

// The package name the update installer looks for, from the chosen file's
// name: "newupdate.tar.gz", "newupdate.tar.xz" or "newupdate.rar" (tested in
// this order, so "x.rar.tar.xz" is a ".tar.xz"); empty for any other name.
QString updateTarget(const QString &fileName);

// Copies `source` into the installation folder as `targetName`, replacing
// an older package only once the copy is whole. `progress`, when given,
// counts the bytes copied.
bool placeUpdate(const QString &source, const QString &installDir, const QString &targetName,
                 JobProgress *progress = nullptr);

enum class FactoryReset {
    Placed,     // the package is queued for the next start
    Replaced,   // ... in place of an update package that was waiting
    NoPackage,  // the default group holds no factory-reset package
    Failed,     // the copy failed; what waited before is unchanged
};
constexpr char kFactoryPackage[] = "paraGroup/default/20clearsh.tar.gz";
constexpr char kFactoryTarget[] = "newupdate.tar.gz";
FactoryReset placeFactoryReset(const QString &installDir);

}  // namespace UsbTransfer
