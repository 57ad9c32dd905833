/*
 * Tests the _RollingTime picker: its rollers and layout, confirm and cancel, and how _EditDateTime
 * fields open it. A press on a time-mode field opens the single picker held in gpRollingTime,
 * below the field and at the field's time. Confirm writes the rollers' time back to that field.
 * Date and plain fields open nothing. Each test's picker is closed in TearDown, so the global
 * pointer never carries into the next test.
 */
#include "widgetfixture.h"

#include "widgets/dates/datetimefield.h"
#include "widgets/dates/rollingbox.h"
#include "widgets/dates/rollingtime.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

class TimePickerTest : public WidgetTest
{
protected:
    // A picker left open is still reachable through gpRollingTime, so it is closed before the base
    // teardown runs.
    void TearDown() override
    {
        closeOpenTimePicker();
        WidgetTest::TearDown();
    }

    // A top-level dialog stand-in holding one field of each mode.
    struct Form {
        QWidget window;
        // window is declared first, so it exists before these fields are created with it as
        // parent. The fields are deleted along with it.
        _EditDateTime *date = new _EditDateTime(&window, _EditDateTime::DateMode);
        _EditDateTime *time = new _EditDateTime(&window, _EditDateTime::TimeMode);
        _EditDateTime *otherTime = new _EditDateTime(&window, _EditDateTime::TimeMode);
        _EditDateTime *plain = new _EditDateTime(&window, _EditDateTime::PlainMode);
        Form()
        {
            window.setGeometry(100, 50, 600, 200);
            time->setGeometry(20, 30, 150, 30);
            otherTime->setGeometry(200, 30, 150, 30);
            date->setGeometry(20, 100, 150, 30);
            plain->setGeometry(200, 100, 150, 30);
            window.show();
        }
    };

    // Reads the three rollers into a QTime, in hours, minutes, seconds order.
    static QTime rollerTime(const _RollingTime &picker)
    {
        return QTime(picker.hoursRoller()->readValue(), picker.minutesRoller()->readValue(),
                     picker.secondsRoller()->readValue());
    }
};

}  // namespace

TEST_F(TimePickerTest, PickerHoldsThreeRollersOverItsButtons)
{
    _RollingTime picker;
    const RollingBoxY *rollers[] = {picker.hoursRoller(), picker.minutesRoller(), picker.secondsRoller()};
    const int maxima[] = {23, 59, 59};
    for (int i = 0; i < 3; ++i) {
        // Each roller's mode equals its position, 0 to 2.
        EXPECT_EQ(rollers[i]->mode(), i);
        EXPECT_EQ(rollers[i]->minimum(), 0);
        EXPECT_EQ(rollers[i]->maximum(), maxima[i]);
        EXPECT_EQ(rollers[i]->size(), QSize(50, 200));
    }
    picker.show();
    // Three 50 px rollers give 150 px. The 200 px rollers plus 60 px of buttons give 260 px, with
    // 1 px of frame on each side.
    EXPECT_EQ(picker.size(), QSize(150 + 2, 260 + 2)) << "rollers and buttons inside a 1 px frame";
    EXPECT_EQ(picker.minutesRoller()->x() - picker.hoursRoller()->x(), 50);
    EXPECT_EQ(picker.objectName(), QStringLiteral("rollingbox"));
    EXPECT_EQ(picker.confirmButton()->text(), QStringLiteral("确定"));
    EXPECT_TRUE(picker.windowFlags() & Qt::WindowStaysOnTopHint);
}

TEST_F(TimePickerTest, ConfirmEmitsTheRollersTimeAndAccepts)
{
    _RollingTime picker;
    picker.setTime(QTime(7, 5, 9));
    picker.show();
    QSignalSpy confirmed(&picker, &_RollingTime::confirmOnClicked);
    picker.confirmButton()->click();
    ASSERT_EQ(confirmed.count(), 1);
    EXPECT_EQ(confirmed.at(0).at(0).toTime(), QTime(7, 5, 9));
    EXPECT_EQ(picker.result(), QDialog::Accepted);
    EXPECT_FALSE(picker.isVisible());
}

