/*
 * Runs the parameter-group operations for a settings page. Each one checks the request, asks the
 * operator through a confirmation box, then calls ParamGroups or the maintenance host, and shows a
 * warning box on refusal or failure. Backup first stores and applies the dialog's pages so that
 * the copied PARAM.db matches them. It then writes the new group index into the active record and
 * the edit record, and saves it.
 */
#include "settings/paramgroupactions.h"

#include "settings/applysystemparam.h"
#include "settings/maintenancehost.h"
#include "widgets/keypads/numcharinput.h"
#include "widgets/dialogs/prompts.h"
#include "settings/settingshost.h"
#include "params/systemparam.h"
#include "settings/systemparamdialog.h"
#include "base/texttable.h"

#include <QCoreApplication>
#include <QDialog>

namespace ParamGroupActions {
namespace {

constexpr int kNameEmptyRow = 282;        // "参数组名称为空，请确认输入！"
constexpr int kBackupQuestionRow = 283;   // "确定要进行参数组备份？"
constexpr int kOverwriteQuestionRow = 284;
constexpr int kRestoreQuestionRow = 285;  // "确定要还原此参数组并重启？"
constexpr int kDeleteQuestionRow = 287;   // "确定要删除此参数组？"
constexpr char kContext[] = "ParamGroupActions";
constexpr char kNameInvalidText[] =
    QT_TRANSLATE_NOOP("ParamGroupActions", "参数组名称只能包含字母、数字、“_”、“-”和“.”，且不能以“.”开头！");
constexpr char kDefaultKeptText[] = QT_TRANSLATE_NOOP("ParamGroupActions", "默认参数组不能覆盖或删除！");
constexpr char kBackupFailedText[] = QT_TRANSLATE_NOOP("ParamGroupActions", "参数组备份失败！");
constexpr char kRestoreFailedText[] = QT_TRANSLATE_NOOP("ParamGroupActions", "参数组无法还原，参数未改变！");
constexpr char kDeleteFailedText[] = QT_TRANSLATE_NOOP("ParamGroupActions", "参数组删除失败！");

// Looks up literals marked with QT_TRANSLATE_NOOP. The context here must match the one used in the
// mark.
QString text(const char *literal)
{
    return QCoreApplication::translate(kContext, literal);
}

// False, after telling the operator, for a name that may not be written.
bool acceptableName(QWidget *page, const QString &name)
{
    // Maps each NameCheck result to its warning. The empty case uses the text table and the others
    // use translated literals.
    switch (ParamGroups::checkName(name)) {
    case ParamGroups::NameCheck::Ok:
        return true;
    case ParamGroups::NameCheck::Empty:
        showWarning(textRow(kNameEmptyRow), page);
        return false;
    case ParamGroups::NameCheck::Invalid:
        showWarning(text(kNameInvalidText), page);
        return false;
    case ParamGroups::NameCheck::Reserved:
        showWarning(text(kDefaultKeptText), page);
        return false;
    }
    // Reached only for a value outside the enum. It is treated as refused, without a box.
    return false;
}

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

int backup(QWidget *page, SystemParamDialog *dialog, const QString &name, const ParamGroups::Folders &folders)
{
    if (gpNumCharInput)
        gpNumCharInput->HideUpdate();
    // The name is checked before the question, so the operator is never asked to confirm an
    // unusable name.
    if (!acceptableName(page, name))
        return -1;
    if (!askConfirmation(textRow(kBackupQuestionRow), page))
        return -1;
    // PARAM.db is to hold what the pages show.
    if (dialog) {
        // The pages are stored, then applied, before anything is copied. A later refusal of the
        // overwrite question does not undo this.
        dialog->SaveAllPages();
        ApplySystemParam(dialog);
    }
    const ParamGroups groups(folders);
    // The overwrite question is asked only when a group of that name already exists.
    if (groups.indexOf(name) >= 0 && !askConfirmation(textRow(kOverwriteQuestionRow), page))
        return -1;
    if (groups.backup(name, cameraCount(), positionCount()) != ParamGroups::BackupResult::Done) {
        showWarning(text(kBackupFailedText), page);
        return -1;
    }
    // The index is read again after the backup, because names are sorted. Adding "b" to "a" and
    // "c" gives "b" index 1 and moves "c" from 1 to 2.
    const int index = groups.indexOf(name);
    if (gpSystemParam && index >= 0) {
        // The edit copy too: otherwise the dialog's OK would find it changed
        // and put the old index back into the active record.
        gpSystemParam->paramGroup = index;
        if (gpSystemParamEdit)
            gpSystemParamEdit->paramGroup = index;
        if (SettingsHost *host = settingsHost())
            host->applyParams(*gpSystemParam, kStationUnchanged);
        // A failed save is only logged. The index is still returned.
        if (!SystemParam::SaveGroupIndex(gpSystemParam))
            qWarning("the parameter group index could not be saved");
    }
    return index;
}

bool restore(QWidget *page, const QString &name, const ParamGroups::Folders &folders)
{
    // A missing group is reported only in the log, with no box and no question.
    const int index = ParamGroups(folders).indexOf(name);
    if (index < 0) {
        qWarning("parameter group \"%s\" does not exist; nothing restored", qUtf8Printable(name));
        return false;
    }
    if (!askConfirmation(textRow(kRestoreQuestionRow), page))
        return false;
    MaintenanceHost *host = maintenanceHost();
    // A missing host counts as a failed switch and gets the same warning.
    if (!host || !host->switchParamGroup(index)) {
        showWarning(text(kRestoreFailedText), page);
        return false;
    }
    return true;
}

bool remove(QWidget *page, const QString &name, const ParamGroups::Folders &folders)
{
    const ParamGroups groups(folders);
    // A group that does not exist returns false with no box.
    if (groups.indexOf(name) < 0)
        return false;
    // Checked before the question, so the default group is refused without asking.
    if (ParamGroups::checkName(name) == ParamGroups::NameCheck::Reserved) {
        showWarning(text(kDefaultKeptText), page);
        return false;
    }
    if (!askConfirmation(textRow(kDeleteQuestionRow), page))
        return false;
    if (!groups.remove(name)) {
        showWarning(text(kDeleteFailedText), page);
        return false;
    }
    return true;
}

}  // namespace ParamGroupActions
