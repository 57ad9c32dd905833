/*
 * Checks EditBox, the captioned numeric box made of step buttons and an Edit field, from its pure
 * rule functions up to keypad and hardware-key input. clampBoxValue, boxDisplayText and
 * appendDecimalDigit are tested directly against tables. The box tests then show the same rules
 * through value(), the field's text and the valueChanged signal. TouchedBox puts a box in a window
 * and clicks its field so that its own NumberKeyPad opens, letting tests press digits through
 * setContent. The closing tests cover CheckBox's 0 and 1 value and how captions shrink or elide
 * once applyDarkStyle is applied.
 */
#include "widgetfixture.h"

#include "widgets/controls/checkbox.h"
#include "widgets/controls/colorbutton.h"
#include "widgets/controls/editbox.h"
#include "widgets/controls/editboxrules.h"
#include "widgets/keypads/numberkeypad.h"
#include "widgets/sharedstyles.h"

#include <QFontInfo>
#include <QLabel>
#include <QSignalSpy>
#include <QtTest/QTest>

using EditBoxTest = WidgetTest;

TEST(EditBoxRules, ClampKeepsAnAllowedZeroAndBoundsEverythingElse)
{
    const struct {
        int value, minimum, maximum;
        bool zeroAllowed;
        int expected;
    } cases[] = {
        {0, 30, 9999, true, 0},      // zero allowed below the minimum
        {5, 30, 9999, true, 30},     // below the minimum
        {29, 30, 9999, true, 30},
        {10000, 30, 9999, true, 9999},  // above the maximum
        {0, 1, 100, false, 1},
        {250, 1, 100, false, 100},
        {-3, 1, 100, true, 1},      // only exactly 0 stays
        {50, 1, 100, false, 50},
        {0, 0, 10, false, 0},
    };
    // With zeroAllowed, exactly 0 survives even below the minimum, but -3 does not and clamps to
    // 1; without it, 0 is raised to the minimum like any other low value.
    for (const auto &c : cases)
        EXPECT_EQ(clampBoxValue(c.value, c.minimum, c.maximum, c.zeroAllowed), c.expected)
            << c.value << " in [" << c.minimum << ", " << c.maximum << "]";
}

TEST(EditBoxRules, DisplayShowsTheIntegerOrTheDecimalOfTheDivisor)
{
    const struct {
        int value, mode, divisor;
        const char *text;
    } cases[] = {
        {125, 2, 10, "12.5"}, {120, 2, 10, "12"}, {5, 2, 10, "0.5"}, {1234567, 2, 10, "123457"},
        {42, 2, 1, "42"},     {42, 0, 1, "42"},   {-7, 0, 1, "-7"},
    };
    // In mode 2 the value is divided by the divisor and shown with one decimal, dropping a
    // trailing ".0". So 125 becomes "12.5", 120 becomes "12", and 1234567 becomes 123456.7,
    // rounded to "123457".
    for (const auto &c : cases) {
        bool changes = false;
        EXPECT_EQ(boxDisplayText(c.value, c.mode, c.divisor, &changes), QString::fromLatin1(c.text));
        EXPECT_TRUE(changes);
    }
    // Mode 1 is the only case shown that reports no change, so the flag starts true to prove it is
    // written as false.
    bool changes = true;
    boxDisplayText(5, 1, 1, &changes);
    EXPECT_FALSE(changes);
}

TEST(EditBoxRules, TypedDigitsNeverOverflow)
{
    EXPECT_EQ(appendDecimalDigit(12, 3), 123);
    EXPECT_EQ(appendDecimalDigit(214748364, 7), 2147483647);
    // 214748364 × 10 + 9 = 2147483649 exceeds the int maximum, so the result saturates at
    // 2147483647; a full value stays there on any further digit.
    EXPECT_EQ(appendDecimalDigit(214748364, 9), 2147483647);
    EXPECT_EQ(appendDecimalDigit(2147483647, 1), 2147483647);
}

TEST_F(EditBoxTest, ZeroAllowedBoxKeepsZeroAndLiftsSmallValuesToTheMinimum)
{
    EditBox box(30, 9999, nullptr, QStringLiteral("延时"), QString());
    box.setZeroAllowed(true);
    box.setValue(0);
    EXPECT_EQ(box.value(), 0);
    // The allowed zero is shown in the field too, not replaced by the minimum.
    EXPECT_EQ(box.field()->text(), QStringLiteral("0"));  // the field shows the allowed zero too
    box.setValue(5);
    EXPECT_EQ(box.value(), 30);
    // 30 - 1 = 29 is below the minimum and is not exactly zero, so it clamps back to 30.
    box.SubOne();
    EXPECT_EQ(box.value(), 30);
    EXPECT_EQ(box.field()->text(), QStringLiteral("30"));
}

