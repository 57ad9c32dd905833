/*
 * Tests the login rules as plain functions and the inputbox dialog that applies them. The rules
 * are loginLevel, advancedCode and userPassword, and the dialog puts the level it works out into
 * host.userLevel(). Level 2 comes from the technician code, level 1 from the stored user password,
 * and 0 from anything else. LoginBoxTest points the global gpSystemParam at its own record for
 * each test, and setPassword writes into that record, so every inputbox a test builds reads the
 * password the test chose. The record is handed back to the saved pointer in TearDown.
 */
#include "widgetfixture.h"

#include "widgets/dialogs/dialogbuttons.h"
#include "widgets/controls/edit.h"
#include "widgets/dialogs/inputbox.h"
#include "widgets/dialogs/loginrules.h"
#include "params/systemparam.h"

#include <QDateTime>
#include <QSignalSpy>

#include <cstring>

namespace {

// 5 March, 14:07: the hourly suffix is "030514".
const QDateTime kNow(QDate(2024, 3, 5), QTime(14, 7, 30));

// The boxes are locals of the test body, so they are gone before TearDown puts the old
// gpSystemParam back.
class LoginBoxTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        record = makeDefaultSystemParam();
        // Kept so TearDown can restore the global, and no later test sees a pointer to this
        // fixture's record.
        saved = gpSystemParam;
        gpSystemParam = &record;
    }
    void TearDown() override
    {
        gpSystemParam = saved;
        WidgetTest::TearDown();
    }
    void setPassword(const char *password, bool inUse)
    {
        // Clearing first means a short password leaves no bytes of an earlier, longer one behind
        // its terminator. It also keeps the last byte zero when strncpy fills the field
        // completely.
        std::memset(record.password, 0, sizeof(record.password));
        std::strncpy(record.password, password, sizeof(record.password) - 1);
        record.isPswUsed = inUse ? 1 : 0;
    }
    // Types into the box's field and presses OK.
    bool tryLogin(inputbox &box, const QString &entry)
    {
        box.passwordField()->setText(entry);
        // The spy must exist before accept() to see the signal; a refused entry emits nothing, so
        // the count stays 0.
        QSignalSpy accepted(&box, &QDialog::accepted);
        box.accept();
        return accepted.count() == 1;
    }

    SystemParam record{};
    SystemParam *saved = nullptr;
};

}  // namespace

