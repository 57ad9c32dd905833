// Damaged or out-of-range parameters are told to the operator once at start;
// the program runs on values its settings pages allow, and the stored rows
// stay as they are until the operator saves.
#include "base/operatornotices.h"
#include "paramfixture.h"

#include <QFile>

namespace {

using DamagedParams = ParamStoreTest;

// Read as 0, the text inverted every output level: the press stood still with
// the board at 0x000 and nobody was told.
TEST_F(DamagedParams, ATokenThatIsNoNumberLeavesTheRestOfItsRowAtFactoryValuesAndIsTold)
{
    const QString damaged = QStringLiteral("0 0 0 0 on 1 1 0 1 0 0 0 0 0 1 0 0 0 0 0");
    setRow("system7", damaged);
    OperatorNotices::instance().take();
    const SystemParam &p = load();
    for (int n = 0; n < kMachineOutputs; ++n)
        EXPECT_EQ(p.outputInitState[n], 1) << "output " << n + 1 << " keeps its idle level";
    EXPECT_EQ(manager->loaded().params.damagedRows, QStringList{QStringLiteral("system7")});
    const QStringList notices = OperatorNotices::instance().take();
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices.first().contains(QStringLiteral("system7")));
    EXPECT_EQ(row("system7").toString(), damaged) << "the stored row stays until the operator saves";
}

// A delay of 2147483647 tenths held the cycle for ever.
TEST_F(DamagedParams, AValueOutsideItsPagesRangeIsHeldToItAndToldOnce)
{
    const QString stored = QStringLiteral("0 2147483647 0 0 0 0 0 0");
    setRow("trigInDelay", stored);
    setRow("system7", "0 0 0 0 2 1 1 0 1 0 0 0 0 0 1 0 0 0 0 0");
    OperatorNotices::instance().take();
    const SystemParam &p = load();
    EXPECT_EQ(p.trigInDelay[1], 10000) << "the most the system page allows";
    EXPECT_EQ(p.outputInitState[0], 1) << "an idle level is 0 or 1";
    EXPECT_EQ(manager->loaded().params.outOfRange,
              (QStringList{QStringLiteral("trigInDelay[1] 2147483647 (0..10000, 10000 used)"),
                           QStringLiteral("outputInitState[0] 2 (0..1, 1 used)")}));
    const QStringList notices = OperatorNotices::instance().take();
    ASSERT_EQ(notices.size(), 1) << "told once";
    EXPECT_TRUE(notices.first().contains(QStringLiteral("trigInDelay[1] 2147483647")));
    EXPECT_EQ(row("trigInDelay").toString(), stored);
}

TEST_F(DamagedParams, ValuesWithinTheirRangesTellNothing)
{
    OperatorNotices::instance().take();
    load();
    EXPECT_TRUE(manager->loaded().params.outOfRange.isEmpty()) << manager->loaded().params.outOfRange.join(", ").toStdString();
    EXPECT_TRUE(manager->loaded().detectionSettingsTrusted());
    EXPECT_TRUE(OperatorNotices::instance().pending().isEmpty());
}

// The file's rows may still read while SQLite finds it damaged: its detection
// settings are not trusted either way.
TEST_F(DamagedParams, AParameterFileThatIsCutIsNotTrustedAndIsLeftAsItIs)
{
    QFile file(path("PARAM.db"));
    const qint64 half = file.size() / 2;
    ASSERT_TRUE(file.resize(half));
    OperatorNotices::instance().take();
    load();
    EXPECT_FALSE(manager->loaded().detectionSettingsTrusted());
    EXPECT_EQ(QFile(path("PARAM.db")).size(), half);
    const QStringList notices = OperatorNotices::instance().take();
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices.first().startsWith(textRow(1)));
}

}  // namespace
