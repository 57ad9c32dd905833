/*
 * Tests the two keypads: NumCharInput, the shared on-screen keyboard, and NumberKeyPad, a field's
 * digit pad. KeyboardTest makes the keyboard type into a text Edit set as the host's current edit,
 * because keys act only on the current edit. The helper row reads key captions, so the tests
 * follow layout switches made by the shift and symbol keys. The NumberKeyPad tests check the pad's
 * key grid and that a pad outlives its field without acting on it.
 */
#include "widgetfixture.h"

#include "widgets/controls/colorbutton.h"
#include "widgets/controls/edit.h"
#include "widgets/keypads/numberkeypad.h"
#include "widgets/keypads/numcharinput.h"

#include <QtTest/QTest>

namespace {

// The shared keyboard typing into a text field that is the current edit.
class KeyboardTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        field = std::make_unique<Edit>(6, nullptr);
        // The field is made current before the keyboard exists, so its first key already has a
        // target.
        host.setCurrentEdit(field.get());
        keyboard = std::make_unique<NumCharInput>();
        keyboard->show();
    }
    void TearDown() override
    {
        // The current edit is cleared before the keyboard and field are destroyed, so the host
        // never holds a dead pointer.
        host.setCurrentEdit(nullptr);
        keyboard.reset();
        field.reset();
        WidgetTest::TearDown();
    }
    void tap(QAbstractButton *key) { QTest::mouseClick(key, Qt::LeftButton); }
    void tapCharacter(int id) { tap(keyboard->characterKey(id)); }
    // row concatenates the captions of keys from and to, both ends inclusive.
    QString row(int from, int to) const
    {
        QString characters;
        for (int id = from; id <= to; ++id)
            characters += keyboard->characterKey(id)->text();
        return characters;
    }

    std::unique_ptr<Edit> field;
    std::unique_ptr<NumCharInput> keyboard;
};

// In the small-letter layout, keys 11 to 20 read "qwertyuiop" and 21 is the first key of
// "asdfghjkl", so 21 types 'a' and 11 types 'q'.
constexpr int kKeyA = 21;
constexpr int kKeyQ = 11;

}  // namespace

