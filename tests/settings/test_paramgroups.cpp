// Backing up, restoring and deleting parameter groups as the advanced page
// runs them, on a working folder made by the setup tool.
#include "maintenancefixture.h"

#include "../control/foldersnapshot.h"
#include "settings/applysystemparam.h"
#include "settings/paramgroupactions.h"
#include "settings/paramgroups.h"
#include "base/texttable.h"

#include <QDir>
#include <QFileInfo>

namespace {

// One camera with two positions. Only position 1 gets a template in the working folder cammer11,
// so a backup has exactly one position to copy.
class ParamGroupsTest : public MaintenanceTest
{
protected:
    void SetUp() override
    {
        MaintenanceTest::SetUp();
        host.cameras = 1;
        host.positions = 2;
        writeFile("cammer11/template0.bmp", "working t11");
    }

    // Returns the new group's index, or -1 when the backup is refused. Null parents let it run
    // without widgets.
    int backup(const QString &name) { return ParamGroupActions::backup(nullptr, nullptr, name); }
    QStringList boxes() const { return prompts; }
};

TEST_F(ParamGroupsTest, BackupCopiesTheDatabaseAndTemplatesAndStoresTheIndex)
{
    const int index = backup(QStringLiteral("g1"));
    // The returned index is the same one ParamGroups gives when looking up the name.
    EXPECT_EQ(index, ParamGroups().indexOf(QStringLiteral("g1")));
    ASSERT_GE(index, 0);
    EXPECT_TRUE(QFileInfo(path("paraGroup/g1/PARAM.db")).isFile());
    EXPECT_EQ(readFile("paraGroup/g1/cammer11/template0.bmp"), QStringLiteral("working t11"));
    EXPECT_FALSE(QFileInfo::exists(path("paraGroup/g1/cammer12"))) << "an untaught position has no folder";
    // The index is stored both in the active record and in sysadd.txt as decimal text.
    EXPECT_EQ(gpSystemParam->paramGroup, index);
    EXPECT_EQ(readFile("sysadd.txt").trimmed(), QString::number(index));
    EXPECT_EQ(prompts, QStringList{QStringLiteral("tipbox: ") + textRow(283)}) << "a new name: no overwrite question";
    // Listing hidden entries too means any leftover staging folder, even a dot-named one, would
    // show up here.
    EXPECT_EQ(QDir(path("paraGroup")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{"default", "g1"}))
        << "nothing left of the staging";
}

// The settings dialog holds the edit copy while the advanced page backs
// up: its OK afterwards finds nothing changed, so it neither asks nor logs,
// and the index stays the new one everywhere.
TEST_F(ParamGroupsTest, ABackupLeavesOneGroupIndexInTheRecordTheEditCopyAndTheFile)
{
    *gpSystemParamEdit = *gpSystemParam;
    const int before = gpSystemParam->paramGroup;
    const int index = backup(QStringLiteral("g1"));
    ASSERT_GE(index, 0);
    // Guarantees the backup actually changed the index, so the checks that follow are meaningful.
    ASSERT_NE(index, before);
    EXPECT_EQ(gpSystemParamEdit->paramGroup, index);

    prompts.clear();
    host.events.clear();
    // The edit copy already carries the new index, so applying finds no difference. There is no
    // row 234 question, no record, and the index is unchanged in both places.
    ApplySystemParam(nullptr);
    EXPECT_TRUE(prompts.filter(textRow(234)).isEmpty()) << prompts.join('\n').toStdString();
    EXPECT_TRUE(host.starting(QStringLiteral("record")).isEmpty()) << host.events.join('\n').toStdString();
    EXPECT_EQ(gpSystemParam->paramGroup, index);
    EXPECT_EQ(readFile("sysadd.txt").trimmed(), QString::number(index));
}

TEST_F(ParamGroupsTest, DeclinedOverwriteChangesNothing)
{
    ASSERT_GE(backup(QStringLiteral("g1")), 0);
    writeFile("cammer11/template0.bmp", "changed t11");
    const int group = gpSystemParam->paramGroup;
    // The snapshot taken before the refused overwrite must match afterwards, file for file.
    const auto before = folderSnapshot(path("paraGroup"));
    // Only the overwrite question, row 284, is refused. Any other prompt gets the default answer.
    answers[textRow(284)] = ModalHook::kAnswerCancel;
    EXPECT_EQ(backup(QStringLiteral("g1")), -1);
    EXPECT_EQ(folderSnapshot(path("paraGroup")), before);
    EXPECT_EQ(gpSystemParam->paramGroup, group);
}

TEST_F(ParamGroupsTest, AcceptedOverwriteReplacesTheGroupWhole)
{
    ASSERT_GE(backup(QStringLiteral("g1")), 0);
    // A file planted in the group must be gone after the overwrite: the group is replaced, not
    // merged.
    writeFile("paraGroup/g1/cammer21/stale.bmp", "from an older set-up");
    writeFile("cammer11/template0.bmp", "changed t11");
    EXPECT_GE(backup(QStringLiteral("g1")), 0);
    EXPECT_EQ(readFile("paraGroup/g1/cammer11/template0.bmp"), QStringLiteral("changed t11"));
    EXPECT_FALSE(QFileInfo::exists(path("paraGroup/g1/cammer21")));
    // Only the second backup targets an existing name, so the overwrite question appears once.
    EXPECT_EQ(prompts.filter(textRow(284)).size(), 1);
}

TEST_F(ParamGroupsTest, UnsafeOrReservedNamesAreRefusedWithoutTouchingTheGroups)
{
    // The whole root is snapshotted, since a name like ../x could write outside paraGroup.
    const auto before = folderSnapshot(root());
    // Refused names include path parts, both slash kinds, a semicolon, empty, dot names, a leading
    // dot, the reserved name default and a space. Each must give exactly one warning and -1.
    for (const QString &name : {QStringLiteral("../x"), QStringLiteral("a;b"), QString(), QStringLiteral("a/b"),
                                QStringLiteral("a\\b"), QStringLiteral(".."), QStringLiteral("."),
                                QStringLiteral(".hidden"), QStringLiteral("default"), QStringLiteral("a b")}) {
        prompts.clear();
        EXPECT_EQ(backup(name), -1) << name.toStdString();
        ASSERT_EQ(prompts.size(), 1) << name.toStdString();
        EXPECT_TRUE(prompts.first().startsWith(QStringLiteral("Warnbox: "))) << name.toStdString();
    }
    EXPECT_EQ(folderSnapshot(root()), before);
}

TEST_F(ParamGroupsTest, NamesOfAnyScriptWithDotsAndDashesAreAccepted)
{
    // Checks the name rule alone, without touching any files.
    for (const QString &name : {QStringLiteral("模具A_1"), QStringLiteral("v1.2-b"), QStringLiteral("Mould")})
        EXPECT_EQ(ParamGroups::checkName(name), ParamGroups::NameCheck::Ok) << name.toStdString();
}

TEST_F(ParamGroupsTest, TheDefaultGroupCannotBeDeleted)
{
    // Refusing to delete default is a warning with no question, and the folder stays.
    EXPECT_FALSE(ParamGroupActions::remove(nullptr, QStringLiteral("default")));
    EXPECT_TRUE(QFileInfo(path("paraGroup/default")).isDir());
    EXPECT_EQ(prompts.size(), 1);
    EXPECT_TRUE(prompts.first().startsWith(QStringLiteral("Warnbox: ")));
}

TEST_F(ParamGroupsTest, DeleteAsksAndRemovesTheGroupOnly)
{
    ASSERT_GE(backup(QStringLiteral("g1")), 0);
    const int group = gpSystemParam->paramGroup;
    // Refusing the question keeps the folder. Accepting it removes the folder.
    answer = ModalHook::kAnswerCancel;
    EXPECT_FALSE(ParamGroupActions::remove(nullptr, QStringLiteral("g1")));
    EXPECT_TRUE(QFileInfo::exists(path("paraGroup/g1")));
    answer = ModalHook::kAnswerOk;
    EXPECT_TRUE(ParamGroupActions::remove(nullptr, QStringLiteral("g1")));
    EXPECT_FALSE(QFileInfo::exists(path("paraGroup/g1")));
    EXPECT_EQ(gpSystemParam->paramGroup, group) << "the index is left as it was";
}

TEST_F(ParamGroupsTest, RestoreAsksThenSwitchesThroughTheWindow)
{
    ASSERT_GE(backup(QStringLiteral("g1")), 0);
    host.events.clear();
    // Restoring asks the row 285 question, then hands over to the window with the group's index in
    // a switch event.
    EXPECT_TRUE(ParamGroupActions::restore(nullptr, QStringLiteral("g1")));
    EXPECT_EQ(host.events, (QStringList{QStringLiteral("tipbox: ") + textRow(285),
                                        QStringLiteral("switch %1").arg(ParamGroups().indexOf(QStringLiteral("g1")))}));
}

TEST_F(ParamGroupsTest, AFailedRestoreIsReported)
{
    // Makes the window's switch fail. The failure must end with a warning prompt.
    maintenance.switchSucceeds = false;
    EXPECT_FALSE(ParamGroupActions::restore(nullptr, QStringLiteral("default")));
    ASSERT_FALSE(prompts.isEmpty());
    EXPECT_TRUE(prompts.last().startsWith(QStringLiteral("Warnbox: ")));
}

}  // namespace
