/*
 * The slider geometry rules are tested first as pure functions. Then the Slider widget is tested:
 * its painted handle, drags, step buttons, typed values and keypad. Last come the FloatSlider zoom
 * bar's label, reset timer and toggle. Most widget tests use PaintedSlider, whose 925 px slider
 * gives a 500 px span over 255 steps. There one pixel is 0.51 of a step, which drives the expected
 * values. SliderKeypad repeats the keypad checks with a range below zero, once per language.
 */
#include "widgetfixture.h"

#include "screentexts.h"

#include "widgets/controls/colorbutton.h"
#include "widgets/controls/edit.h"
#include "widgets/controls/floatslider.h"
#include "widgets/keypads/numberkeypad.h"
#include "widgets/controls/slider.h"
#include "widgets/controls/sliderrules.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTimer>
#include <QtTest/QTest>

#include <optional>

using SliderTest = WidgetTest;

TEST(SliderRules, GrooveTakesWhatTheFixedPartsLeave)
{
    // 925 px minus the 535 px groove leaves 390 px of fixed parts. That is why 390 is the first
    // width expected to give an empty groove.
    const SliderGroove groove = sliderGroove(925);
    EXPECT_EQ(groove.length, 535);
    EXPECT_EQ(groove.offset, 16);
    EXPECT_EQ(groove.span, 500);
    // Narrower than its fixed parts: an empty groove, not a negative one.
    for (const int width : {390, 200, 0}) {
        const SliderGroove empty = sliderGroove(width);
        EXPECT_EQ(empty.length, 0);
        EXPECT_EQ(empty.span, 0);
    }
}

TEST(SliderRules, PositionToFillWidth)
{
    EXPECT_EQ(sliderFillWidth(500, 0, 0, 255), 0);
    EXPECT_EQ(sliderFillWidth(500, 255, 0, 255), 500);
    // 500 * 128 / 255 = 250.98; the result is truncated to 250, not rounded.
    EXPECT_EQ(sliderFillWidth(500, 128, 0, 255), 250);
    // (30 - 10) / (20 - 10) * 500 = 1000. Values outside the range are not clamped here.
    EXPECT_EQ(sliderFillWidth(500, 30, 10, 20), 1000);  // the widget bounds the value, not this
    // An empty range fills nothing instead of dividing by zero.
    EXPECT_EQ(sliderFillWidth(500, 7, 7, 7), 0);
}

TEST(SliderRules, DragMovesOnlyWholeSteps)
{
    // Steps are truncated toward zero. 1 px is 0.51 steps and gives 0, 2 px is 1.02 and gives 1,
    // and -2 px gives -1 while -1 px gives 0.
    EXPECT_EQ(sliderDragSteps(1, 500, 0, 255), 0);
    EXPECT_EQ(sliderDragSteps(2, 500, 0, 255), 1);
    EXPECT_EQ(sliderDragSteps(-2, 500, 0, 255), -1);
    EXPECT_EQ(sliderDragSteps(-1, 500, 0, 255), 0);
    // A move across the whole 500 px span covers the whole 0 to 255 range.
    EXPECT_EQ(sliderDragSteps(500, 500, 0, 255), 255);
    EXPECT_EQ(sliderDragSteps(40, 0, 0, 255), 0);  // empty groove
    EXPECT_EQ(sliderDragSteps(40, 500, 5, 5), 0);  // empty range
}

namespace {

// A 0 to 255 slider with a 500-px groove, painted once so that its handle
// position is known.
struct PaintedSlider {
    // The grab forces a paint, which is what places the handle before any test reads handleX().
    PaintedSlider()
    {
        window.resize(1200, 800);
        slider = new Slider(0, 255, 1, 100, &window, QStringLiteral("曝光"));
        slider->setGeometry(50, 400, 925, 50);
        window.show();
        window.grab();
    }
    int handleX() const { return slider->handleX(); }
    // Presses at the first x, sends each further x as a move with the left button held, then
    // releases at the last x. y = 25 is the middle of the 50 px high slider.
    void drag(const QVector<int> &xs)
    {
        QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, QPoint(xs.first(), 25));
        for (int i = 1; i < xs.size(); ++i) {
            // The button is NoButton but the held-buttons mask has LeftButton, as for a real drag.
            // sendEvent delivers each move before the next is built.
            QMouseEvent move(QEvent::MouseMove, QPointF(xs.at(i), 25), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(slider, &move);
        }
        QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, QPoint(xs.last(), 25));
    }

    QWidget window;
    Slider *slider = nullptr;
};

}  // namespace

TEST_F(SliderTest, HandleSitsAtTheFilledWidth)
{
    PaintedSlider p;
    EXPECT_EQ(p.slider->grooveSpan(), 500);
    EXPECT_EQ(p.handleX(), 315 + 16 + 196);  // 500 * 100 / 255 = 196.08
    EXPECT_EQ(p.slider->handleWidth(), 10);
}