TEST_F(EditBoxTest, BoxWithoutZeroClampsToItsRange)
{
    EditBox box(1, 100, nullptr, QStringLiteral("次数"), QString());
    QSignalSpy changed(&box, &EditBox::valueChanged);
    box.setValue(0);
    EXPECT_EQ(box.value(), 1);
    box.setValue(250);
    EXPECT_EQ(box.value(), 100);
    box.setValue(100);  // reported even when nothing changed
    // valueChanged fires on every setValue, carrying the clamped value rather than the requested
    // one.
    ASSERT_EQ(changed.count(), 3);
    EXPECT_EQ(changed.at(0).at(0).toInt(), 1);
    EXPECT_EQ(changed.at(1).at(0).toInt(), 100);
    EXPECT_EQ(changed.at(2).at(0).toInt(), 100);
}

TEST_F(EditBoxTest, DecimalDisplayShowsTenths)
{
    // Mode 2 with divisor 10 shows the stored value in tenths.
    EditBox box(0, 1000, nullptr, QStringLiteral("时间"), QStringLiteral("s"), 2, 10);
    box.setValue(125);
    EXPECT_EQ(box.field()->text(), QStringLiteral("12.5"));
    box.setValue(120);
    EXPECT_EQ(box.field()->text(), QStringLiteral("12"));
}

TEST_F(EditBoxTest, DecimalDisplayIsNotClampedAgainstTheRawRange)
{
    // 12.0 s is inside 5.0 to 100.0 s; the text "12" must not become "50".
    EditBox box(50, 1000, nullptr, QStringLiteral("时间"), QString(), 2, 10);
    // A raw minimum of 50 means 5.0 s. If the field clamped its text "12" against the raw range it
    // would show "50".
    box.setValue(120);
    EXPECT_EQ(box.field()->text(), QStringLiteral("12"));
    EXPECT_EQ(box.value(), 120);
}

TEST_F(EditBoxTest, StepButtonsShowTheStepInDisplayUnitsAndRepeat)
{
    const struct {
        int divisor;
        QStringList captions;
    } cases[] = {
        {1, {QStringLiteral("- 5"), QStringLiteral("- 1"), QStringLiteral("+ 1"), QStringLiteral("+ 5")}},
        {10, {QStringLiteral("- 0.5"), QStringLiteral("- 0.1"), QStringLiteral("+ 0.1"), QStringLiteral("+ 0.5")}},
    };
    for (const auto &c : cases) {
        EditBox box(0, 100, nullptr, QStringLiteral("x"), QString(), 2, c.divisor);
        QStringList captions;
        // Captions give the step in display units, so with divisor 10 the step of 5 reads 0.5.
        // They are sorted because the order of findChildren is not relied on.
        for (ColorButton *button : box.findChildren<ColorButton *>()) {
            captions << button->text();
            EXPECT_TRUE(button->autoRepeat());
            EXPECT_EQ(button->size(), QSize(130, 50));
        }
        captions.sort();
        QStringList expected = c.captions;
        expected.sort();
        EXPECT_EQ(captions, expected);
    }
}

TEST_F(EditBoxTest, StepButtonsMoveByOneAndFive)
{
    EditBox box(0, 100, nullptr, QStringLiteral("x"), QString());
    box.setValue(50);
    box.AddFive();
    box.AddOne();
    EXPECT_EQ(box.value(), 56);
    box.SubFive();
    box.SubFive();
    box.SubOne();
    EXPECT_EQ(box.value(), 45);
    box.setValue(98);
    box.AddFive();
    // 98 + 5 = 103 clamps to the maximum of 100.
    EXPECT_EQ(box.value(), 100);
}

TEST_F(EditBoxTest, DivisorZeroIsTreatedAsOne)
{
    EditBox box(0, 100, nullptr, QStringLiteral("x"), QString(), 2, 0);
    box.setValue(7);
    // With divisor 0 the value is shown as plain 7, the same as with divisor 1, instead of being
    // divided.
    EXPECT_EQ(box.field()->text(), QStringLiteral("7"));
}

namespace {

// A box in a window, its field touched so that its own keypad is open.
struct TouchedBox {
    // The window is sized large enough that the pad has room to open below the box.
    explicit TouchedBox(int minimum = 0, int maximum = 9999)
    {
        window.resize(1200, 900);
        box = new EditBox(minimum, maximum, &window, QStringLiteral("x"), QString());
        box->move(10, 10);
    }
    void touch()
    {
        QTest::mouseClick(box->field(), Qt::LeftButton);
        // The pad pointer is read after the click because the field creates or reuses its keypad
        // on the touch.
        pad = box->field()->keypad;
    }
    void press(int digit) { pad->setContent(digit); }

