/*
 * Tests the date and time roller in two layers. RollerModel holds the geometry and the drag, snap
 * and wheel arithmetic with no widget. RollingBoxY turns mouse and wheel events into calls on that
 * arithmetic, emits deviationChange on each move and currentValueChanged once a value settles, and
 * runs snapAnimation back to rest. The model must be pressed before move and release have any
 * effect. The helpers build models 200 px high and send synthetic events to the widget.
 */
#include "widgetfixture.h"

#include "widgets/dates/rollermodel.h"
#include "widgets/dates/rollingbox.h"

#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

namespace {

constexpr int kHeight = 200;
constexpr int kPressY = 100;

// Geometry depends on the height, so it is set before any test reads step or positions; the
// default range is that of hours, 0 to 23.
RollerModel rollerAt(int value, int minimum = 0, int maximum = 23)
{
    RollerModel roller(minimum, maximum, value);
    roller.setHeight(kHeight);
    return roller;
}

void sendMouse(QWidget *widget, QEvent::Type type, int y)
{
    const QPoint at(widget->width() / 2, y);
    // A release carries no held buttons, while a press or move holds the left button, as a real
    // drag would.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

void sendWheel(QWidget *widget, int delta)
{
    const QPoint at(widget->width() / 2, widget->height() / 2);
    QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(widget, &event);
}

}  // namespace

// At 200 px each number takes 49 px, and a release snaps to the next number only past 25 px.
TEST(RollerModel, GeometryAtHeight200)
{
    const RollerModel roller = rollerAt(12);
    EXPECT_EQ(roller.step(), 49);
    EXPECT_EQ(roller.guideLineTopY(), 72);
    EXPECT_EQ(roller.guideLineBottomY(), 120);
    EXPECT_EQ(roller.snapThreshold(), 25);
}

// Deviation is the drag's offset from the press; valueChange is the expected change of value on
// release; animateFrom is the offset the snap animation starts from.
struct ReleaseCase {
    int deviation;
    int valueChange;
    int animateFrom;
};

class RollerRelease : public ::testing::TestWithParam<ReleaseCase>
{
};

TEST_P(RollerRelease, SnapsToTheNearestNumber)
{
    const ReleaseCase c = GetParam();
    RollerModel roller = rollerAt(12);
    roller.press(kPressY);
    ASSERT_TRUE(roller.move(kPressY + c.deviation));
    EXPECT_EQ(roller.deviation(), c.deviation);
    const RollerModel::Snap snap = roller.release();
    ASSERT_TRUE(snap.has_value());
    EXPECT_EQ(*snap, c.animateFrom);
    EXPECT_EQ(roller.value(), 12 + c.valueChange);
    EXPECT_FALSE(roller.isDragging());
}

// The threshold is inclusive: 25 px keeps 12 and animates from 25. 30 px down gives 11 and
// animates from -6, and 30 px up gives 13 and animates from 6.
INSTANTIATE_TEST_SUITE_P(Height200, RollerRelease,
                         ::testing::Values(ReleaseCase{30, -1, -6}, ReleaseCase{25, 0, 25}, ReleaseCase{20, 0, 20},
                                           ReleaseCase{0, 0, 0}, ReleaseCase{-25, 0, -25},
                                           ReleaseCase{-30, +1, 6}),
                         [](const ::testing::TestParamInfo<ReleaseCase> &info) {
                             const int d = info.param.deviation;
                             return (d < 0 ? "minus" : "plus") + std::to_string(d < 0 ? -d : d);
                         });

TEST(RollerModel, DragBeyondTheFirstBoundIsIgnored)
{
    RollerModel hours = rollerAt(0);
    hours.press(kPressY);
    // At the lowest value a downward drag is refused, and returning to the press point also
    // reports no change.
    EXPECT_FALSE(hours.move(kPressY + 20)) << "dragging down at 0";
    EXPECT_FALSE(hours.move(kPressY));
    EXPECT_EQ(hours.deviation(), 0);
    EXPECT_TRUE(hours.move(kPressY - 20)) << "upwards still moves";
    EXPECT_EQ(hours.deviation(), -20);

    RollerModel minutes = rollerAt(59, 0, 59);
    minutes.press(kPressY);
    EXPECT_FALSE(minutes.move(kPressY - 20)) << "dragging up at 59";
    EXPECT_EQ(minutes.deviation(), 0);
}

TEST(RollerModel, WheelPastABoundLeavesTheValueAtRest)
{
    RollerModel hours = rollerAt(0);
    // A wheel turn past a bound gives no snap and leaves both value and offset at rest.
    EXPECT_FALSE(hours.wheel(120).has_value());
    EXPECT_EQ(hours.value(), 0);
    EXPECT_EQ(hours.deviation(), 0);

    RollerModel minutes = rollerAt(59, 0, 59);
    EXPECT_FALSE(minutes.wheel(-120).has_value());
    EXPECT_EQ(minutes.value(), 59);
}

TEST(RollerModel, WheelStepsOneNumber)
{
    RollerModel roller = rollerAt(5);
    // Wheel up lowers the value by one and animates from 24 - 49 = -25; wheel down undoes it from
    // +25.
    EXPECT_EQ(roller.wheel(120), std::optional<int>(24 - 49));
    EXPECT_EQ(roller.value(), 4);
    EXPECT_EQ(roller.wheel(-120), std::optional<int>(-24 + 49));
    EXPECT_EQ(roller.value(), 5);
}

TEST(RollerModel, ADragPassesThroughOneValuePerStep)
{
    RollerModel roller = rollerAt(10);
    roller.press(kPressY);
    // A drag of 108 px passes two full steps of 49, so 10 becomes 8 with 10 px left. That is under
    // the threshold, so the release keeps 8.
    for (int y = kPressY; y <= kPressY + 2 * 49 + 10; y += 4)  // ends at 208
        roller.move(y);
    EXPECT_EQ(roller.value(), 8);
    EXPECT_EQ(roller.deviation(), 10);
    ASSERT_TRUE(roller.release().has_value());
    EXPECT_EQ(roller.value(), 8);
}

TEST(RollerModel, ADragStopsAtTheBound)
{
    RollerModel roller = rollerAt(1);
    roller.press(kPressY);
    // Starting at 1 and dragging down four steps stops at 0 with no leftover offset.
    for (int y = kPressY; y <= kPressY + 4 * 49; y += 7)
        roller.move(y);
    EXPECT_EQ(roller.value(), 0);
    EXPECT_EQ(roller.deviation(), 0);
}

TEST(RollerModel, NumbersFadeAwayFromTheCentre)
{
    const RollerModel roller = rollerAt(12);
    std::map<int, int> alphaByValue;
    for (const RollerModel::Number &n : roller.visibleNumbers())
        alphaByValue[n.value] = n.alpha;
    // Alpha falls from 255 at the centre to 130 one number away and 2 two numbers away.
    EXPECT_EQ(alphaByValue, (std::map<int, int>{{10, 2}, {11, 130}, {12, 255}, {13, 130}, {14, 2}}));
}

TEST(RollerModel, NoNumbersBeyondTheRange)
{
    const RollerModel roller = rollerAt(0);
    std::vector<int> values;
    for (const RollerModel::Number &n : roller.visibleNumbers())
        values.push_back(n.value);
    // At 0 no negative numbers are listed; only 0 to 2 are shown.
    EXPECT_EQ(values, (std::vector<int>{0, 1, 2}));
}

using RollingBoxTest = WidgetTest;

TEST_F(RollingBoxTest, StartsAtTheCurrentTimeWithinItsRange)
{
    // The two clock reads bracket the constructor, so a minute turning during construction still
    // passes.
    const QTime before = QTime::currentTime();
    RollingBoxY minutes(RollingBoxY::Minutes, 0, 59);
    const QTime after = QTime::currentTime();
    EXPECT_TRUE(minutes.readValue() == before.minute() || minutes.readValue() == after.minute());
    EXPECT_EQ(minutes.styleSheet(), QStringLiteral("background-color: white;"));
    EXPECT_EQ(minutes.snapAnimation()->duration(), 300);
    EXPECT_EQ(minutes.snapAnimation()->easingCurve().type(), QEasingCurve::OutQuad);
}

TEST_F(RollingBoxTest, OnlyTheValueReachedAtReleaseIsAnnounced)
{
    RollingBoxY roller(RollingBoxY::Hours, 0, 23);
    roller.resize(50, kHeight);
    roller.setValue(10);
    QSignalSpy values(&roller, &RollingBoxY::currentValueChanged);
    QSignalSpy deviations(&roller, &RollingBoxY::deviationChange);

    sendMouse(&roller, QEvent::MouseButtonPress, kPressY);
    const int moves = 16;
    for (int i = 1; i <= moves; ++i)
        sendMouse(&roller, QEvent::MouseMove, kPressY + i * 7);  // 112 px: two steps and a bit
    EXPECT_EQ(deviations.count(), moves);
    EXPECT_TRUE(values.isEmpty());
    sendMouse(&roller, QEvent::MouseButtonRelease, kPressY + moves * 7);

    ASSERT_EQ(values.count(), 1);
    EXPECT_EQ(values.at(0).at(0).toInt(), 8);
    EXPECT_EQ(roller.readValue(), 8);
}

TEST_F(RollingBoxTest, DeviationIsReportedInFifthsOfTheHeight)
{
    RollingBoxY roller(RollingBoxY::Seconds, 0, 59);
    roller.resize(50, kHeight);
    roller.setValue(30);
    QSignalSpy deviations(&roller, &RollingBoxY::deviationChange);
    sendMouse(&roller, QEvent::MouseButtonPress, kPressY);
    sendMouse(&roller, QEvent::MouseMove, kPressY + 39);
    ASSERT_EQ(deviations.count(), 1);
    // A result of exactly 1.0 needs the fifth to be a whole 39 px.
    EXPECT_FLOAT_EQ(deviations.at(0).at(0).toFloat(), 1.0F);  // 39 / (199 / 5)
}

TEST_F(RollingBoxTest, ReleaseAnimatesBackToRest)
{
    RollingBoxY roller(RollingBoxY::Hours, 0, 23);
    roller.resize(50, kHeight);
    roller.setValue(12);
    sendMouse(&roller, QEvent::MouseButtonPress, kPressY);
    sendMouse(&roller, QEvent::MouseMove, kPressY + 30);
    sendMouse(&roller, QEvent::MouseButtonRelease, kPressY + 30);

    // This is the same case as the model's 30 px release: value 11, with a 300 ms animation from
    // -6 to 0 that leaves the offset at 0 once it stops.
    EXPECT_EQ(roller.readValue(), 11);
    EXPECT_EQ(roller.snapAnimation()->startValue().toInt(), -6);
    EXPECT_EQ(roller.snapAnimation()->endValue().toInt(), 0);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return roller.snapAnimation()->state() == QAbstractAnimation::Stopped; }, 10000));
    EXPECT_EQ(roller.readDeviation(), 0);
}

