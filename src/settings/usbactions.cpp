/*
 * Runs the USB export, the USB update and the factory reset for the advanced page, each as a chain
 * of operator questions, the file work from UsbTransfer, then log lines and a result box. Export
 * and update first find the stick through waitForUsbDisk, then run the copy inside
 * runWithProgress. A JobProgress local is shared by the worker lambda, which adds bytes, and the
 * progress box, which shows them. The export always unmounts the stick after copying, whatever the
 * outcome. The update's file chooser is a function-local static that tests can fill; while it is
 * empty the real file dialog is used.
 */
#include "settings/usbactions.h"

#include "settings/backgroundjob.h"
#include "widgets/dialogs/filedialogs.h"
#include "base/jobprogress.h"
#include "settings/maintenancehost.h"
#include "settings/maintenancepaths.h"
#include "widgets/dialogs/prompts.h"
#include "settings/settingshost.h"
#include "systemcommand.h"
#include "params/systemparam.h"
#include "base/texttable.h"
#include "widgets/dialogs/tipbox.h"
#include "settings/usbtransfer.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QFileInfo>

namespace UsbActions {
namespace {

constexpr int kExportDoneRow = 147;       // "导出成功！"
constexpr int kNoDiskRow = 320;           // "找不到U盘，是否插入U盘重试？"
constexpr int kUpdateQuestionRow = 323;   // "确定要更新程序？"
constexpr int kExportQuestionRow = 324;   // "确定要导出数据？"
constexpr int kFactoryResetRow = 551;     // "重置参数", a button's two lines
constexpr char kContext[] = "UsbActions";
constexpr char kExportingText[] = QT_TRANSLATE_NOOP("UsbActions", "正在导出数据，请稍候...");
constexpr char kExportFailedText[] = QT_TRANSLATE_NOOP("UsbActions", "导出失败！");
constexpr char kCopyingText[] = QT_TRANSLATE_NOOP("UsbActions", "正在复制更新包，请稍候...");
constexpr char kUnknownPackageText[] = QT_TRANSLATE_NOOP("UsbActions", "不是更新包（.tar.gz、.tar.xz 或 .rar）！");
constexpr char kUpdateFailedText[] = QT_TRANSLATE_NOOP("UsbActions", "更新包复制失败！");
constexpr char kNoFactoryPackageText[] = QT_TRANSLATE_NOOP("UsbActions", "找不到出厂设置包！");
constexpr char kFactoryReplacedText[] = QT_TRANSLATE_NOOP("UsbActions", "已替换等待安装的更新包，重启后恢复出厂设置");
constexpr char kExportedWhereText[] = QT_TRANSLATE_NOOP("UsbActions", "数据在U盘的文件夹：%1");
constexpr char kVanishedText[] = QT_TRANSLATE_NOOP("UsbActions", "有 %1 个文件在导出时已被程序删除，未导出（见日志）");
constexpr char kUpdatePlacedText[] = QT_TRANSLATE_NOOP("UsbActions", "更新包已复制为 %1，重启后自动更新");
constexpr char kFileDialogCaption[] = QT_TRANSLATE_NOOP("UsbActions", "选择投影数据文件目录");
constexpr char kStampFormat[] = "yyyy-MM-dd_hh.mm.ss";

// Looks the literal up under the same "UsbActions" context that the QT_TRANSLATE_NOOP marks above
// use, so the extracted texts and the lookup agree.
QString text(const char *literal)
{
    return QCoreApplication::translate(kContext, literal);
}

// Builds a tipbox with the given buttons value and message and returns its exec() result; every
// caller in this file ignores that result.
int ask(QWidget *parent, int buttons, const QString &message)
{
    tipbox box(buttons, parent, tipbox::kDefaultWidthPx, tipbox::kDefaultHeightPx);
    box.setText(message);
    return box.exec();
}

// The mount point, asking to insert the disk until it is there or the
// operator gives up (empty).
QString waitForUsbDisk(QWidget *page)
{
    // Without a maintenance host nothing can be mounted, so the caller gets the same empty answer
    // as when the operator gives up.
    MaintenanceHost *host = maintenanceHost();
    if (!host)
        return QString();
    // Each pass tries one mount; an empty mount point asks whether to retry, and a refusal ends
    // the loop with an empty string.
    for (;;) {
        // Mounting a slow stick takes seconds: the cycle runs on meanwhile.
        QString mountPoint;
        runInWorker([&] { mountPoint = host->mountUsbDisk(); });
        if (!mountPoint.isEmpty())
            return mountPoint;
        if (!askConfirmation(textRow(kNoDiskRow), page))
            return QString();
    }
}

// A failed unmount is only logged: the copy is already finished, so the caller's outcome does not
// change.
void unmount(const QString &mountPoint)
{
    // Both wait until the stick has taken every cached block.
    SystemCommand::Result r;
    // sync and umount run in one worker call, so cached blocks are written before the unmount
    // starts.
    runInWorker([&] {
        SystemCommand::sync();
        r = SystemCommand::run(QStringLiteral("umount"), {mountPoint}, SystemCommand::Effect::ChangesHost);
    });
    if (!r.ok())
        qWarning("the USB disk at %s could not be unmounted (exit %d)", qUtf8Printable(mountPoint), r.exitCode);
}

QString chooseWithDialog(QWidget *parent, const QString &folder)
{
    // The pattern lists names like "a.rar", "b.tar.gz" and "c.tar.xz", but also "x.tar";
    // updateFromUsb checks the chosen name again with updateTarget.
    return chooseFile(parent, text(kFileDialogCaption), folder, QStringLiteral("*.[rt]ar*"));
}

FileChooser &fileChooser()
{
    // Empty until a test sets it; updateFromUsb treats an empty chooser as "use the real dialog".
    static FileChooser chooser;
    return chooser;
}

// Zero without a settings host; the export's raw-frame loops then run zero times and no folder is
// emptied.
int cameraCount()
{
    SettingsHost *host = settingsHost();
    return host ? host->cameraCount() : 0;
}

// Without a host no camera is in use, and positions matter per camera.
int positionCount()
{
    SettingsHost *host = settingsHost();
    return host ? host->positionCount() : 0;
}

}  // namespace

// Moving an empty function in restores the real dialog, because updateFromUsb tests the chooser
// for emptiness.
void setFileChooserForTesting(FileChooser chooser)
{
    fileChooser() = std::move(chooser);
}

bool exportData(QWidget *page)
{
    if (!askConfirmation(textRow(kExportQuestionRow), page))
        return false;
    const QString mountPoint = waitForUsbDisk(page);
    if (mountPoint.isEmpty())
        return false;
    // The stamp names the folder on the stick; its format avoids colons, which FAT-formatted
    // sticks do not accept in names.
    const QString stamp = QDateTime::currentDateTime().toString(QString::fromLatin1(kStampFormat));
    const QString install = maintenancePaths().installDir();
    // The counts are read here, on the calling thread, before the worker lambda starts.
    const int cameras = cameraCount();
    const int positions = positionCount();
    UsbTransfer::ExportResult result;
    JobProgress progress;
    // The lambda captures result and progress by reference; both are locals, so they are read only
    // after runWithProgress returns.
    runWithProgress(
        page, text(kExportingText),
        [&] { result = UsbTransfer::exportInstallation(install, mountPoint, stamp, cameras, positions, &progress); },
        &progress);
    // Unmounting comes before the result is checked, so the stick is also released after a failed
    // export.
    unmount(mountPoint);
    // Each vanished file goes to the log by name; the box further down shows only their count.
    for (const QString &file : qAsConst(result.vanished))
        qInfo("export: %s was removed while the export ran; not exported", qUtf8Printable(file));
    if (!result.ok) {
        qWarning("export to the USB disk failed: %s", qUtf8Printable(result.failure));
        showWarning(text(kExportFailedText), page);
        return false;
    }
    qInfo("exported to %s", qUtf8Printable(result.target));
    // Where the copy is on the stick, as the operator finds it on another PC.
    QString message = textRow(kExportDoneRow) + QLatin1Char('\n')
                      + text(kExportedWhereText).arg(QDir(mountPoint).relativeFilePath(result.target));
    if (!result.vanished.isEmpty())
        message += QLatin1Char('\n') + text(kVanishedText).arg(result.vanished.size());
    ask(page, 1, message);
    return true;
}

bool updateFromUsb(QWidget *page)
{
    const QString mountPoint = waitForUsbDisk(page);
    if (mountPoint.isEmpty())
        return false;
    // A chooser set by a test wins; otherwise the file dialog opens at the mount point.
    const FileChooser chooser = fileChooser() ? fileChooser() : FileChooser(chooseWithDialog);
    const QString chosen = chooser(page, mountPoint);
    if (chosen.isEmpty())
        return false;
    // Decided before anything is prepared: a file that is no package leaves
    // the monitor as it was.
    const QString target = UsbTransfer::updateTarget(QFileInfo(chosen).fileName());
    if (target.isEmpty()) {
        qWarning("%s is no update package; nothing copied", qUtf8Printable(chosen));
        showWarning(text(kUnknownPackageText), page);
        return false;
    }
    if (!askConfirmation(textRow(kUpdateQuestionRow), page))
        return false;
    // prepareShutdown is called only after the operator agreed and before the copy begins; a
    // missing host skips it.
    if (MaintenanceHost *host = maintenanceHost())
        host->prepareShutdown();
    const QString install = maintenancePaths().installDir();
    bool placed = false;
    JobProgress progress;
    runWithProgress(
        page, text(kCopyingText), [&] { placed = UsbTransfer::placeUpdate(chosen, install, target, &progress); },
        &progress);
    if (!placed) {
        qWarning("the update package %s could not be copied", qUtf8Printable(chosen));
        showWarning(text(kUpdateFailedText), page);
        return false;
    }
    // The monitor keeps running until the panel restarts; its databases stay
    // open.
    const QString placedAs = QDir(install).filePath(target);
    qInfo("update package %s placed as %s", qUtf8Printable(chosen), qUtf8Printable(placedAs));
    ask(page, 1, text(kUpdatePlacedText).arg(QDir::toNativeSeparators(placedAs)));
    return true;
}

bool factoryReset(QWidget *page)
{
    // simplified() folds the button text's two lines into one before the '?' is added, e.g. "A\nB"
    // becomes "A B?".
    if (!askConfirmation(textRow(kFactoryResetRow).simplified() + QLatin1Char('?'), page))
        return false;
    // The factory-reset copy runs on this thread without a progress box, unlike the export and the
    // update.
    switch (UsbTransfer::placeFactoryReset(maintenancePaths().installDir())) {
    case UsbTransfer::FactoryReset::Placed:
        qInfo("factory reset queued for the next start");
        return true;
    case UsbTransfer::FactoryReset::Replaced:
        qInfo("factory reset queued for the next start, in place of a waiting update package");
        ask(page, 1, text(kFactoryReplacedText));
        return true;
    case UsbTransfer::FactoryReset::NoPackage:
        qWarning("no factory-reset package at %s", UsbTransfer::kFactoryPackage);
        showWarning(text(kNoFactoryPackageText), page);
        return false;
    case UsbTransfer::FactoryReset::Failed:
        qWarning("the factory-reset package could not be copied");
        showWarning(text(kUpdateFailedText), page);
        return false;
    }
    // Reached only for a value that none of the four cases names.
    return false;
}

}  // namespace UsbActions
