/*
 * Switches the working folder to a parameter group. The group is checked first, then copied into a
 * staging folder beside the working files. With the databases closed, a Swap moves each working
 * entry aside into a previous folder and renames the staged entry into its place. Swap remembers
 * what it set aside and what it placed, so rollBack can undo a half-done swap. On success the
 * group index is saved, the log line is recorded and the program restarts, with the caller's Steps
 * called at fixed points.
 */
#include "control/paramgroupswitch.h"

#include "systemcommand.h"
#include "params/systemparam.h"
#include "base/texttable.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <utility>

namespace {

constexpr int kRestoredRow = 286;  // "参数组还原为%1"
constexpr char kGroupDatabase[] = "PARAM.db";
constexpr char kStagingFolder[] = ".paraGroup-staging";
constexpr char kPreviousFolder[] = ".paraGroup-previous";

// A step the caller left empty is skipped.
void call(const std::function<void()> &step)
{
    if (step)
        step();
}

// Returns true when nothing is there. A symbolic link, even one to a folder, is removed as a link,
// which leaves its target's contents alone. A real folder is removed with its whole tree.
bool removeEntry(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return true;
    return info.isDir() && !info.isSymLink() ? QDir(path).removeRecursively() : QFile::remove(path);
}

// Replaces working entries by the staged ones. Each entry moves by a
// rename, so a file is never seen half written; what it replaces is kept
// aside until every entry is in place, and put back when one fails.
class Swap
{
public:
    using Move = std::function<bool(const QString &from, const QString &to)>;

    // With no move given, a plain rename is used.
    Swap(QDir work, QDir staging, QDir previous, Move move)
        : work(std::move(work)), staging(std::move(staging)), previous(std::move(previous)), move(std::move(move))
    {
        if (!this->move)
            this->move = [](const QString &from, const QString &to) { return QDir().rename(from, to); };
    }

    // Moves a working entry aside (when it exists).
    bool setAside(const QString &name)
    {
        // A missing or already set-aside entry needs nothing; setAside is reached both from the
        // template loop and from putInPlace.
        if (!QFileInfo::exists(work.filePath(name)) || setAsideNames.contains(name))
            return true;
        if (!move(work.filePath(name), previous.filePath(name)))
            return fail(QStringLiteral("cannot move %1 aside").arg(name));
        setAsideNames << name;
        return true;
    }

    bool putInPlace(const QString &name)
    {
        // The working entry leaves first, so the staged entry's rename never lands on an existing
        // entry.
        if (!setAside(name))
            return false;
        if (!move(staging.filePath(name), work.filePath(name)))
            return fail(QStringLiteral("cannot put %1 in place").arg(name));
        placedNames << name;
        return true;
    }

    void rollBack()
    {
        // Placed entries are removed before the set-aside ones return, because both use the same
        // names. An entry that cannot be renamed back stays in previous and is only logged.
        for (const QString &name : qAsConst(placedNames))
            removeEntry(work.filePath(name));
        for (const QString &name : qAsConst(setAsideNames)) {
            if (!move(previous.filePath(name), work.filePath(name)))
                qCritical("parameter group: %s could not be put back; it is in %s", qUtf8Printable(name),
                          qUtf8Printable(previous.path()));
        }
    }

private:
    bool fail(const QString &what)
    {
        qCritical("parameter group: %s", qUtf8Printable(what));
        return false;
    }

    const QDir work;
    const QDir staging;
    const QDir previous;
    Move move;
    QStringList setAsideNames;
    QStringList placedNames;
};

}  // namespace