TEST_F(KeyboardTest, KeysSitInFourRowsBesideTheWideKeys)
{
    EXPECT_EQ(keyboard->size(), QSize(785, 295));
    EXPECT_EQ(keyboard->characterKey(0)->geometry(), QRect(10, 10, 65, 65));
    // Keys are 65 px wide at a 70 px pitch, so key 10 sits at 10 + 10 × 70 = 710.
    EXPECT_EQ(keyboard->characterKey(10)->geometry(), QRect(710, 10, 65, 65));
    EXPECT_EQ(keyboard->characterKey(11)->geometry(), QRect(42, 80, 65, 65));
    EXPECT_EQ(keyboard->characterKey(21)->geometry(), QRect(62, 150, 65, 65));
    // Rows start at y 10, 80, 150 and 220, and 220 + 65 + 10 gives the height of 295. Key 36 is
    // the seventh key of the row 30 to 36, which starts at x 106.
    EXPECT_EQ(keyboard->characterKey(36)->geometry(), QRect(106 + 6 * 70, 220, 65, 65));
    EXPECT_EQ(keyboard->symbolKey()->geometry(), QRect(695, 150, 80, 65));
    EXPECT_EQ(keyboard->shiftKey()->geometry(), QRect(10, 220, 80, 65));
    EXPECT_EQ(keyboard->backspaceKey()->geometry(), QRect(605, 220, 80, 65));
    EXPECT_EQ(keyboard->okKey()->geometry(), QRect(695, 220, 80, 65));
    EXPECT_EQ(row(0, 10), QStringLiteral("1234567890_"));
    EXPECT_EQ(keyboard->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(keyboard->characterKey(5)->focusPolicy(), Qt::NoFocus);
}

TEST_F(KeyboardTest, AThenShiftThenAGivesSmallThenCapital)
{
    tapCharacter(kKeyA);
    tap(keyboard->shiftKey());
    tapCharacter(kKeyA);
    EXPECT_EQ(field->text(), QStringLiteral("aA"));
    EXPECT_EQ(field->cursorPosition(), 2);
    // While capitals are shown, the shift key's caption changes.
    EXPECT_EQ(keyboard->shiftKey()->text(), QStringLiteral("小写"));
    tap(keyboard->shiftKey());
    EXPECT_EQ(row(11, 20), QStringLiteral("qwertyuiop"));
    EXPECT_EQ(keyboard->shiftKey()->text(), QStringLiteral("大写"));
}

TEST_F(KeyboardTest, SymbolLayoutGivesPunctuationAndTogglesBackToSmallLetters)
{
    tap(keyboard->symbolKey());
    EXPECT_EQ(row(11, 20), QStringLiteral("-=[]\\;',./"));
    EXPECT_EQ(row(21, 29), QStringLiteral("@#$%^?*()"));
    EXPECT_EQ(row(30, 36), QStringLiteral("`~!{}:\""));
    EXPECT_EQ(row(0, 10), QStringLiteral("1234567890_"));
    EXPECT_EQ(keyboard->symbolKey()->text(), QStringLiteral("字符"));
    tapCharacter(kKeyQ);
    // In the symbol layout, key 11 types '-', the first character of its row.
    EXPECT_EQ(field->text(), QStringLiteral("-"));

    tap(keyboard->symbolKey());
    EXPECT_EQ(row(11, 20), QStringLiteral("qwertyuiop"));
    EXPECT_EQ(row(21, 29), QStringLiteral("asdfghjkl"));
    EXPECT_EQ(row(30, 36), QStringLiteral("zxcvbnm"));
    EXPECT_EQ(keyboard->symbolKey()->text(), QStringLiteral("符号"));
}

TEST_F(KeyboardTest, ShiftInThePunctuationLayoutGivesCapitals)
{
    tap(keyboard->symbolKey());
    tap(keyboard->shiftKey());
    // Shift from the symbol layout shows capitals and restores the symbol key's caption.
    EXPECT_EQ(row(30, 36), QStringLiteral("ZXCVBNM"));
    EXPECT_EQ(keyboard->symbolKey()->text(), QStringLiteral("符号"));
}

TEST_F(KeyboardTest, EveryShowingStartsWithSmallLettersInTheCurrentLanguage)
{
    tap(keyboard->shiftKey());
    ASSERT_EQ(row(11, 20), QStringLiteral("QWERTYUIOP"));
    keyboard->HideUpdate();
    EXPECT_FALSE(keyboard->isVisible());
    // The global Language is changed while the keyboard is hidden; the next show applies it to the
    // captions.
    Language = LangEnglish;
    keyboard->show();
    EXPECT_EQ(row(11, 20), QStringLiteral("qwertyuiop"));
    EXPECT_EQ(keyboard->keyLayout(), NumCharInput::Layout::SmallLetters);
    EXPECT_EQ(keyboard->shiftKey()->text(), QStringLiteral("Lower"));
    EXPECT_EQ(keyboard->symbolKey()->text(), QStringLiteral("symbol"));

    tap(keyboard->symbolKey());
    keyboard->hide();
    keyboard->show();
    // A hide and show also drops the symbol layout and returns to small letters.
    EXPECT_EQ(keyboard->keyLayout(), NumCharInput::Layout::SmallLetters);
}

TEST_F(KeyboardTest, BackspaceLeavesTheCursorOnePlaceBeforeTheEnd)
{
    field->setText(QStringLiteral("abc"));
    tap(keyboard->backspaceKey());
    EXPECT_EQ(field->text(), QStringLiteral("ab"));
    // After Backspace the cursor sits one place before the end of "ab", not at its end.
    EXPECT_EQ(field->cursorPosition(), 1);
    tap(keyboard->backspaceKey());
    tap(keyboard->backspaceKey());
    tap(keyboard->backspaceKey());
    EXPECT_EQ(field->text(), QString());
}

TEST_F(KeyboardTest, OkHidesTheKeyboardAndLeavesTheFieldAlone)
{
    field->setText(QStringLiteral("x"));
    tap(keyboard->okKey());
    EXPECT_FALSE(keyboard->isVisible());
    EXPECT_EQ(host.currentEdit(), field.get());
    EXPECT_EQ(field->text(), QStringLiteral("x"));
}

TEST_F(KeyboardTest, KeysWithoutACurrentEditDoNothing)
{
    host.setCurrentEdit(nullptr);
    tapCharacter(kKeyA);
    tap(keyboard->backspaceKey());
    // With no current edit, character and Backspace taps change nothing.
    EXPECT_EQ(field->text(), QString());
}

using NumberKeyPadTest = WidgetTest;

TEST_F(NumberKeyPadTest, KeysSitInThreeRowsWithBackspaceAndOkLast)
{
    Edit field(9, nullptr);
    NumberKeyPad pad(&field);
    EXPECT_EQ(pad.size(), QSize(427, 230));
    EXPECT_TRUE(pad.firstKey);
    EXPECT_EQ(pad.focusPolicy(), Qt::NoFocus);
    QStringList texts;
    QList<QRect> places;
    // The check relies on findChildren returning keys in creation order.
    for (ColorButton *key : pad.findChildren<ColorButton *>()) {
        if (!key->isVisibleTo(&pad))
            continue;  // the sign key, for fields that go below zero
        texts << key->text();
        places << key->geometry();
    }
    EXPECT_EQ(texts, (QStringList{"1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "退格", "确定"}));
    EXPECT_FALSE(pad.signKey()->isVisibleTo(&pad));
    EXPECT_EQ(places.at(0), QRect(5, 5, 100, 70));
    EXPECT_EQ(places.at(7), QRect(323, 81, 100, 70));
    EXPECT_EQ(places.at(9), QRect(111, 157, 100, 70));
    // Keys are 100 × 70 on a grid of four columns with pitch 106 and three rows with pitch 76.
    // "8", at index 7, lands in row 1, column 3: x 5 + 3 × 106 = 323 and y 5 + 76 = 81.
    EXPECT_EQ(places.at(11), QRect(323, 157, 100, 70));
}

TEST_F(NumberKeyPadTest, AKeypadWhoseFieldIsGoneIgnoresItsKeys)
{
    auto field = std::make_unique<Edit>(9, nullptr);
    QWidget host;
    auto *pad = new NumberKeyPad(field.get());
    // The pad is owned by the local host widget, and the field is destroyed while the pad still
    // exists.
    pad->setParent(&host);
    field.reset();
    pad->setContent(3);
    pad->eraseContent();
    // Destroying the field resets the pad's target to null, and key presses do nothing.
    EXPECT_EQ(pad->target, nullptr);
}