TEST_F(SliderTest, DraggingOnePixelMovesNothingTwoPixelsOneStep)
{
    PaintedSlider p;
    // +5 presses the middle of the 10 px wide handle.
    const int x = p.handleX() + 5;
    p.drag({x, x + 1});
    EXPECT_EQ(p.slider->value(), 100);
    p.drag({x, x + 2});
    EXPECT_EQ(p.slider->value(), 101);
}

TEST_F(SliderTest, SmallMovesAccumulateUntilTheyMakeAStep)
{
    PaintedSlider p;
    const int x = p.handleX() + 5;
    // Four 1 px moves come to 4 * 0.51 = 2.04 steps, giving 102. If each move were truncated on
    // its own, the value would stay at 100, so the leftover fraction must carry between moves.
    p.drag({x, x + 1, x + 2, x + 3, x + 4});
    EXPECT_EQ(p.slider->value(), 102);
}

TEST_F(SliderTest, PressesFarBesideTheHandleDoNotGrabIt)
{
    PaintedSlider p;
    const int handle = p.handleX();
    // 25 px left of the handle is too far to grab it. The 20 px press below does grab it, and its
    // 100 px drag gives 100 * 255 / 500 = 51 steps.
    p.drag({handle - 25, handle + 100});
    EXPECT_EQ(p.slider->value(), 100);
    p.drag({handle - 20, handle + 80});
    EXPECT_EQ(p.slider->value(), 100 + 51);  // 100 px of a 500-px span over 255 steps
}

TEST_F(SliderTest, StepButtonsAndTypedValuesStayInTheRange)
{
    // Starting at 254, the first Add reaches 255 and the second is clamped. That clamped Add
    // changes nothing, so valueChanged fires only once.
    Slider slider(0, 255, 1, 254, nullptr, QStringLiteral("增益"));
    QSignalSpy changed(&slider, &QAbstractSlider::valueChanged);
    slider.Add();
    slider.Add();
    EXPECT_EQ(slider.value(), 255);
    EXPECT_EQ(changed.count(), 1);
    // Typed values are clamped to the range: 300 and a number too large to parse give 255, and
    // text that is not a number gives the minimum, 0.
    slider.SetText(QStringLiteral("300"));
    EXPECT_EQ(slider.value(), 255);
    slider.SetText(QStringLiteral("12"));
    EXPECT_EQ(slider.value(), 12);
    slider.SetText(QStringLiteral("x"));
    EXPECT_EQ(slider.value(), 0);
    slider.SetText(QStringLiteral("99999999999"));
    EXPECT_EQ(slider.value(), 255);
    slider.setValue(0);
    slider.Sub();
    EXPECT_EQ(slider.value(), 0);
}

TEST_F(SliderTest, ReleaseOverTheValueBoxOpensTheKeypadAndTypingSetsTheValue)
{
    PaintedSlider p;
    activate(&p.window);
    // x = 180 lies over the value box. A click there, a press and release, is what opens the
    // keypad rather than starting a drag.
    QTest::mouseClick(p.slider, Qt::LeftButton, Qt::NoModifier, QPoint(180, 25));
    Edit *field = p.slider->valueField();
    EXPECT_EQ(host.currentEdit(), field);
    NumberKeyPad *pad = field->keypad;
    ASSERT_NE(pad, nullptr);
    EXPECT_TRUE(pad->isVisible());
    // The keypad is shown in the top-level window, not inside the slider.
    EXPECT_EQ(pad->parentWidget(), &p.window);
    // The digits 3, 0, 0 form 300, which is clamped to 255.
    pad->setContent(3);
    pad->setContent(0);
    pad->setContent(0);
    EXPECT_EQ(p.slider->value(), 255);

    // Opening it again empties the field: the minimum until a number comes.
    QTest::mouseClick(p.slider, Qt::LeftButton, Qt::NoModifier, QPoint(180, 25));
    EXPECT_EQ(p.slider->value(), 0);
    pad->setContent(1);
    pad->setContent(2);
    EXPECT_EQ(p.slider->value(), 12);
}

// A temperature limit runs from -40 to 600: its keypad has a sign key, so
// a touch-only operator can enter a value below zero, the sign before or
// after the digits; a range that stays at or above zero has none. In
// Chinese and in English.
class SliderKeypad : public SliderTest, public ::testing::WithParamInterface<int>
{
};

