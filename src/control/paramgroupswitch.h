#pragma once

#include <QString>
#include <QStringList>

#include <functional>

struct SystemParam;

// The folder of the parameter groups, one sub-folder per group.
inline constexpr char kParamGroupsFolder[] = "./paraGroup";

// Switching to another parameter group: the group's files (its PARAM.db,
// template folders, ...) replace the working ones and the program restarts
// on them. One road for the Modbus switch and the group restore of the
// settings pages.
//
// Nothing is touched until the index is known to name a group and the
// group's copy is complete beside the working files; the databases are
// closed before the first working file is replaced, and a replacement that
// fails half way is rolled back. Only Qt's file functions are used, no
// shell.
class ParamGroupSwitch
{
public:
    // What the caller does at the steps that need it.
    struct Steps {
        std::function<void()> closeDatabases;  // before a working file is replaced
        std::function<void()> reopenDatabases; // after a failed replacement was rolled back
        std::function<void(const QString &)> record;  // the operation-log line
        std::function<void()> beforeRestart;   // free what the new instance needs (ports)
        std::function<void()> quit;            // end this instance
    };

    struct Settings {
        QString workFolder = QStringLiteral(".");
        QString groupsFolder = QString::fromLatin1(kParamGroupsFolder);
        int cameraCount = 0;    // template folders "cammer<c><d>" replaced by the group's
        int positionCount = 0;
        int settleMs = 3000;    // after the databases closed, before the restart
        // How one working entry moves (a rename); a test makes one fail.
        std::function<bool(const QString &from, const QString &to)> moveEntry;
    };

    enum class Result {
        Switched,    // the group is in place and the restart was asked for
        NoSuchGroup, // the index names no group: nothing changed
        BrokenGroup, // the group holds no PARAM.db: nothing changed
        CopyFailed,  // the group could not be copied: nothing changed
        SwapFailed,  // a working file could not be replaced: rolled back
    };

    // Sub-folders of the groups folder, sorted by name (case-sensitive); a
    // group's index is its place in this list.
    static QStringList groupNames(const QString &groupsFolder);

    // Switches to group `index`: the working files are replaced, `record`'s
    // group number is set and saved (sysadd.txt), the line "restore the
    // parameter group to <name>" is recorded, the databases are closed
    // again and the program restarts through the host-command layer.
    static Result switchTo(int index, SystemParam &record, const Settings &settings, const Steps &steps);
};
