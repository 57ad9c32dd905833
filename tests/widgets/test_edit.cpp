/*
 * Exercises the Edit field and its keypads through the shared WidgetTest fixture. It covers the
 * placement arithmetic of keypadPosition, the text helpers appendKey and eraseKey, and the
 * clamping of numeric text. It also covers the focus-driven life of each field's own NumberKeyPad
 * and of the shared gpNumCharInput and gpNumberInput. Most tests build a real window, activate it,
 * focus a field and then click it with QTest, because a click on the focused field is what opens a
 * keypad and moving focus to another field closes it. The fixture's host records the current edit
 * that keypads type into, so tests check it after focus changes or deletion.
 */
#include "widgetfixture.h"

#include "widgets/controls/edit.h"
#include "widgets/keypads/keypadplacement.h"
#include "widgets/keypads/numberinput.h"
#include "widgets/keypads/numberkeypad.h"
#include "widgets/keypads/numcharinput.h"

#include <QSignalSpy>
#include <QtTest/QTest>

using EditTest = WidgetTest;

TEST(KeypadPlacement, OpensBelowTheFieldMovesLeftAndFlipsAboveNearTheBottom)
{
    // 427 by 230 is the NumberKeyPad size asserted in the keypad tests, so these cases predict the
    // live placement checked further down.
    const QSize pad(427, 230);
    const struct {
        const char *what;
        QRect field;
        QSize host;
        QPoint expected;
    } cases[] = {
        {"room below", {100, 100, 150, 50}, {1753, 1017}, {100, 155}},
        // 955 + 230 passes 1017 - 50, so the pad goes up: 955 - 230 - 45.
        {"near the dialog area's bottom", {100, 900, 150, 50}, {1753, 1017}, {100, 680}},
        {"past the right edge", {1500, 100, 150, 50}, {1753, 1017}, {1753 - 427, 155}},
        // Fits the dialog area but not the small host: its bottom is reached,
        // so the pad ends 5 px above the field.
        {"small host", {10, 300, 150, 50}, {800, 585}, {10, 355 - 230 - 50 - 10}},
        {"host bottom just left free", {10, 300, 150, 50}, {800, 586}, {10, 355}},
    };
    // keypadPosition takes the field rect, pad size, host size and the dialog area's height. With
    // room below, the pad sits 5 px under the field: 150 + 5 = 155. Past the right edge, x is
    // pulled in to 1753 - 427 = 1326. For the small host, 355 + 230 = 585 reaches the host height
    // of 585 and the pad flips, while a height of 586 leaves it below.
    for (const auto &c : cases)
        EXPECT_EQ(keypadPosition(c.field, pad, c.host, 1017), c.expected) << c.what;
}

TEST_F(EditTest, AppendKeyReplacesOrAppendsTheFirstCharacter)
{
    Edit edit(6, nullptr);
    // With the flag true the whole text becomes only the key's first character, so "ab" yields
    // "a"; with false the character is appended and the cursor ends at the text's end.
    edit.appendKey(QStringLiteral("ab"), true);
    EXPECT_EQ(edit.text(), QStringLiteral("a"));
    edit.appendKey(QStringLiteral("7"), false);
    EXPECT_EQ(edit.text(), QStringLiteral("a7"));
    EXPECT_EQ(edit.cursorPosition(), 2);
    // An empty key string leaves both text and cursor as they were.
    edit.appendKey(QString(), false);
    EXPECT_EQ(edit.text(), QStringLiteral("a7"));
}

TEST_F(EditTest, EraseKeyReportsOnlyWhenTheTextBecameEmpty)
{
    Edit edit(6, nullptr);
    edit.setText(QStringLiteral("ab"));
    bool emptied = false;
    edit.eraseKey(&emptied);
    EXPECT_EQ(edit.text(), QStringLiteral("a"));
    EXPECT_FALSE(emptied);
    // The second erase turns "a" into "", which is when the flag is set.
    edit.eraseKey(&emptied);
    EXPECT_TRUE(emptied);
    emptied = false;
    edit.eraseKey(&emptied);  // nothing left to erase
    EXPECT_EQ(edit.text(), QString());
    // Erasing on already empty text still sets the flag to true.
    EXPECT_TRUE(emptied);
}