    QWidget window;
    EditBox *box = nullptr;
    NumberKeyPad *pad = nullptr;
};

}  // namespace

TEST_F(EditBoxTest, TouchingTheFieldEmptiesItAndTheFirstDigitReplacesTheValue)
{
    TouchedBox t;
    activate(&t.window);
    t.box->setValue(87);
    t.touch();
    ASSERT_NE(t.pad, nullptr);
    EXPECT_TRUE(t.pad->isVisible());
    EXPECT_TRUE(t.box->field()->text().isEmpty());
    // The field shows empty text while the box keeps its old value of 87 until a digit arrives.
    EXPECT_EQ(t.box->value(), 87);

    t.press(5);
    EXPECT_EQ(t.box->value(), 5);  // not 87 * 10 + 5
    t.press(2);
    t.press(1);
    EXPECT_EQ(t.box->value(), 521);
    t.pad->eraseContent();
    // Erasing from "521" drops the last digit, leaving 52.
    EXPECT_EQ(t.box->value(), 52);
    EXPECT_EQ(t.box->field()->text(), QStringLiteral("52"));
}

TEST_F(EditBoxTest, DigitsTypedBelowTheMinimumStillComposeTheNumber)
{
    TouchedBox t(30, 9999);
    activate(&t.window);
    t.box->setValue(500);
    t.touch();
    t.press(1);
    EXPECT_EQ(t.box->value(), 30);  // 1 alone is below the minimum
    t.press(0);
    t.press(0);
    // Digits compose from the typed text "100", not from the clamped 30, which would have given
    // 300 and then 3000.
    EXPECT_EQ(t.box->value(), 100);
}

TEST_F(EditBoxTest, KeypadOkEndsEditingAndTheBoxRechecksItsRange)
{
    TouchedBox t(1, 100);
    activate(&t.window);
    t.box->setValue(50);
    t.box->field()->setFocus();
    t.touch();
    QSignalSpy focusOut(t.box->field(), &Edit::focusOut);
    QSignalSpy changed(t.box, &EditBox::valueChanged);
    t.press(7);
    // Earlier signals are discarded so that only those caused by the OK key are counted.
    changed.clear();
    ColorButton *ok = nullptr;
    // The OK key is found by its caption among the pad's ColorButtons.
    for (ColorButton *key : t.pad->findChildren<ColorButton *>()) {
        if (key->text() == QStringLiteral("确定"))
            ok = key;
    }
    ASSERT_NE(ok, nullptr);
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_FALSE(t.box->field()->hasFocus());
    EXPECT_FALSE(t.pad->isVisible());
    EXPECT_EQ(host.currentEdit(), nullptr);
    EXPECT_GE(focusOut.count(), 1);
    EXPECT_GE(changed.count(), 1);
    EXPECT_EQ(t.box->value(), 7);
    // Closing by OK also resets the shared gpNumKeyPad pointer to null.
    EXPECT_EQ(gpNumKeyPad, nullptr);
}

TEST_F(EditBoxTest, HardwareDigitsReplaceFirstThenAppendAndBackspaceDivides)
{
    TouchedBox t(1, 9999);
    activate(&t.window);
    t.box->setValue(44);
    t.box->field()->setFocus();
    QTest::keyClick(t.box->field(), Qt::Key_1);
    QTest::keyClick(t.box->field(), Qt::Key_0);
    // The first hardware digit replaces 44 with 1, and the next digit appends to make 10.
    EXPECT_EQ(t.box->value(), 10);
    QTest::keyClick(t.box->field(), Qt::Key_5);
    EXPECT_EQ(t.box->value(), 105);
    QTest::keyClick(t.box->field(), Qt::Key_Backspace);
    // Backspace turns 105 into 10, dropping the last digit as integer division by 10 does.
    EXPECT_EQ(t.box->value(), 10);
}

TEST_F(EditBoxTest, UnitLabelSitsInTheFieldsRightMargin)
{
    EditBox box(0, 100, nullptr, QStringLiteral("x"), QStringLiteral("ms"));
    QLabel *unit = box.field()->unitLabel();
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->text(), QStringLiteral("ms"));
    // The label is 16 × 2 + 10 = 42 px wide, exactly the field's right text margin, so the unit
    // never covers typed digits.
    EXPECT_EQ(unit->size(), QSize(16 * 2 + 10, 35));
    EXPECT_EQ(box.field()->textMargins().right(), 42);
    box.setValue(12);
    // (floor(2 * 13.5) + 150 - 42) / 2 and (50 - 35) / 2
    EXPECT_EQ(unit->pos(), QPoint((27 + 150 - 42) / 2, 7));
}