// With passwords off, the bare code 5861 gives level 2; with them on, only the code plus this
// hour's suffix does. The user password gives level 1, and an entry equal to both gives the higher
// level. There is no trimming, and an empty entry matches an empty password.
TEST(LoginRules, AdvancedCodeAndUserPasswordGiveTheirLevels)
{
    const struct {
        const char *entered;
        bool inUse;
        const char *password;
        int level;
    } cases[] = {
        {"5861", false, "1234", 2},
        {"5861030514", false, "1234", 0},  // the suffix only counts while passwords are in use
        {"5861030514", true, "1234", 2},
        {"5861", true, "1234", 0},         // the bare code is then just another text
        {"5861", true, "5861", 1},
        {"5861030513", true, "1234", 0},   // last hour's code
        {"1234", false, "1234", 1},
        {"1234", true, "1234", 1},
        {"5861", false, "5861", 2},        // equal to both: the higher level
        {"", false, "", 1},                // empty password, empty entry
        {"12345", false, "1234", 0},
        {" 1234", false, "1234", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(loginLevel(QString::fromLatin1(c.entered), c.inUse, QString::fromLatin1(c.password), kNow), c.level)
            << c.entered << (c.inUse ? " (in use)" : "");
}

// The suffix is month, day and hour on a 24-hour clock; minutes are dropped, so 23:59 on 31
// December gives "123123".
TEST(LoginRules, TheHourlySuffixIsMonthDayAndTwentyFourHour)
{
    EXPECT_EQ(advancedCode(true, QDateTime(QDate(2024, 12, 31), QTime(23, 59))), QStringLiteral("5861123123"));
    EXPECT_EQ(advancedCode(true, QDateTime(QDate(2024, 1, 2), QTime(0, 0))), QStringLiteral("5861010200"));
    EXPECT_EQ(advancedCode(false, kNow), QStringLiteral("5861"));
}

// With no terminator, userPassword stops at the field's size, so its length equals
// sizeof(record.password).
TEST(LoginRules, PasswordIsReadToTheFirstZeroAndNeverPastItsField)
{
    SystemParam record = makeDefaultSystemParam();
    std::memset(record.password, 'x', sizeof(record.password));  // no terminator at all
    EXPECT_EQ(userPassword(record).length(), int(sizeof(record.password)));
    record.password[4] = '\0';
    EXPECT_EQ(userPassword(record), QStringLiteral("xxxx"));
}

TEST_F(LoginBoxTest, TheTechnicianCodeGivesTheAdvancedLevelWhenPasswordsAreOff)
{
    setPassword("1234", false);
    inputbox box(1);
    EXPECT_TRUE(tryLogin(box, QStringLiteral("5861")));
    EXPECT_EQ(host.userLevel(), 2);
    // A successful entry stays in the field and the prompt is set again.
    EXPECT_EQ(box.passwordField()->text(), QStringLiteral("5861"));  // left in the field
    EXPECT_EQ(box.passwordField()->placeholderText(), QStringLiteral("请输入密码！"));
}

TEST_F(LoginBoxTest, WithPasswordsInUseOnlyTheCodeOfThisHourGivesTheAdvancedLevel)
{
    setPassword("1234", true);
    inputbox box(1);
    EXPECT_FALSE(tryLogin(box, QStringLiteral("5861")));
    EXPECT_EQ(host.userLevel(), 0);
    // The box checks against the real clock, so the expected code is built from currentDateTime
    // too. If the hour turns between building it and logging in, one retry with a fresh code
    // covers it.
    const QString code = advancedCode(true, QDateTime::currentDateTime());
    if (!tryLogin(box, code)) {  // the hour may just have turned
        EXPECT_TRUE(tryLogin(box, advancedCode(true, QDateTime::currentDateTime())));
    }
    EXPECT_EQ(host.userLevel(), 2);
}

TEST_F(LoginBoxTest, TheUserPasswordGivesThePrimaryLevel)
{
    setPassword("2468", true);
    inputbox box(1);
    EXPECT_TRUE(tryLogin(box, QStringLiteral("2468")));
    EXPECT_EQ(host.userLevel(), 1);
}

TEST_F(LoginBoxTest, AFailedTryClearsTheFieldAndAskAgainThenASuccessLogsIn)
{
    setPassword("2468", false);
    // Starting at level 2 shows that a failed try lowers the level to 0 rather than only refusing
    // it.
    host.setUserLevel(2);
    inputbox box(1);
    EXPECT_FALSE(tryLogin(box, QStringLiteral("1111")));
    EXPECT_EQ(host.userLevel(), 0);
    EXPECT_TRUE(box.passwordField()->text().isEmpty());
    EXPECT_EQ(box.passwordField()->placeholderText(), QStringLiteral("密码错误，请重新输入！"));
    EXPECT_TRUE(tryLogin(box, QStringLiteral("2468")));
    EXPECT_EQ(host.userLevel(), 1);
    EXPECT_EQ(box.passwordField()->placeholderText(), QStringLiteral("请输入密码！"));
}

TEST_F(LoginBoxTest, AFailedTryThenCancelLeavesTheLevelTheFailureSet)
{
    setPassword("2468", false);
    // Cancelling after a failure does not bring back the level of 1 held before the box opened.
    host.setUserLevel(1);
    inputbox box(1);
    EXPECT_FALSE(tryLogin(box, QStringLiteral("0000")));
    QSignalSpy rejected(&box, &QDialog::rejected);
    box.reject();
    EXPECT_EQ(rejected.count(), 1);
    EXPECT_EQ(host.userLevel(), 0);
}

TEST_F(LoginBoxTest, CancelRightAwayLeavesTheLevelUnchanged)
{
    setPassword("2468", false);
    host.setUserLevel(2);
    inputbox box(1);
    // Cancel clears what was typed but leaves the level alone.
    box.passwordField()->setText(QStringLiteral("99"));
    box.reject();
    EXPECT_EQ(host.userLevel(), 2);
    EXPECT_TRUE(box.passwordField()->text().isEmpty());
    EXPECT_EQ(box.result(), QDialog::Rejected);
}

TEST_F(LoginBoxTest, WithoutParametersOnlyTheTechnicianCodeWorks)
{
    // With no parameters there is no stored password, so even an empty entry fails while the code
    // still gives level 2. TearDown restores the saved pointer all the same.
    gpSystemParam = nullptr;
    inputbox box(1);
    EXPECT_FALSE(tryLogin(box, QString()));
    EXPECT_EQ(host.userLevel(), 0);
    EXPECT_TRUE(tryLogin(box, QStringLiteral("5861")));
    EXPECT_EQ(host.userLevel(), 2);
}

TEST_F(LoginBoxTest, BoxIsCentredWithAMaskedKeypadFieldAndTwoButtons)
{
    inputbox box(1);
    // Centred in a 1753 x 1017 area: 876 - 375 = 501 across and 508 - 275 = 233 down.
    EXPECT_EQ(box.geometry(), QRect(1753 / 2 - 375, 1017 / 2 - 275, 750, 550));
    EXPECT_EQ(box.objectName(), QStringLiteral("inputbox"));
    EXPECT_FALSE(box.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(box.windowFlags() & Qt::FramelessWindowHint);
    Edit *field = box.passwordField();
    EXPECT_EQ(field->geometry(), QRect(100, 230, 550, 60));
    EXPECT_EQ(field->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(field->loginMode);
    EXPECT_EQ(field->editFlags(), 1 | 4);
    EXPECT_EQ(field->placeholderText(), QStringLiteral("请输入密码"));
    EXPECT_EQ(box.findChild<cancelbtn *>()->geometry(), QRect(225, 395, 135, 60));
    EXPECT_EQ(box.findChild<okbtn *>()->geometry(), QRect(390, 395, 135, 60));
}

TEST_F(LoginBoxTest, AnAnsweredBoxReturnsTheAnswerAndGrantsNothing)
{
    // The hook answers only boxes of kind "inputbox". exec() then returns the scripted answer
    // without checking any entry, so the level stays 0.
    ModalHook::install([](const QString &kind, const QString &) -> std::optional<int> {
        return kind == QLatin1String("inputbox") ? std::optional<int>(ModalHook::kAnswerOk) : std::nullopt;
    });
    inputbox box(1);
    EXPECT_EQ(box.exec(), ModalHook::kAnswerOk);
    EXPECT_EQ(host.userLevel(), 0);
}