TEST_F(EditTest, TextClampRewritesNumbersOnlyAndSwapsAReversedRange)
{
    Edit edit(9, nullptr);
    // With minimum and maximum still unset, numeric text is kept as typed.
    edit.setText(QStringLiteral("7000"));  // no range yet
    EXPECT_EQ(edit.text(), QStringLiteral("7000"));
    // The minimum is set above the maximum on purpose; the lines after the loop show the field
    // swaps them to 10 and 100.
    edit.minimum = 100;
    edit.maximum = 10;
    const struct {
        const char *typed;
        const char *shown;
    } cases[] = {{"5000", "100"}, {"3", "10"}, {"42", "42"}, {"abc", "abc"}, {"", ""}};
    for (const auto &c : cases) {
        edit.setText(QString::fromLatin1(c.typed));
        EXPECT_EQ(edit.text(), QString::fromLatin1(c.shown)) << c.typed;
    }
    EXPECT_EQ(edit.minimum, 10);
    EXPECT_EQ(edit.maximum, 100);
}

TEST_F(EditTest, IntValueIsZeroForText)
{
    Edit edit(9, nullptr);
    edit.setIntValue(-12);
    EXPECT_EQ(edit.text(), QStringLiteral("-12"));
    EXPECT_EQ(edit.intValue(), -12);
    edit.setText(QStringLiteral("x1"));
    // "x1" does not parse as an integer, so intValue falls back to 0.
    EXPECT_EQ(edit.intValue(), 0);
}

TEST_F(EditTest, FocusMakesTheFieldCurrentAndFocusLossClearsItAndClosesTheKeypad)
{
    QWidget window;
    window.resize(800, 600);
    auto *edit = new Edit(9, &window);
    auto *other = new Edit(9, &window);
    other->move(0, 100);
    activate(&window);
    QSignalSpy focusOut(edit, &Edit::focusOut);

    edit->setFocus();
    EXPECT_EQ(host.currentEdit(), edit);
    // setFocus alone only makes the field current; the click is what opens the keypad.
    QTest::mouseClick(edit, Qt::LeftButton);
    NumberKeyPad *pad = edit->keypad;
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(gpNumKeyPad, pad);
    // The pad is parented to the window, not the field, so it can extend beyond the field's own
    // rectangle.
    EXPECT_EQ(pad->parentWidget(), &window);

    // The capture has to exist before focus moves so that the close message is recorded.
    LogCapture log;
    other->setFocus();
    EXPECT_EQ(focusOut.count(), 1);
    EXPECT_FALSE(pad->isVisible());
    // Focus loss sets ownKeypadMade back to 0 along with hiding the pad.
    EXPECT_EQ(edit->ownKeypadMade, 0);
    EXPECT_TRUE(log.contains(QStringLiteral("gpNumKeyPad is closed")));
    EXPECT_EQ(host.currentEdit(), other);
}

TEST_F(EditTest, AFieldReusesItsOwnKeypadInsteadOfMakingOneOnEveryTouch)
{
    QWidget window;
    window.resize(800, 600);
    auto *edit = new Edit(9, &window);
    auto *other = new Edit(9, &window);
    other->move(0, 300);
    activate(&window);
    for (int touch = 0; touch < 3; ++touch) {
        edit->setFocus();
        QTest::mouseClick(edit, Qt::LeftButton);
        // Typing a digit clears firstKey, so each later round starts from a used pad.
        edit->keypad->setContent(4);
        other->setFocus();  // closes the pad
    }
    // Three touches leave a single NumberKeyPad child, meaning the pad is reused rather than
    // recreated.
    EXPECT_EQ(window.findChildren<NumberKeyPad *>().size(), 1);
    edit->setFocus();
    QTest::mouseClick(edit, Qt::LeftButton);
    // firstKey was cleared by the last setContent, so true here shows the reopen reset it.
    EXPECT_TRUE(edit->keypad->firstKey);  // reset as if new
}

