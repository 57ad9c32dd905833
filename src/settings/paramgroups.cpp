/*
 * Manages the group folders on disk. checkName gates every name that backup and remove act on.
 * names and indexOf take the list from ParamGroupSwitch, so indices agree with the group switch.
 * Backup builds the copy in a hidden staging folder and swaps it in by renames. Any existing group
 * is parked under a hidden name and put back if the final rename fails.
 */
#include "settings/paramgroups.h"

#include "control/paramgroupswitch.h"
#include "systemcommand.h"

#include <QDir>
#include <QFileInfo>

#include <utility>

namespace {

constexpr char kDatabase[] = "PARAM.db";
// Hidden beside the groups, so the list never shows a half-made group.
constexpr char kStagingPrefix[] = ".staging-";
// The old group waits under this name while the new copy is renamed into place.
constexpr char kReplacedPrefix[] = ".replaced-";

// Tested one QChar at a time, so '/' and '\\' are rejected and a name cannot leave the groups
// folder.
bool allowedCharacter(QChar c)
{
    // Letters of any script, so groups may be named in the operator's language.
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('-') || c == QLatin1Char('.');
}

}  // namespace

ParamGroups::ParamGroups(Folders folders)
    : folders(std::move(folders))
{
}

ParamGroups::NameCheck ParamGroups::checkName(const QString &name)
{
    if (name.isEmpty())
        return NameCheck::Empty;
    // size() counts UTF-16 code units, so a character outside the Basic Multilingual Plane counts
    // as two toward the limit.
    if (name.size() > kMaxNameChars || name.startsWith(QLatin1Char('.')))
        return NameCheck::Invalid;
    for (const QChar c : name) {
        if (!allowedCharacter(c))
            return NameCheck::Invalid;
    }
    // The comparison is exact, so "Default" passes as Ok.
    if (name == QLatin1String(kDefaultGroup))
        return NameCheck::Reserved;
    return NameCheck::Ok;
}

QStringList ParamGroups::names() const
{
    return ParamGroupSwitch::groupNames(folders.groupsFolder);
}

// Depends on names() order. Adding or removing a group can shift the indices of others.
int ParamGroups::indexOf(const QString &name) const
{
    return names().indexOf(name);
}

QString ParamGroups::groupPath(const QString &name) const
{
    return QDir(folders.groupsFolder).filePath(name);
}

ParamGroups::BackupResult ParamGroups::backup(const QString &name, int cameraCount, int positionCount) const
{
    if (checkName(name) != NameCheck::Ok) {
        qWarning("parameter group name \"%s\" refused; nothing backed up", qUtf8Printable(name));
        return BackupResult::Refused;
    }
    const QDir work(folders.workFolder);
    if (!QFileInfo(work, QString::fromLatin1(kDatabase)).isFile()) {
        qWarning("parameter group %s: the working folder holds no %s", qUtf8Printable(name), kDatabase);
        return BackupResult::NoDatabase;
    }

    const QString staging = groupPath(QString::fromLatin1(kStagingPrefix) + name);
    const QString replaced = groupPath(QString::fromLatin1(kReplacedPrefix) + name);
    // Clears a staging folder left over from an interrupted earlier backup.
    SystemCommand::removeTree(staging);
    bool copied = QDir().mkpath(staging)
                  && SystemCommand::copyFileReplacing(work.filePath(QString::fromLatin1(kDatabase)),
                                                       QDir(staging).filePath(QString::fromLatin1(kDatabase)));
    // `copied` is part of both loop conditions, so the copy stops at the first failure.
    for (int c = 1; c <= cameraCount && copied; ++c) {
        for (int d = 1; d <= positionCount && copied; ++d) {
            // For example, camera 2 position 3 gives "cammer23".
            const QString folder = QStringLiteral("cammer%1%2").arg(c).arg(d);
            // A position never taught has no folder, and the group none either.
            if (QFileInfo(work.filePath(folder)).isDir())
                copied = SystemCommand::copyTree(work.filePath(folder), QDir(staging).filePath(folder));
        }
    }
    if (!copied) {
        qCritical("parameter group %s could not be copied; nothing changed", qUtf8Printable(name));
        SystemCommand::removeTree(staging);
        return BackupResult::CopyFailed;
    }

    const QString target = groupPath(name);
    // Clears a leftover parked copy so the rename below has a free target.
    SystemCommand::removeTree(replaced);
    const bool hadGroup = QFileInfo::exists(target);
    if (hadGroup && !QDir().rename(target, replaced)) {
        qCritical("parameter group %s could not be replaced; it stays as it was", qUtf8Printable(name));
        SystemCommand::removeTree(staging);
        return BackupResult::CopyFailed;
    }
    if (!QDir().rename(staging, target)) {
        qCritical("parameter group %s could not be put in place", qUtf8Printable(name));
        // Tries to move the parked group back to its place before cleaning up.
        if (hadGroup)
            QDir().rename(replaced, target);
        SystemCommand::removeTree(staging);
        return BackupResult::CopyFailed;
    }
    // The old group is deleted only after the new one is in place.
    SystemCommand::removeTree(replaced);
    qInfo("parameter group %s backed up", qUtf8Printable(name));
    return BackupResult::Done;
}

bool ParamGroups::remove(const QString &name) const
{
    if (checkName(name) != NameCheck::Ok) {
        qWarning("parameter group \"%s\" may not be deleted", qUtf8Printable(name));
        return false;
    }
    // The group folder and everything in it are removed.
    if (!SystemCommand::removeTree(groupPath(name))) {
        qWarning("parameter group %s could not be deleted", qUtf8Printable(name));
        return false;
    }
    qInfo("parameter group %s deleted", qUtf8Printable(name));
    return true;
}
