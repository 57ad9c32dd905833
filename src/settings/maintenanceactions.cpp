/*
 * Carries out the settings dialog's maintenance actions that end the program or the panel, or
 * change one setting at once. The ending actions share three helpers: saveActiveRecord stores the
 * working parameters, record writes the operation-log line, and prepareAndFlush has the registered
 * maintenance host clear the ready flag and write everything out before a host command reboots,
 * powers off or restarts. The log line is written before the flush, because the flush closes the
 * operation log. Without a registered host the parameters and log line still go out, but nothing
 * is flushed, and exitMonitor and changeLanguage end nothing.
 */
#include "settings/maintenanceactions.h"

#include "settings/applysystemparam.h"
#include "settings/backgroundjob.h"
#include "settings/maintenancehost.h"
#include "widgets/dates/modifytimewidget.h"
#include "params/parametermanager.h"
#include "widgets/dialogs/prompts.h"
#include "settings/settingshost.h"
#include "systemcommand.h"
#include "params/systemparam.h"
#include "settings/systemparamdialog.h"
#include "base/texttable.h"
#include "widgets/dialogs/tipbox.h"

#include <QCoreApplication>
#include <QDialog>
#include <QThread>

#include <cstring>

namespace Maintenance {
namespace {

constexpr int kPowerOffQuestionRow = 291;  // "确定要关闭电源？"
constexpr int kPowerOffRecordRow = 292;    // "手动关闭电源"
constexpr int kRestartQuestionRow = 293;   // "是否重启系统？"
constexpr int kExitQuestionRow = 294;      // "确定要退出监视器系统？"
constexpr int kExitRecordRow = 295;        // "手动退出监视系统"
constexpr int kExitNoticeRow = 296;        // "请点击"确定"退出"
constexpr int kLanguageQuestionRow = 318;  // "是否切换语言并重启？"
constexpr int kLanguageRecordRow = 319;    // "切换语言并重启"
constexpr int kClockQuestionRow = 402;     // "确定修改时间并重启?"
constexpr int kCountClearedRow = 255;      // "检测计数已被清零"
constexpr int kPasswordEmptyRow = 278;
constexpr int kPasswordChangedRow = 279;
constexpr int kPasswordDifferRow = 280;
constexpr char kResetCountersText[] = QT_TRANSLATE_NOOP("SystemParamWidget", "确定要清零计数吗？");
// The touch tool has ended and its settings file must reach the disk
// before the reboot.
constexpr int kCalibrationSettleMs = 500;
// The tool waits for the operator's touches.
constexpr int kCalibrationTimeoutMs = 10 * 60 * 1000;

void notice(QWidget *parent, const QString &text)
{
    tipbox box(1, parent, tipbox::kDefaultWidthPx, tipbox::kDefaultHeightPx);
    box.setText(text);
    box.exec();
}

// Without a settings host the line goes only to the Qt info log, so the action still leaves a
// trace.
void record(const QString &line)
{
    if (SettingsHost *host = settingsHost())
        host->insertRecord(line);
    else
        qInfo("operation: %s", qUtf8Printable(line));
}

// Does nothing when no parameter record is loaded. A failed store is only logged, and the shutdown
// goes on.
void saveActiveRecord()
{
    if (!gpSystemParam)
        return;
    if (!SystemParam::SaveToDb(gpSystemParam, ParameterManager::GetInstance()->paramQuery()))
        qWarning("the system parameters could not be stored before the shutdown");
}

// The steps every ending shares before its command.
void prepareAndFlush()
{
    if (MaintenanceHost *host = maintenanceHost()) {
        host->prepareShutdown();
        host->flushAll();
    }
}

}  // namespace

// toLatin1 turns each character outside Latin-1 into "?", and left cuts the bytes: a 40-character
// entry keeps its first 32 bytes, and a 5-character one stays 5 bytes.
QByteArray storedPassword(const QString &text)
{
    return text.toLatin1().left(kPasswordStoredBytes);
}

void powerOff(SystemParamDialog &dialog)
{
    // Declining leaves everything as it was. After this point the parameters are stored and the
    // log is closed before the second question, so either answer ends the panel.
    if (!askConfirmation(textRow(kPowerOffQuestionRow), &dialog))
        return;
    dialog.acceptDialog();
    saveActiveRecord();
    record(textRow(kPowerOffRecordRow));
    prepareAndFlush();
    // Only a yes restarts; any other answer powers the panel off.
    if (askConfirmation(textRow(kRestartQuestionRow), &dialog))
        SystemCommand::reboot();
    else
        SystemCommand::powerOff();
}

void exitMonitor(SystemParamDialog &dialog)
{
    if (!askConfirmation(textRow(kExitQuestionRow), &dialog))
        return;
    record(textRow(kExitRecordRow));
    dialog.SaveAllPages();
    ApplySystemParam(&dialog);
    saveActiveRecord();
    notice(&dialog, textRow(kExitNoticeRow));
    MaintenanceHost *host = maintenanceHost();
    // Without a host the monitor stays up after the notice, though the parameters have been
    // stored.
    if (!host)
        return;
    host->closeCameras();
    // Like every other ending: the counters and the log reach the disk.
    host->flushAll();
    host->exitProgram(0);
}

bool changeLanguage(SystemParamDialog &dialog, int language)
{
    // Only indexes from 0 to kLanguageCount - 1 pass. If kLanguageCount were 3, both 3 and -1
    // would be refused before any question is asked.
    if (language < 0 || language >= kLanguageCount) {
        qWarning("language %d does not exist; not switched", language);
        return false;
    }
    if (!askConfirmation(textRow(kLanguageQuestionRow), &dialog))
        return false;
    record(textRow(kLanguageRecordRow));
    Language = language;
    dialog.acceptDialog();
    saveActiveRecord();
    prepareAndFlush();
    // The new language needs a new start of the monitor, not of the panel.
    if (MaintenanceHost *host = maintenanceHost())
        host->restartProgram();
    return true;
}

void openClockDialog(QWidget *parent)
{
    // The clock dialog opens over the host's main window when there is one, else over the parent's
    // top-level window, else with no window at all.
    const QWidget *window = parent ? parent->window() : nullptr;
    if (SettingsHost *host = settingsHost(); host && host->mainWindow())
        window = host->mainWindow();
    modifyTimeWidget *clock = modifyTimeWidget::openOver(window);
    // The clock dialog deletes itself once closed; the answer needs a context
    // that lives as long as the dialog does.
    QObject *context = parent ? static_cast<QObject *>(parent) : clock;
    QObject::connect(clock, &modifyTimeWidget::sendModifyTime, context,
                     [parent](const QDateTime &time) { setClock(parent, time); });
}

// A non-valid time, a declined question or a failed clock command returns false before anything is
// flushed. Only a clock that was actually set leads to the reboot.
bool setClock(QWidget *parent, const QDateTime &time)
{
    if (!time.isValid()) {
        qWarning("the clock dialog gave no valid time; the clock is not set");
        return false;
    }
    if (!askConfirmation(textRow(kClockQuestionRow), parent))
        return false;
    if (!SystemCommand::setClock(time))
        return false;
    prepareAndFlush();
    SystemCommand::reboot();
    return true;
}

// Runs without a question. The tool is handed to runInWorker with a ten-minute limit; then come
// the settle wait, the flush and the reboot.
void calibrateTouch()
{
    // The tool waits for the operator's touches; the cycle runs on meanwhile.
    runInWorker([] {
        SystemCommand::run(QString::fromLatin1(kCalibrationTool), {}, SystemCommand::Effect::ChangesHost,
                           kCalibrationTimeoutMs);
    });
    QThread::msleep(kCalibrationSettleMs);
    if (MaintenanceHost *host = maintenanceHost())
        host->flushAll();
    SystemCommand::reboot();
}

// Empty entries are checked before a mismatch, so one or two empty fields give the empty-entry
// warning, not the mismatch warning.
bool changePassword(QWidget *parent, const QString &first, const QString &second, SystemParam &edit)
{
    if (first.isEmpty() || second.isEmpty()) {
        showWarning(textRow(kPasswordEmptyRow), parent);
        return false;
    }
    if (first != second) {
        showWarning(textRow(kPasswordDifferRow), parent);
        return false;
    }
    const QByteArray stored = storedPassword(first);
    // Zeroing the whole field first means a shorter new password leaves no byte of the old one
    // behind.
    std::memset(edit.password, 0, sizeof edit.password);
    std::memcpy(edit.password, stored.constData(), size_t(stored.size()));
    notice(parent, textRow(kPasswordChangedRow));
    return true;
}

bool resetCounters(QWidget *parent)
{
    if (!askConfirmation(QCoreApplication::translate("SystemParamWidget", kResetCountersText), parent))
        return false;
    // With a host, clearCounters writes its own log line. Without one, only the log line is
    // written and no counter changes.
    if (MaintenanceHost *host = maintenanceHost())
        host->clearCounters();
    else
        record(textRow(kCountClearedRow));
    return true;
}

}  // namespace Maintenance