// Each entry reopens the keypad, which empties the field, so every key sequence starts from
// nothing.
TEST_P(SliderKeypad, ARangeBelowZeroGetsASignKeyThatEntersNegativeValues)
{
    Language = GetParam();
    std::optional<ShippedEnglish> english;
    if (Language == LangEnglish)
        english.emplace();
    PaintedSlider p;
    // setup re-ranges the existing painted slider to -40..600 without rebuilding it.
    p.slider->setup(-40, 600, 1, 20, QStringLiteral("Low T"));
    activate(&p.window);
    struct Entry {
        QList<int> keys;  // -1: the sign key
        int value;
    };
    // In order: 40 then sign gives -40 (sign after digits), sign then 5 gives -5, 600 is the
    // maximum, -99 is clamped to the minimum -40, and a lone 0 gives 0.
    const Entry entries[] = {{{4, 0, -1}, -40}, {{-1, 5}, -5}, {{6, 0, 0}, 600}, {{-1, 9, 9}, -40}, {{0}, 0}};
    for (const Entry &entry : entries) {
        SCOPED_TRACE(entry.value);
        QTest::mouseClick(p.slider, Qt::LeftButton, Qt::NoModifier, QPoint(180, 25));
        NumberKeyPad *pad = p.slider->valueField()->keypad;
        ASSERT_NE(pad, nullptr);
        ASSERT_TRUE(pad->isVisible());
        ASSERT_TRUE(pad->signKey()->isVisibleTo(pad)) << "the range reaches below zero";
        EXPECT_TRUE(pad->rect().contains(pad->signKey()->geometry())) << "the sign key lies on the pad";
        for (int key : entry.keys) {
            if (key < 0)
                QTest::mouseClick(pad->signKey(), Qt::LeftButton);
            else
                pad->setContent(key);
        }
        EXPECT_EQ(p.slider->value(), entry.value);
        // Closes the keypad before the next entry reopens it.
        pad->HideUpdate();
    }

    // Re-ranged to start at zero, so the same keypad must now hide its sign key. The pad keeps its
    // standard height.
    p.slider->setup(0, 255, 1, 20, QStringLiteral("Gain"));
    QTest::mouseClick(p.slider, Qt::LeftButton, Qt::NoModifier, QPoint(180, 25));
    NumberKeyPad *pad = p.slider->valueField()->keypad;
    ASSERT_NE(pad, nullptr);
    EXPECT_FALSE(pad->signKey()->isVisibleTo(pad)) << "no sign for a range from zero up";
    EXPECT_EQ(pad->height(), NumberKeyPad::kHeightPx);
}

// The name generator gives the two instances readable names instead of the parameter values.
INSTANTIATE_TEST_SUITE_P(Languages, SliderKeypad, ::testing::Values(int(LangSimplifiedChinese), int(LangEnglish)),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return info.param == LangEnglish ? std::string("English") : std::string("Chinese");
                         });

TEST_F(SliderTest, SetupReRangesAndRenames)
{
    Slider slider(0, 255, 1, 200, nullptr, QStringLiteral("a"));
    // One call replaces the range, page step, value and object name together.
    slider.setup(10, 50, 5, 20, QStringLiteral("b"));
    EXPECT_EQ(slider.objectName(), QStringLiteral("b"));
    EXPECT_EQ(slider.minimum(), 10);
    EXPECT_EQ(slider.maximum(), 50);
    EXPECT_EQ(slider.pageStep(), 5);
    EXPECT_EQ(slider.value(), 20);
}

// With the empty 7..7 range, the handle sits at the groove start, 315 + 16. The 120 px slider has
// no span, and its handle falls back to 315 without the offset.
TEST_F(SliderTest, AnEmptyRangeOrANarrowSliderStillPaints)
{
    QWidget window;
    auto *empty = new Slider(7, 7, 1, 7, &window, QStringLiteral("x"));
    empty->setGeometry(0, 0, 925, 50);
    auto *narrow = new Slider(0, 255, 1, 50, &window, QStringLiteral("y"));
    narrow->setGeometry(0, 60, 120, 50);
    window.resize(1000, 200);
    window.show();
    window.grab();
    EXPECT_EQ(empty->handleX(), 315 + 16);
    EXPECT_EQ(narrow->grooveSpan(), 0);
    EXPECT_EQ(narrow->handleX(), 315);
}

TEST_F(SliderTest, StepButtonsSitBesideTheGroove)
{
    Slider slider(0, 255, 1, 0, nullptr, QStringLiteral("x"));
    slider.resize(925, 50);
    slider.show();
    QList<ColorButton *> buttons = slider.findChildren<ColorButton *>();
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_EQ(buttons.at(0)->text(), QStringLiteral("+ 1"));
    // The first button is flush with the right edge at 925 - 70 = 855, and y = (50 - 28) / 2 - 6 =
    // 5. The second sits at x = 240 with the same top and size.
    EXPECT_EQ(buttons.at(0)->geometry(), QRect(925 - 70, (50 - 28) / 2 - 6, 70, 41));
    EXPECT_EQ(buttons.at(1)->geometry(), QRect(240, 5, 70, 41));
    EXPECT_TRUE(buttons.at(1)->autoRepeat());
}