TEST_F(TimePickerTest, PressOnATimeFieldOpensThePickerBelowItAtTheFieldsTime)
{
    Form form;
    form.time->addTime(QTime(21, 30, 15));
    QTest::mouseClick(form.time, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    ASSERT_TRUE(gpRollingTime);
    EXPECT_TRUE(gpRollingTime->isVisible());
    EXPECT_EQ(gpRollingTime->windowModality(), Qt::WindowModal);
    // The picker opens 40 px below the field's top in global coordinates: the field's 30 px height
    // plus a 10 px gap.
    EXPECT_EQ(gpRollingTime->pos(), form.time->mapToGlobal(QPoint(0, 30 + 10)));
    EXPECT_EQ(rollerTime(*gpRollingTime), QTime(21, 30, 15));
}

TEST_F(TimePickerTest, AFieldWithoutATimeGetsTheCurrentTimeOnConfirm)
{
    Form form;
    ASSERT_FALSE(form.time->time().isValid());
    const QTime before = QTime::currentTime();
    QTest::mouseClick(form.time, Qt::LeftButton);
    const QTime after = QTime::currentTime();
    ASSERT_TRUE(gpRollingTime);
    // The before/after bounds below only hold when both readings fall on the same day.
    if (after < before)
        GTEST_SKIP() << "ran across midnight";
    const QTime picked = rollerTime(*gpRollingTime);
    // before is cut to whole seconds, because the rollers hold no milliseconds.
    EXPECT_GE(picked, QTime(before.hour(), before.minute(), before.second()));
    EXPECT_LE(picked, after);

    gpRollingTime->confirmButton()->click();
    EXPECT_EQ(form.time->time(), picked);
    EXPECT_EQ(form.time->text(), picked.toString(QStringLiteral("hh:mm:ss")));
}

TEST_F(TimePickerTest, CancelLeavesTheFieldAsItWas)
{
    Form form;
    form.time->addTime(QTime(8, 0, 0));
    QTest::mouseClick(form.time, Qt::LeftButton);
    ASSERT_TRUE(gpRollingTime);
    // The roller is changed before cancelling, so the check shows the change is discarded, not
    // merely absent.
    gpRollingTime->hoursRoller()->setValue(9);
    gpRollingTime->cancelButton()->click();
    EXPECT_EQ(form.time->text(), QStringLiteral("08:00:00"));
    EXPECT_EQ(form.time->time(), QTime(8, 0, 0));
}

TEST_F(TimePickerTest, OnlyOnePickerIsOpenAndClosedOnesAreFreed)
{
    Form form;
    QTest::mouseClick(form.time, Qt::LeftButton);
    // QPointer clears itself when the first picker is deleted. Deletion may not be immediate, so
    // the test waits for it.
    const QPointer<_RollingTime> first = gpRollingTime;
    ASSERT_TRUE(first);
    QTest::mouseClick(form.otherTime, Qt::LeftButton);
    ASSERT_TRUE(gpRollingTime);
    EXPECT_NE(gpRollingTime.data(), first.data());
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.isNull(); }));

    // A picked time goes to the field that opened the picker.
    gpRollingTime->setTime(QTime(1, 2, 3));
    gpRollingTime->confirmButton()->click();
    EXPECT_EQ(form.otherTime->text(), QStringLiteral("01:02:03"));
    // Only the field that opened the current picker receives the time.
    EXPECT_TRUE(form.time->text().isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([] { return gpRollingTime.isNull(); }));
}

TEST_F(TimePickerTest, DateAndPlainFieldsOpenNothing)
{
    Form form;
    QTest::mouseClick(form.date, Qt::LeftButton);
    QTest::mouseClick(form.plain, Qt::LeftButton);
    EXPECT_TRUE(gpRollingTime.isNull());
    // A date field is read-only while a time field accepts focus and typing.
    EXPECT_TRUE(form.date->isReadOnly());
    EXPECT_FALSE(form.time->isReadOnly());
    EXPECT_TRUE(form.plain->styleSheet().contains(QStringLiteral("border: none;")));
    EXPECT_TRUE(form.time->styleSheet().contains(QStringLiteral("border: 1px solid rgba(0, 0, 0, 0.5);")));
    EXPECT_EQ(form.time->font().pointSize(), 10);
}

TEST_F(TimePickerTest, TypingIntoATimeFieldDoesNotChangeItsTime)
{
    Form form;
    form.time->addTime(QTime(6, 0, 0));
    // Any picker is closed first, so no picker is open while the keys go to the field.
    closeOpenTimePicker();
    form.time->setFocus();
    form.time->selectAll();
    QTest::keyClicks(form.time, QStringLiteral("23:59:59"));
    EXPECT_EQ(form.time->text(), QStringLiteral("23:59:59"));
    // The typed text shows in the field, but time() keeps the value set by addTime.
    EXPECT_EQ(form.time->time(), QTime(6, 0, 0));
}
