#pragma once

#include "control/paramgroupswitch.h"

#include <QString>
#include <QStringList>

// The parameter groups on disk: one folder per group under the groups
// folder, holding a copy of "PARAM.db" and of the template folders
// "cammer<c><d>". Lists, checks names, backs up and deletes; switching to a
// group is ParamGroupSwitch's (it restarts the program). Files only: no
// boxes, no shell.
struct ParamGroupFolders {
    QString workFolder = QStringLiteral(".");
    QString groupsFolder = QString::fromLatin1(kParamGroupsFolder);
};

class ParamGroups
{
public:
    using Folders = ParamGroupFolders;

    enum class NameCheck {
        Ok,
        Empty,
        Invalid,   // a character other than letters, digits, "_", "-", "."; a leading "."; too long
        Reserved,  // "default": neither overwritten nor deleted
    };

    enum class BackupResult {
        Done,
        Refused,     // the name did not pass checkName
        NoDatabase,  // the working folder holds no PARAM.db
        CopyFailed,  // nothing changed; an existing group stays as it was
    };

    static constexpr char kDefaultGroup[] = "default";
    static constexpr int kMaxNameChars = 64;

    explicit ParamGroups(Folders folders = Folders());

    // A leading "." would hide the group from the list (and covers "." and
    // ".."); separators would leave the groups folder.
    static NameCheck checkName(const QString &name);

    // Group folders sorted by name (case-sensitive): a group's index.
    QStringList names() const;
    // Exact, case-sensitive; -1 when there is no such group.
    int indexOf(const QString &name) const;

    // Copies PARAM.db and the template folders of cameras 1..cameraCount
    // and positions 1..positionCount into group `name`. The copy is made
    // beside the group and takes its place only when complete, so an
    // existing group of that name is replaced whole or not at all.
    BackupResult backup(const QString &name, int cameraCount, int positionCount) const;

    // False when the name is refused or the folder could not be removed.
    bool remove(const QString &name) const;

private:
    QString groupPath(const QString &name) const;

    Folders folders;
};