namespace {

// Scale 100 over positions 100 to 500 maps the bar to 1.00 .. 5.00.
struct ZoomBar {
    ZoomBar()
    {
        bar.scale = 100;
        bar.slider->setRange(100, 500);
    }
    FloatSlider bar;
};

}  // namespace

TEST_F(SliderTest, ZoomBarShowsPositionOverScale)
{
    ZoomBar z;
    QSignalSpy zoom(&z.bar, &FloatSlider::updateValue);
    z.bar.slider->setValue(250);
    // Position 250 / scale 100 = 2.5, shown with two decimals. The same value is emitted once and
    // stored in value.
    EXPECT_EQ(z.bar.valueLabel()->text(), QStringLiteral("2.50"));
    ASSERT_EQ(zoom.count(), 1);
    EXPECT_FLOAT_EQ(zoom.at(0).at(0).toFloat(), 2.5f);
    EXPECT_FLOAT_EQ(z.bar.value, 2.5f);
}

TEST_F(SliderTest, ZoomBarFallsBackToItsMinimumWhenTheWaitRunsOut)
{
    ZoomBar z;
    z.bar.slider->setValue(250);
    // Moving the slider starts a single-shot 30 s timer that returns the bar to its minimum.
    QTimer *timer = z.bar.resetTimer();
    EXPECT_TRUE(timer->isActive());
    EXPECT_TRUE(timer->isSingleShot());
    EXPECT_EQ(timer->interval(), 30000);

    QSignalSpy zoom(&z.bar, &FloatSlider::updateValue);
    // Invoking the timeout signal fires the reset at once instead of waiting 30 s. Position 100 /
    // 100 then shows 1.00 and emits 1.0.
    QMetaObject::invokeMethod(timer, "timeout");
    EXPECT_EQ(z.bar.slider->value(), 100);
    EXPECT_EQ(z.bar.valueLabel()->text(), QStringLiteral("1.00"));
    ASSERT_EQ(zoom.count(), 1);
    EXPECT_FLOAT_EQ(zoom.at(0).at(0).toFloat(), 1.0f);
    EXPECT_FLOAT_EQ(z.bar.value, 1.0f);
}

TEST_F(SliderTest, ZoomBarChangeRestartsTheWait)
{
    ZoomBar z;
    QTimer *timer = z.bar.resetTimer();
    z.bar.startResetTimer();
    EXPECT_TRUE(timer->isActive());
    // With the timer stopped, only the value change can make it active again, which shows that a
    // change restarts the 30 s wait.
    timer->stop();  // as if the wait were about to run out
    z.bar.slider->setValue(300);
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 30000);
}

TEST_F(SliderTest, ZoomBarResetAtTheMinimumStillShowsIt)
{
    ZoomBar z;
    z.bar.slider->setValue(100);
    QSignalSpy zoom(&z.bar, &FloatSlider::updateValue);
    // Resetting at the minimum emits no updateValue, because QSlider emits valueChanged only on an
    // actual change. The label must still read 1.00.
    z.bar.resetValue();
    EXPECT_EQ(zoom.count(), 0);  // the position did not change
    EXPECT_EQ(z.bar.valueLabel()->text(), QStringLiteral("1.00"));
}

TEST_F(SliderTest, ZoomBarToggleHidesAndShowsTheSliderWithTheMatchingIcon)
{
    FloatSlider bar;
    bar.resize(1000, 35);
    bar.show();
    QPushButton *toggle = bar.toggleButton();
    // QIcon has no equality test, so the icon and the resource image are both rendered at the
    // button's size and compared as images.
    auto iconImage = [toggle] { return toggle->icon().pixmap(toggle->size()).toImage(); };
    auto expected = [toggle](const char *path) {
        return QPixmap(QString::fromLatin1(path))
            .scaled(toggle->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
            .toImage();
    };
    const QImage hideIcon = expected(":/hide.png");
    const QImage showIcon = expected(":/show.png");
    // If the two resources were the same image, the toggle checks below could not tell the states
    // apart.
    ASSERT_NE(hideIcon, showIcon);
    EXPECT_EQ(iconImage().convertToFormat(hideIcon.format()), hideIcon);

    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_FALSE(bar.slider->isVisible());
    EXPECT_EQ(iconImage().convertToFormat(showIcon.format()), showIcon);
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_TRUE(bar.slider->isVisible());
    EXPECT_EQ(iconImage().convertToFormat(hideIcon.format()), hideIcon);
}

TEST_F(SliderTest, ZoomBarWithScaleZeroStaysFinite)
{
    FloatSlider bar;
    // With scale 0 the value equals the raw position, 40, instead of coming from a division by
    // zero.
    bar.scale = 0;
    bar.slider->setValue(40);
    EXPECT_FLOAT_EQ(bar.value, 40.0f);
}
