/*
 * Tests switching the working parameters to a stored group under paraGroup. SetUp makes three
 * groups, each with a PARAM.db and a cammer11 template, next to working files and count.txt. It
 * also replaces each step the switch calls (closing and reopening databases, recording,
 * restarting, quitting) with a lambda that appends to log, so tests can check which steps ran and
 * in what order. Failure tests compare folder snapshots before and after to show nothing changed.
 * A refusal before closing anything leaves the log empty. A successful switch records the new
 * index and ends with a restart and quit.
 */
#include "foldersnapshot.h"
#include "control/paramgroupswitch.h"
#include "systemcommand.h"
#include "params/systemparam.h"
#include "base/texttable.h"
#include "workdir.h"

namespace {

class ParamGroupSwitchTest : public WorkDirTest
{
protected:
    void SetUp() override
    {
        WorkDirTest::SetUp();
        // Fills the text table so textRow(286) can build the expected record line.
        fillTextTable();
        for (const char *group : {"alpha", "beta", "Gamma"}) {
            writeFile(QStringLiteral("paraGroup/%1/PARAM.db").arg(group), QByteArray("params of ") + group);
            writeFile(QStringLiteral("paraGroup/%1/cammer11/template0.bmp").arg(group), QByteArray("t11 ") + group);
        }
        writeFile("PARAM.db", "working params");
        writeFile("cammer11/template0.bmp", "working t11");
        writeFile("cammer11/template1.bmp", "working second sample");
        writeFile("cammer12/template0.bmp", "working t12");
        // count.txt belongs to no group, so its content shows what a switch leaves alone.
        writeFile("count.txt", "1 0 ");
        record = makeDefaultSystemParam();
        record.paramGroup = 0;
        settings.cameraCount = 1;
        // With one camera and two positions, cammer11 and cammer12 count as positions in use,
        // which is why a group lacking cammer12 removes it.
        settings.positionCount = 2;
        settings.settleMs = 0;
        // Logging PARAM.db's content at each close shows whether the files were swapped before or
        // after the databases closed.
        steps.closeDatabases = [this] {
            log << QStringLiteral("close, PARAM.db holds ") + readFile("PARAM.db");
        };
        steps.reopenDatabases = [this] { log << QStringLiteral("reopen"); };
        steps.record = [this](const QString &line) { log << QStringLiteral("record ") + line; };
        steps.beforeRestart = [this] { log << QStringLiteral("before restart"); };
        steps.quit = [this] { log << QStringLiteral("quit"); };
    }

    ParamGroupSwitch::Result switchTo(int index)
    {
        return ParamGroupSwitch::switchTo(index, record, settings, steps);
    }