TEST_F(EditTest, KeypadOfAPlainFieldTypesTextAndBackspaceOnEmptyArmsTheFirstKey)
{
    QWidget window;
    window.resize(800, 600);
    auto *edit = new Edit(1, &window);
    activate(&window);
    edit->setText(QStringLiteral("99"));
    edit->setFocus();
    QTest::mouseClick(edit, Qt::LeftButton);
    // Clicking a plain field empties its previous text "99" before any key is typed.
    EXPECT_TRUE(edit->text().isEmpty());
    NumberKeyPad *pad = edit->keypad;
    pad->setContent(3);
    pad->setContent(1);
    EXPECT_EQ(edit->text(), QStringLiteral("31"));
    EXPECT_FALSE(pad->firstKey);
    pad->eraseContent();
    pad->eraseContent();
    // Two erases empty "31"; the third works on empty text and arms firstKey again.
    pad->eraseContent();
    EXPECT_TRUE(edit->text().isEmpty());
    EXPECT_TRUE(pad->firstKey);
}

TEST_F(EditTest, KeypadOpensAboveAFieldNearTheBottomAndAlignsToTheRightEdge)
{
    QWidget window;
    window.resize(1753, 1017);
    auto *low = new Edit(1, &window);
    low->setGeometry(100, 900, 150, 50);
    auto *right = new Edit(1, &window);
    right->setGeometry(1600, 100, 150, 50);
    activate(&window);

    low->setFocus();
    QTest::mouseClick(low, Qt::LeftButton);
    // The low field's bottom is 950, so the pad flips above to 680, matching the KeypadPlacement
    // case; the right field's pad x is clamped to 1753 - 427 = 1326.
    EXPECT_EQ(low->keypad->pos(), QPoint(100, 680));

    right->setFocus();
    QTest::mouseClick(right, Qt::LeftButton);
    EXPECT_EQ(right->keypad->pos(), QPoint(1753 - 427, 155));
}

TEST_F(EditTest, GrandparentFlagOpensTheKeypadInTheOuterScreen)
{
    QWidget window;
    window.resize(1200, 900);
    auto *panel = new QWidget(&window);
    panel->setGeometry(200, 300, 400, 100);
    auto *edit = new Edit(9, panel);
    edit->setGeometry(20, 30, 150, 40);
    activate(&window);
    edit->setFocus();
    QTest::mouseClick(edit, Qt::LeftButton);
    EXPECT_EQ(edit->keypad->parentWidget(), &window);
    // The panel offset (200, 300) plus the field offset (20, 30) gives (220, 330) in window
    // coordinates; the bottom at 370 plus the 5 px gap gives 375.
    EXPECT_EQ(edit->keypad->pos(), QPoint(220, 300 + 30 + 40 + 5));
}

TEST_F(EditTest, TextFieldsOpenTheSharedKeyboardAndKeepTheirText)
{
    QWidget window;
    window.resize(1200, 900);
    auto *edit = new Edit(6, &window);
    edit->setGeometry(50, 60, 200, 40);
    activate(&window);
    edit->setText(QStringLiteral("abc"));
    edit->setFocus();
    QTest::mouseClick(edit, Qt::LeftButton);
    ASSERT_NE(gpNumCharInput, nullptr);
    EXPECT_TRUE(gpNumCharInput->isVisible());
    EXPECT_EQ(gpNumCharInput->parentWidget(), &window);
    // The field's bottom is 60 + 40 = 100, so the keyboard opens 5 px lower at y 105, and the
    // field's text is not cleared.
    EXPECT_EQ(gpNumCharInput->pos(), QPoint(50, 105));
    EXPECT_EQ(edit->text(), QStringLiteral("abc"));

    // Return on the field hides the keyboard again.
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_FALSE(gpNumCharInput->isVisible());
    // gpNumCharInput is a shared global, so detaching it stops the window's destructor from
    // deleting the widget that pointer names.
    gpNumCharInput->setParent(nullptr);  // outlives the window
}