QStringList ParamGroupSwitch::groupNames(const QString &groupsFolder)
{
    return QDir(groupsFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

ParamGroupSwitch::Result ParamGroupSwitch::switchTo(int index, SystemParam &record, const Settings &settings,
                                                    const Steps &steps)
{
    const QStringList names = groupNames(settings.groupsFolder);
    // With groups "A" and "B", index 1 names "B", while 2 or -1 names none.
    if (index < 0 || index >= names.size()) {
        qWarning("paramgroup index %d names no group (%d in %s); nothing changed", index, int(names.size()),
                 qUtf8Printable(settings.groupsFolder));
        return Result::NoSuchGroup;
    }
    const QString name = names.at(index);
    qInfo("paramgroup change to %s, index is %d", qUtf8Printable(name), index);
    // A group without its parameter database would leave the new instance
    // on the start-up defaults; such a group is refused before anything moves.
    if (!QFileInfo(QDir(QDir(settings.groupsFolder).filePath(name)), QString::fromLatin1(kGroupDatabase)).isFile()) {
        qWarning("parameter group %s holds no %s; nothing changed", qUtf8Printable(name), kGroupDatabase);
        return Result::BrokenGroup;
    }

    const QDir work(settings.workFolder);
    const QDir staging(work.filePath(QString::fromLatin1(kStagingFolder)));
    const QDir previous(work.filePath(QString::fromLatin1(kPreviousFolder)));
    // Leftovers of an earlier attempt are cleared so that staging holds only this group.
    SystemCommand::removeTree(staging.path());
    if (!SystemCommand::copyTree(QDir(settings.groupsFolder).filePath(name), staging.path())) {
        qCritical("parameter group %s could not be copied; nothing changed", qUtf8Printable(name));
        SystemCommand::removeTree(staging.path());
        return Result::CopyFailed;
    }

    // From here on the working files change, so the databases are closed first.
    call(steps.closeDatabases);
    // previous is emptied and made again as the place for the entries set aside.
    SystemCommand::removeTree(previous.path());
    QDir().mkpath(previous.path());
    Swap swap(work, staging, previous, settings.moveEntry);
    bool swapped = true;
    // The templates of every camera and position in use are the group's
    // alone: one the group does not have must not survive from the old one.
    for (int c = 1; c <= settings.cameraCount && swapped; ++c) {
        // With 2 cameras and 3 positions this sets aside cammer11 to cammer13 and cammer21 to
        // cammer23. Those the group stages come back in its version; the rest disappear with
        // previous on success.
        for (int d = 1; d <= settings.positionCount && swapped; ++d)
            swapped = swap.setAside(QStringLiteral("cammer%1%2").arg(c).arg(d));
    }
    // The groups themselves and the switch's own folders are never replaced
    // by a group's entry of the same name.
    const QStringList untouchable = {QFileInfo(settings.groupsFolder).fileName(), QString::fromLatin1(kStagingFolder),
                                     QString::fromLatin1(kPreviousFolder)};
    // Hidden entries are listed too, so the group's dot-files are swapped like the others.
    const QStringList staged = staging.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    for (const QString &entry : staged) {
        if (!swapped)
            break;
        if (untouchable.contains(entry)) {
            qWarning("parameter group %s: its entry %s is left out", qUtf8Printable(name), qUtf8Printable(entry));
            continue;
        }
        swapped = swap.putInPlace(entry);
    }
    // previous is left on a failed swap, so an entry that could not be put back is still there.
    if (!swapped) {
        swap.rollBack();
        SystemCommand::removeTree(staging.path());
        call(steps.reopenDatabases);
        qCritical("parameter group %s not switched; the working files are as they were", qUtf8Printable(name));
        return Result::SwapFailed;
    }
    // The old entries are dropped only now; until this point they were the way back.
    SystemCommand::removeTree(previous.path());
    SystemCommand::removeTree(staging.path());

    // The index is saved only after every entry is in place.
    record.paramGroup = index;
    SystemParam::SaveGroupIndex(&record);
    if (steps.record)
        steps.record(textRow(kRestoredRow).arg(name));
    // The databases are closed a second time after the record step, so nothing is left open across
    // the pause and the restart.
    call(steps.closeDatabases);
    // qMax turns a negative setting into no wait rather than a huge unsigned one.
    QThread::msleep(static_cast<unsigned long>(qMax(settings.settleMs, 0)));
    call(steps.beforeRestart);
    SystemCommand::restartProgram();
    call(steps.quit);
    return Result::Switched;
}