    SystemParam record{};
    ParamGroupSwitch::Settings settings;
    ParamGroupSwitch::Steps steps;
    QStringList log;
};

TEST_F(ParamGroupSwitchTest, GroupsAreTheFoldersSortedCaseSensitively)
{
    writeFile("paraGroup/not-a-folder.txt", "x");
    // The text file is not a group, and uppercase sorts before lowercase, so index 0 is "Gamma", 1
    // "alpha" and 2 "beta".
    EXPECT_EQ(ParamGroupSwitch::groupNames(path("paraGroup")), (QStringList{"Gamma", "alpha", "beta"}));
}

TEST_F(ParamGroupSwitchTest, AnIndexBeyondTheGroupsChangesNothing)
{
    const auto before = folderSnapshot(root());
    // 3 is one past the last group, -1 is below the first, and 65535 is far out.
    for (const int index : {3, -1, 65535}) {
        EXPECT_EQ(switchTo(index), ParamGroupSwitch::Result::NoSuchGroup) << index;
        EXPECT_EQ(folderSnapshot(root()), before) << index;
    }
    EXPECT_TRUE(log.isEmpty()) << log.join('\n').toStdString();
    EXPECT_EQ(record.paramGroup, 0);
}

TEST_F(ParamGroupSwitchTest, AGroupWithoutItsParameterDatabaseChangesNothing)
{
    QFile::remove(path("paraGroup/beta/PARAM.db"));
    const auto before = folderSnapshot(root());
    // Index 2 is "beta", whose PARAM.db was removed; the switch refuses before closing the
    // databases, so no step runs.
    EXPECT_EQ(switchTo(2), ParamGroupSwitch::Result::BrokenGroup);
    EXPECT_EQ(folderSnapshot(root()), before);
    EXPECT_TRUE(log.isEmpty()) << log.join('\n').toStdString();
    EXPECT_EQ(record.paramGroup, 0);
}

TEST_F(ParamGroupSwitchTest, TheGroupReplacesTheWorkingFilesAfterTheDatabasesClosed)
{
    ASSERT_EQ(switchTo(2), ParamGroupSwitch::Result::Switched);  // "beta"
    EXPECT_EQ(readFile("PARAM.db"), QStringLiteral("params of beta"));
    EXPECT_EQ(readFile("cammer11/template0.bmp"), QStringLiteral("t11 beta"));
    // template1.bmp existed only in the working folder; the group's template folder replaces the
    // working one whole.
    EXPECT_FALSE(QFileInfo::exists(path("cammer11/template1.bmp"))) << "the group's templates alone";
    EXPECT_FALSE(QFileInfo::exists(path("cammer12"))) << "a position in use without templates in the group";
    EXPECT_EQ(readFile("count.txt"), QStringLiteral("1 0 ")) << "what the group does not hold stays";
    EXPECT_EQ(readFile("paraGroup/beta/PARAM.db"), QStringLiteral("params of beta")) << "the group itself stays";
    EXPECT_FALSE(QFileInfo::exists(path(".paraGroup-staging")));
    EXPECT_FALSE(QFileInfo::exists(path(".paraGroup-previous")));
    EXPECT_EQ(record.paramGroup, 2);
    EXPECT_EQ(readFile("sysadd.txt").trimmed(), QStringLiteral("2"));
    // The close step runs twice: before the swap, with the working PARAM.db, and again after the
    // record line, with the group's file in place, before the restart and quit.
    EXPECT_EQ(log, (QStringList{QStringLiteral("close, PARAM.db holds working params"),
                                QStringLiteral("record ") + textRow(286).arg("beta"),
                                QStringLiteral("close, PARAM.db holds params of beta"), QStringLiteral("before restart"),
                                QStringLiteral("quit")}));
    EXPECT_TRUE(readFile(SystemCommand::recordFilePath()).contains(QStringLiteral("(own restart")))
        << "the restart goes through the host-command layer, and a process without a restarter only records it";
}

TEST_F(ParamGroupSwitchTest, AGroupThatCannotBeCopiedChangesNothing)
{
    // A file where the copy of the group would be made.
    writeFile(".paraGroup-staging", "in the way");
    const auto before = folderSnapshot(root());
    // Index 1 is "alpha"; the copy fails before any database is closed, so the record index also
    // stays 0.
    EXPECT_EQ(switchTo(1), ParamGroupSwitch::Result::CopyFailed);
    EXPECT_EQ(folderSnapshot(root()), before);
    EXPECT_TRUE(log.isEmpty()) << "the databases stay open";
    EXPECT_EQ(record.paramGroup, 0);
}

TEST_F(ParamGroupSwitchTest, AGroupNeverReplacesTheGroups)
{
    // A group holding its own paraGroup folder must not overwrite the real groups when its
    // contents move in.
    writeFile("paraGroup/alpha/paraGroup/alpha/PARAM.db", "nested");
    ASSERT_EQ(switchTo(1), ParamGroupSwitch::Result::Switched);
    EXPECT_EQ(ParamGroupSwitch::groupNames(path("paraGroup")), (QStringList{"Gamma", "alpha", "beta"}));
    EXPECT_EQ(readFile("paraGroup/alpha/PARAM.db"), QStringLiteral("params of alpha"));
    EXPECT_EQ(readFile("PARAM.db"), QStringLiteral("params of alpha"));
}

TEST_F(ParamGroupSwitchTest, AReplacementThatFailsHalfWayIsRolledBack)
{
    const auto before = folderSnapshot(root());
    // PARAM.db is in place and the templates are set aside when the
    // group's template folder cannot be moved in.
    settings.moveEntry = [](const QString &from, const QString &to) {
        // Only moving the staged cammer11 into place fails; PARAM.db has by then moved in and the
        // working templates are set aside, so the rollback has to undo both.
        if (to.endsWith(QStringLiteral("/cammer11")) && from.contains(QStringLiteral("staging")))
            return false;
        return QDir().rename(from, to);
    };
    EXPECT_EQ(switchTo(1), ParamGroupSwitch::Result::SwapFailed);
    EXPECT_EQ(folderSnapshot(root()), before);
    // After the rollback the databases are reopened on the restored files; no record, restart or
    // quit follows.
    EXPECT_EQ(log, (QStringList{QStringLiteral("close, PARAM.db holds working params"), QStringLiteral("reopen")}));
    EXPECT_EQ(record.paramGroup, 0);
}

}  // namespace