TEST_F(EditTest, PasswordFieldGivesUpFocusClearsItselfAndStillTakesKeypadKeys)
{
    QWidget window;
    window.resize(800, 600);
    auto *edit = new Edit(5, &window);
    edit->setEchoMode(QLineEdit::Password);
    activate(&window);
    edit->setText(QStringLiteral("secret"));
    edit->setFocus();
    // Focusing a password field empties it and gives focus away, yet the field still becomes the
    // host's current edit and shows a placeholder.
    EXPECT_TRUE(edit->text().isEmpty());
    EXPECT_FALSE(edit->hasFocus());
    EXPECT_EQ(edit->placeholderText(), QStringLiteral("请输入密码！"));
    EXPECT_EQ(host.currentEdit(), edit);

    QTest::mouseClick(edit, Qt::LeftButton);
    ASSERT_NE(edit->keypad, nullptr);
    edit->keypad->setContent(5);
    edit->keypad->setContent(8);
    // After the click opens its keypad, digits append as in any field.
    EXPECT_EQ(edit->text(), QStringLiteral("58"));
}

TEST_F(EditTest, HardwareKeysReachTextFieldsButDigitsOnlyInLoginMode)
{
    QWidget window;
    auto *text = new Edit(6, &window);
    auto *login = new Edit(5, &window);
    login->loginMode = true;
    activate(&window);

    text->setFocus();
    QSignalSpy keys(text, &Edit::sig_keyPress);
    QSignalSpy dots(text, &Edit::sig_Dot);
    QTest::keyClicks(text, QStringLiteral("ab1"));
    QTest::keyClick(text, Qt::Key_Backspace);
    QTest::keyClick(text, Qt::Key_Period);
    EXPECT_EQ(text->text(), QStringLiteral("ab"));
    ASSERT_EQ(keys.count(), 2);
    EXPECT_EQ(keys.at(0).at(0).toInt(), 1);
    EXPECT_EQ(keys.at(1).at(0).toInt(), -1);
    // The two key signals carry 1 for the digit and -1 for Backspace, the period emits sig_Dot
    // once, and the text ends as "ab".
    EXPECT_EQ(dots.count(), 1);

    login->setFocus();
    QTest::keyClicks(login, QStringLiteral("58"));
    QTest::keyClick(login, Qt::Key_Backspace);
    // In login mode digits enter the text and Backspace removes the last one, leaving "5".
    EXPECT_EQ(login->text(), QStringLiteral("5"));
}

TEST_F(EditTest, ADestroyedFieldIsNoLongerTheCurrentEdit)
{
    QWidget window;
    auto *edit = new Edit(6, &window);
    activate(&window);
    edit->setFocus();
    ASSERT_EQ(host.currentEdit(), edit);
    delete edit;
    // Deleting the current field resets the host to null, so keypads never type into a destroyed
    // widget.
    EXPECT_EQ(host.currentEdit(), nullptr);
}

TEST_F(EditTest, MissingSharedKeypadsAreRemadeAndNumberInputEmptiesTheCurrentEdit)
{
    delete gpNumberInput;
    delete gpNumCharInput;
    // Deleting the shared keypads resets their global pointers to null.
    EXPECT_EQ(gpNumberInput, nullptr);
    EXPECT_EQ(gpNumCharInput, nullptr);
    Edit edit(6, nullptr);
    edit.setText(QStringLiteral("x"));
    // Building and using an Edit remakes both shared keypads, each hidden until a field opens it.
    ASSERT_NE(gpNumberInput, nullptr);
    ASSERT_NE(gpNumCharInput, nullptr);
    EXPECT_FALSE(gpNumberInput->isVisible());
    EXPECT_FALSE(gpNumCharInput->isVisible());

    host.setCurrentEdit(&edit);
    gpNumberInput->eraseAll();
    // eraseAll acts on the host's current edit, emptying it and arming firstKey.
    EXPECT_TRUE(edit.text().isEmpty());
    EXPECT_TRUE(gpNumberInput->firstKey());
    // The current edit is cleared before the stack Edit is destroyed at the end of the test.
    host.setCurrentEdit(nullptr);
}