TEST_F(RollingBoxTest, APressStopsTheAnimationWhereItIs)
{
    RollingBoxY roller(RollingBoxY::Hours, 0, 23);
    roller.resize(50, kHeight);
    roller.setValue(12);
    // The wheel starts a snap animation; the press stops it where it is and begins a drag.
    sendWheel(&roller, -120);
    ASSERT_EQ(roller.snapAnimation()->state(), QAbstractAnimation::Running);
    sendMouse(&roller, QEvent::MouseButtonPress, kPressY);
    EXPECT_EQ(roller.snapAnimation()->state(), QAbstractAnimation::Stopped);
    EXPECT_TRUE(roller.isDragging());
}

TEST_F(RollingBoxTest, WheelAtTheFirstHourAnnouncesNothing)
{
    RollingBoxY hours(RollingBoxY::Hours, 0, 23);
    hours.resize(50, kHeight);
    hours.setValue(0);
    QSignalSpy values(&hours, &RollingBoxY::currentValueChanged);
    // Wheel up at hour 0 changes nothing and starts no animation.
    sendWheel(&hours, 120);
    EXPECT_TRUE(values.isEmpty());
    EXPECT_EQ(hours.readValue(), 0);
    EXPECT_EQ(hours.readDeviation(), 0);
    EXPECT_EQ(hours.snapAnimation()->state(), QAbstractAnimation::Stopped);

    // Wheel down announces the new value 1 as soon as the event is handled, not when the animation
    // ends.
    sendWheel(&hours, -120);
    ASSERT_EQ(values.count(), 1);
    EXPECT_EQ(values.at(0).at(0).toInt(), 1);
}

TEST_F(RollingBoxTest, AReleaseWithoutAPressDoesNothing)
{
    RollingBoxY hours(RollingBoxY::Hours, 0, 23);
    hours.resize(50, kHeight);
    QSignalSpy values(&hours, &RollingBoxY::currentValueChanged);
    // A move and release with no press before them leave the value and offset untouched.
    sendMouse(&hours, QEvent::MouseMove, kPressY + 30);
    sendMouse(&hours, QEvent::MouseButtonRelease, kPressY + 30);
    EXPECT_TRUE(values.isEmpty());
    EXPECT_EQ(hours.readDeviation(), 0);
}