TEST_F(EditBoxTest, SetRangeAndCaption)
{
    EditBox box(0, 10, nullptr, QStringLiteral("old"), QString());
    box.setText(QStringLiteral("new"));
    auto labels = box.findChildren<QLabel *>();
    ASSERT_FALSE(labels.isEmpty());
    // The caption is the box's first QLabel, and setText replaces its text.
    EXPECT_EQ(labels.first()->text(), QStringLiteral("new"));
    box.setRange(20, 40);
    box.setValue(100);
    EXPECT_EQ(box.value(), 40);
    EXPECT_EQ(box.field()->minimum, 20);
    // setRange also passes the new bounds on to the field's own minimum and maximum.
    EXPECT_EQ(box.field()->maximum, 40);
}

TEST_F(EditBoxTest, CheckBoxReadsAndWritesOneAndZero)
{
    CheckBox check(nullptr, QStringLiteral("启用"));
    QSignalSpy stateChanged(&check, &QCheckBox::stateChanged);
    check.setValue(5);
    // Any nonzero value checks the box, and value() reports it as 1.
    EXPECT_EQ(check.value(), 1);
    check.setValue(1);
    // Setting the state the box already has emits no stateChanged.
    EXPECT_EQ(stateChanged.count(), 1);
    check.setValue(0);
    EXPECT_EQ(check.value(), 0);
    EXPECT_EQ(stateChanged.count(), 2);
    EXPECT_EQ(check.font().pointSize(), 28);
}

// A caption wider than its place, as another language's may be, takes a
// smaller face until it fits, and its neighbours in the column take the
// same face; captions that all fit keep the page's face.
TEST_F(EditBoxTest, ACaptionTooWideForItsPlaceTakesASmallerFaceWithItsNeighbours)
{
    QWidget page;
    applyDarkStyle(&page);
    auto *fits = new EditBox(0, 10, &page, QStringLiteral("Gain"), QString());
    auto *tooWide = new EditBox(0, 10, &page, QStringLiteral("Cavity re-checks"), QString());
    tooWide->move(0, 60);
    auto *alone = new QWidget(&page);
    alone->move(0, 120);
    // other sits in its own parent widget, so it belongs to a separate column and does not share
    // the shrunken face.
    auto *other = new EditBox(0, 10, alone, QStringLiteral("Gain"), QString());
    page.show();
    const QLabel *fitsCaption = fits->findChild<QLabel *>();
    const QLabel *wideCaption = tooWide->findChild<QLabel *>();
    const QLabel *otherCaption = other->findChild<QLabel *>();
    ASSERT_TRUE(fitsCaption && wideCaption && otherCaption);
    EXPECT_EQ(wideCaption->text(), QStringLiteral("Cavity re-checks"));
    // The shrunken caption's text width fits within the label's contents rect.
    EXPECT_LE(wideCaption->fontMetrics().horizontalAdvance(wideCaption->text()), wideCaption->contentsRect().width());
    EXPECT_LT(QFontInfo(wideCaption->font()).pixelSize(), QFontInfo(otherCaption->font()).pixelSize())
        << "a box of another column keeps the page's face";
    EXPECT_EQ(QFontInfo(fitsCaption->font()).pixelSize(), QFontInfo(wideCaption->font()).pixelSize())
        << "neighbours show one face";

    // A new caption that fits gets the page's face back, for both.
    tooWide->setText(QStringLiteral("Gain"));
    // Once no caption is too wide, both neighbours return to the face of the other column.
    EXPECT_EQ(QFontInfo(wideCaption->font()).pixelSize(), QFontInfo(otherCaption->font()).pixelSize());
    EXPECT_EQ(QFontInfo(fitsCaption->font()).pixelSize(), QFontInfo(otherCaption->font()).pixelSize());
}

// A caption too wide even for the smallest face is elided, never cut, and
// tells its whole text in its tool tip.
TEST_F(EditBoxTest, ACaptionTooWideForTheSmallestFaceIsElidedWithItsTextAsToolTip)
{
    QWidget page;
    applyDarkStyle(&page);
    const QString longCaption = QStringLiteral("Automatic re-checks of the cavity on NG");
    auto *box = new EditBox(0, 10, &page, longCaption, QString());
    page.show();
    const QLabel *caption = box->findChild<QLabel *>();
    ASSERT_NE(caption, nullptr);
    EXPECT_NE(caption->text(), longCaption);
    // The shown text ends with the ellipsis character U+2026, while its width still fits the
    // label.
    EXPECT_TRUE(caption->text().endsWith(QChar(0x2026))) << caption->text().toStdString();
    EXPECT_LE(caption->fontMetrics().horizontalAdvance(caption->text()), caption->contentsRect().width());
    EXPECT_EQ(caption->toolTip(), longCaption);
}
