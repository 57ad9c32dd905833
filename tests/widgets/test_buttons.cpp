/*
 * Checks the look and input handling of the kit's buttons and combo boxes from the outside. Each
 * test builds its widget on the stack, drives it with a constructor argument, a setter or
 * synthetic mouse and wheel events, and compares the resulting style sheet, properties or emitted
 * signals with fixed expectations. The tests share nothing beyond the widget fixture, so they can
 * run in any order.
 */
#include "widgetfixture.h"

#include "widgets/controls/colorbutton.h"
#include "widgets/controls/combobox.h"

#include <QAbstractItemView>
#include <QListView>
#include <QSignalSpy>
#include <QWheelEvent>
#include <QtTest/QTest>

using ButtonTest = WidgetTest;

TEST_F(ButtonTest, ColorButtonIsRedForColourOneAndBlueOtherwise)
{
    // Only colour 1 selects the first background; 0, 2 and the negative -1 all fall back to the
    // second, so the table covers the single match and values on both sides of it.
    const struct {
        int colour;
        const char *name;
    } cases[] = {{1, "#F24C3F"}, {0, "#2687F2"}, {2, "#2687F2"}, {-1, "#2687F2"}};
    for (const auto &c : cases) {
        ColorButton button(QStringLiteral("OK"), nullptr, c.colour);
        EXPECT_EQ(button.text(), QStringLiteral("OK"));
        // The whole sheet is compared as one string, so any change in rule order or spacing fails
        // here; only the background colour changes from case to case.
        EXPECT_EQ(button.styleSheet(),
                  QStringLiteral("QPushButton{background-color: %1;border-radius: 4px;opacity:1;font-size: 18px;"
                                 "color: white}QPushButton:pressed{background-color: rgba(38, 135, 242, 0.5);"
                                 "color: white;}")
                      .arg(QLatin1String(c.name)));
    }
}

TEST_F(ButtonTest, CustomButtonTogglesBetweenBlueCheckedAndRedUnchecked)
{
    customButton button;
    EXPECT_TRUE(button.isCheckable());
    EXPECT_EQ(button.styleSheet(),
              QStringLiteral("QPushButton:checked{background-color: #2687F2;border-radius: 4px;opacity:1;"
                             "font-size: 18px;color: white}QPushButton:!checked{background-color: #F24C3F;"
                             "border-radius: 4px;opacity:1;font-size: 18px;color: white}"));
    // One click on a checkable button that starts unchecked must leave it checked.
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_TRUE(button.isChecked());
}

TEST_F(ButtonTest, AutoRepeatStartsAfter300MsThenEvery50Ms)
{
    ColorButton button(QStringLiteral("+ 1"), nullptr);
    // The delay and interval are read after the helper runs, so the test does not assume a plain
    // button repeats on its own.
    setButtonAutoRepeat(&button);
    EXPECT_TRUE(button.autoRepeat());
    EXPECT_EQ(button.autoRepeatDelay(), 300);
    EXPECT_EQ(button.autoRepeatInterval(), 50);
}

TEST_F(ButtonTest, ComboBoxIgnoresTheWheel)
{
    ComboBox combo;
    combo.addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    combo.setCurrentIndex(1);
    activate(&combo);
    QSignalSpy changed(&combo, QOverload<int>::of(&QComboBox::currentIndexChanged));
    QSignalSpy clicked(&combo, &ComboBox::clicked);
    // A delta of 120 is one wheel notch; the three events cover both directions and a double
    // notch, and none may move the index from 1 or emit either signal.
    for (const int delta : {120, -120, -240}) {
        QWheelEvent wheel(QPointF(5, 5), combo.mapToGlobal(QPoint(5, 5)), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&combo, &wheel);
    }
    EXPECT_EQ(combo.currentIndex(), 1);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(clicked.count(), 0);
}

TEST_F(ButtonTest, OnePressOnAComboBoxGivesOneClickedAndOpensThePopup)
{
    ComboBox combo;
    combo.addItems({QStringLiteral("a"), QStringLiteral("b")});
    combo.resize(200, 40);
    activate(&combo);
    QSignalSpy clicked(&combo, &ComboBox::clicked);
    // Only a press is sent, never a release, so both the single clicked signal and the open popup
    // must come from the press alone.
    QTest::mousePress(&combo, Qt::LeftButton, Qt::NoModifier, QPoint(100, 20));
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_TRUE(combo.view()->isVisible());
    // The popup is hidden before the combo goes out of scope at the end of the test.
    combo.hidePopup();
}

TEST_F(ButtonTest, ComboBoxNeverTakesFocusAndUsesItsOwnListView)
{
    ComboBox combo;
    EXPECT_EQ(combo.focusPolicy(), Qt::NoFocus);
    auto *list = qobject_cast<QListView *>(combo.view());
    ASSERT_NE(list, nullptr);
    const QFont font(QStringLiteral("SimHei"), 17);
    // The font must reach the combo and also its popup list, which is checked separately.
    combo.setComboFont(font);
    EXPECT_EQ(combo.font().family(), font.family());
    EXPECT_EQ(combo.font().pointSize(), 17);
    EXPECT_EQ(list->font().family(), font.family());
    EXPECT_EQ(list->font().pointSize(), 17);
}

TEST_F(ButtonTest, ComboStyleCarriesTheRowHeightInBothPlaces)
{
    QComboBox combo;
    // The row height 50 appears twice in the sheet: as the drop-down height, written without a
    // unit, and as the item height in px.
    applyComboBoxStyle(&combo, 50);
    EXPECT_EQ(combo.styleSheet(),
              QStringLiteral("QComboBox{background-color:white;border-radius:4px;border:none;}"
                             "QComboBox::drop-down{width:30px;height:50;border-style:none;}"
                             "QComboBox::down-arrow{width:15px;height:12px;image:url(:/down-arrow.png);}"
                             "QComboBox QAbstractItemView::item{height:50px;background-color: white;}"
                             "QComboBox QAbstractItemView::item:hover{color: black;}"
                             "QComboBox QAbstractItemView::item:selected{color: black;}"
                             "QComboBox::tab-bar{border-width:0px;}"));
}

TEST_F(ButtonTest, IconsTheLooksNameAreCompiledIn)
{
    ComboBox combo;  // registers the kit's resources
    for (const char *name : {":/Warn.png", ":/Close.png", ":/hide.png", ":/show.png", ":/down-arrow.png",
                             ":/Checked.png", ":/Unchecked.png", ":/slideru.png", ":/sliderd.png", ":/slidert.png",
                             ":/img/Resources/RadioBox1.png", ":/img/Resources/RadioBox2.png"}) {
        // Each path is loaded as a pixmap; a null pixmap means that image is missing from the
        // compiled resources, and the streamed name shows which one.
        EXPECT_FALSE(QPixmap(QString::fromLatin1(name)).isNull()) << name;
    }
}
