/*
 * Drives the date range dialog (DateTimeWidget) and the range field (FromTimeToTime) through
 * clicks, calendar touches and answered questions, and checks the range each hands on.
 * rangeFromChoice and isOrderedRange are first checked as plain functions. RangeTest then installs
 * ModalHook answers for the tipbox question and reads the sendDateTime signal through a
 * QSignalSpy. For the field, a press opens the dialog in a modal loop, so whenRangeDialogIsUp
 * queues the steps that run inside that loop. Several tests check that the global gpDateTimeWidget
 * and gpRollingTime pointers are null once a dialog or picker closes.
 */
#include "widgetfixture.h"

#include "calendarclick.h"
#include "widgets/dates/datetimefield.h"
#include "widgets/dates/datetimewidget.h"
#include "widgets/dates/fromtimetotime.h"
#include "widgets/dates/rollingtime.h"
#include "widgets/dialogs/tipbox.h"

#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

#include <functional>

namespace {

// The two ends span a month end (January 31 to February 3) and carry nonzero minutes and seconds,
// so a date or time part taken from the wrong end shows up in the emitted range.
const QDateTime kStart(QDate(2025, 1, 31), QTime(8, 15, 0));
const QDateTime kEnd(QDate(2025, 2, 3), QTime(17, 45, 30));

class RangeTest : public WidgetTest
{
protected:
    // Closes any time picker a test left open before the base fixture tears down, so no
    // gpRollingTime outlives its test.
    void TearDown() override
    {
        closeOpenTimePicker();
        WidgetTest::TearDown();
    }

    // Answers the range question with `answer` and remembers what it asked.
    void answerRangeQuestion(int answer)
    {
        // Only tipbox questions are answered; for every other kind the hook returns nullopt and
        // gives no answer, and the texts it answered are recorded in questions in the order they
        // were asked.
        ModalHook::install([this, answer](const QString &kind, const QString &text) -> std::optional<int> {
            if (kind != QStringLiteral("tipbox"))
                return std::nullopt;
            questions << text;
            return answer;
        });
    }

    // Reads the dayTime carried by the first sendDateTime emission; callers assert the count
    // first, because at(0) on an empty spy is out of range.
    static dayTime emitted(const QSignalSpy &spy) { return spy.at(0).at(0).value<dayTime>(); }

    // Compared as a whole list, so an extra question, a missing one or a changed text fails the
    // test.
    QStringList questions;
};

// True when `range` is the 24 hours up to a moment between before and after.
::testing::AssertionResult isLastDay(const dayTime &range, const QDateTime &before, const QDateTime &after)
{
    // The dialog reads the clock itself, so its end can only be bracketed by readings taken just
    // before and just after the click; a click between 12:00:00.100 and 12:00:00.105 must end
    // inside that window and start exactly one day earlier.
    if (range.endTime < before || range.endTime > after)
        return ::testing::AssertionFailure() << "end " << range.endTime.toString().toStdString();
    if (range.startTime != range.endTime.addDays(-1))
        return ::testing::AssertionFailure() << "start " << range.startTime.toString().toStdString();
    return ::testing::AssertionSuccess();
}

}  // namespace

// An invalid QDate or QTime stands for a field left empty, and name becomes the suffix of the
// generated test name.
struct ChoiceCase {
    const char *name;
    QDate startDate;
    QTime startTime;
    QDate endDate;
    QTime endTime;
    QDateTime expectedStart;
    QDateTime expectedEnd;
};

class RangeChoice : public ::testing::TestWithParam<ChoiceCase>
{
};

// A fixed now is passed to rangeFromChoice, so the fallback ends can be compared exactly instead
// of being bracketed.
const QDateTime kNow(QDate(2025, 6, 10), QTime(12, 0, 0));

TEST_P(RangeChoice, MissingEndsFallBackToTheLastDay)
{
    const ChoiceCase c = GetParam();
    const dayTime range = rangeFromChoice(c.startDate, c.startTime, c.endDate, c.endTime, kNow);
    EXPECT_EQ(range.startTime, c.expectedStart);
    EXPECT_EQ(range.endTime, c.expectedEnd);
}

// With no dates, times alone are ignored and the range is 2025-06-09 12:00 to 2025-06-10 12:00;
// dates without times take midnight; a start without an end ends at kNow.
INSTANTIATE_TEST_SUITE_P(
    Choices, RangeChoice,
    ::testing::Values(
        ChoiceCase{"nothing", QDate(), QTime(), QDate(), QTime(), kNow.addDays(-1), kNow},
        ChoiceCase{"both", kStart.date(), kStart.time(), kEnd.date(), kEnd.time(), kStart, kEnd},
        ChoiceCase{"datesOnly", kStart.date(), QTime(), kEnd.date(), QTime(), QDateTime(kStart.date(), QTime(0, 0)),
                   QDateTime(kEnd.date(), QTime(0, 0))},
        ChoiceCase{"timesOnly", QDate(), QTime(9, 0), QDate(), QTime(10, 0), kNow.addDays(-1), kNow},
        ChoiceCase{"startOnly", kStart.date(), kStart.time(), QDate(), QTime(), kStart, kNow}),
    [](const ::testing::TestParamInfo<ChoiceCase> &info) { return std::string(info.param.name); });

TEST(RangeOrder, StartMustComeBeforeEnd)
{
    // The order is strict: an equal start and end fails just as a reversed range does.
    EXPECT_TRUE(isOrderedRange({kStart, kEnd}));
    EXPECT_FALSE(isOrderedRange({kStart, kStart}));
    EXPECT_FALSE(isOrderedRange({kEnd, kStart}));
}

TEST_F(RangeTest, DialogLayout)
{
    DateTimeWidget dialog;
    dialog.show();
    EXPECT_EQ(dialog.size(), QSize(860, 540));
    EXPECT_EQ(dialog.objectName(), QStringLiteral("dateTimeWidget"));
    EXPECT_EQ(dialog.closeButton()->objectName(), QStringLiteral("cancelbtn"));
    // The close button at x 835 with width 20 ends at 855, 5 pixels inside the 860-pixel width
    // checked above.
    EXPECT_EQ(dialog.closeButton()->geometry(), QRect(835, 5, 20, 20));
    EXPECT_EQ(dialog.startDateField()->mode(), _EditDateTime::DateMode);
    EXPECT_EQ(dialog.startTimeField()->mode(), _EditDateTime::TimeMode);
    EXPECT_EQ(dialog.startDateField()->size(), QSize(150, 30));
    EXPECT_EQ(dialog.startDateField()->placeholderText(), QStringLiteral("开始日期"));
    EXPECT_EQ(dialog.endTimeField()->placeholderText(), QStringLiteral("结束时间"));
    EXPECT_EQ(dialog.startCalendar()->size(), QSize(400, 400));
    // The two calendars sit side by side, the start calendar wholly left of the end calendar.
    EXPECT_LT(dialog.startCalendar()->geometry().right(), dialog.endCalendar()->geometry().left());
    EXPECT_EQ(dialog.clearButton()->text(), QStringLiteral("清空"));
    for (const char *bar : {"topbar", "dateWgt", "bottombar"})
        EXPECT_NE(dialog.findChild<QWidget *>(QString::fromLatin1(bar)), nullptr) << bar;
    EXPECT_TRUE(dialog.windowFlags() & Qt::FramelessWindowHint);
}

TEST_F(RangeTest, AnUntouchedConfirmGivesTheLast24Hours)
{
    DateTimeWidget dialog;
    // Registering the dialog as the open one lets the test see that confirming clears
    // gpDateTimeWidget.
    gpDateTimeWidget = &dialog;
    QSignalSpy sent(&dialog, &DateTimeWidget::sendDateTime);
    const QDateTime before = QDateTime::currentDateTime();
    // Nothing is preset or touched, so the dialog falls back to the 24 hours ending at the click.
    dialog.confirmButton()->click();
    const QDateTime after = QDateTime::currentDateTime();
    ASSERT_EQ(sent.count(), 1);
    EXPECT_TRUE(isLastDay(emitted(sent), before, after));
    EXPECT_EQ(dialog.start(), emitted(sent).startTime);
    EXPECT_EQ(dialog.end(), emitted(sent).endTime);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(gpDateTimeWidget.isNull());
}

// An empty range (start equal to end) answered with OK emits nothing; the dialog stays shown, with
// the preset still in its fields so it can be edited.
TEST_F(RangeTest, StartNotBeforeEndAsksAndOkKeepsTheDialogForANewChoice)
{
    answerRangeQuestion(ModalHook::kAnswerOk);
    DateTimeWidget dialog;
    dialog.presetRange({kStart, kStart});
    dialog.show();
    QSignalSpy sent(&dialog, &DateTimeWidget::sendDateTime);
    dialog.confirmButton()->click();
    EXPECT_EQ(questions, QStringList{QStringLiteral("日期检索错误!\n是否重新检索")});
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.startDateField()->text(), QStringLiteral("2025-01-31"));
    EXPECT_EQ(dialog.startTimeField()->text(), QStringLiteral("08:15:00"));
    EXPECT_EQ(dialog.endDateField()->text(), QStringLiteral("2025-01-31"));
}

// A day touched in both calendars without a time is an empty range (both
// ends at midnight): the question says which time is missing, and it is
// the range dialog's own box, stacked above it.
TEST_F(RangeTest, ADayWithoutTimesIsAskedAboutAboveTheDialogNamingTheMissingTimes)
{
    DateTimeWidget dialog;
    QWidget *boxParent = nullptr;
    ModalHook::install([&](const QString &kind, const QString &text) -> std::optional<int> {
        if (kind != QStringLiteral("tipbox"))
            return std::nullopt;
        questions << text;
        // The tipbox is looked for among the top-level widgets while the question is being asked,
        // and its parent is recorded so the test can require the range dialog.
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (qobject_cast<tipbox *>(w))
                boxParent = w->parentWidget();
        }
        return ModalHook::kAnswerOk;
    });
    dialog.show();
    // Both calendars are put on December 2025 first, so touching day 12 picks 2025-12-12 in each;
    // with no times chosen, both ends are that day's midnight.
    dialog.startCalendar()->setSelectedDate(QDate(2025, 12, 1));
    dialog.endCalendar()->setSelectedDate(QDate(2025, 12, 1));
    ASSERT_TRUE(touchDay(dialog.startCalendar(), 12));
    ASSERT_TRUE(touchDay(dialog.endCalendar(), 12));
    dialog.confirmButton()->click();
    EXPECT_EQ(questions, QStringList{QStringLiteral("日期检索错误!\n未选择开始时间，按 00:00:00 计\n"
                                                    "未选择结束时间，按 00:00:00 计\n是否重新检索")});
    EXPECT_EQ(boxParent, &dialog);
    EXPECT_TRUE(dialog.isVisible()) << "OK: the operator chooses again";
}

TEST_F(RangeTest, StartAfterEndCancelledGivesTheLast24Hours)
{
    // Cancel on the question still confirms the dialog, with the last-24-hours fallback in place
    // of the reversed preset.
    answerRangeQuestion(ModalHook::kAnswerCancel);
    DateTimeWidget dialog;
    dialog.presetRange({kEnd, kStart});
    QSignalSpy sent(&dialog, &DateTimeWidget::sendDateTime);
    const QDateTime before = QDateTime::currentDateTime();
    dialog.confirmButton()->click();
    const QDateTime after = QDateTime::currentDateTime();
    EXPECT_EQ(questions, QStringList{QStringLiteral("日期检索错误!\n是否重新检索")});
    ASSERT_EQ(sent.count(), 1);
    EXPECT_TRUE(isLastDay(emitted(sent), before, after));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

// Clear empties only the text of the four fields; the range kept from presetRange still goes out
// whole, times included.
TEST_F(RangeTest, ClearEmptiesTheFieldsButKeepsTheChosenRange)
{
    DateTimeWidget dialog;
    dialog.presetRange({kStart, kEnd});
    dialog.clearButton()->click();
    for (_EditDateTime *field :
         {dialog.startDateField(), dialog.startTimeField(), dialog.endDateField(), dialog.endTimeField()})
        EXPECT_TRUE(field->text().isEmpty());
    EXPECT_EQ(dialog.startDate(), kStart.date());
    EXPECT_EQ(dialog.endDate(), kEnd.date());

    QSignalSpy sent(&dialog, &DateTimeWidget::sendDateTime);
    dialog.confirmButton()->click();
    ASSERT_EQ(sent.count(), 1);
    EXPECT_EQ(emitted(sent).startTime, kStart);
    EXPECT_EQ(emitted(sent).endTime, kEnd);
}

TEST_F(RangeTest, PagingTakesNoDateOverUntilADayIsTouched)
{
    DateTimeWidget dialog;
    dialog.presetRange({kStart, kEnd});
    dialog.show();
    // February has no 31st, so paging from 2025-01-31 selects 2025-02-28, yet the chosen start
    // date and its field stay on January 31; only touching a day, here the 5th, takes a date over.
    dialog.startCalendar()->showNextMonth();
    EXPECT_EQ(dialog.startCalendar()->selectedDate(), QDate(2025, 2, 28));
    EXPECT_EQ(dialog.startDate(), kStart.date());
    EXPECT_EQ(dialog.startDateField()->text(), QStringLiteral("2025-01-31"));

    ASSERT_TRUE(touchDay(dialog.startCalendar(), 5));
    EXPECT_EQ(dialog.startDate(), QDate(2025, 2, 5));
    EXPECT_EQ(dialog.startDateField()->text(), QStringLiteral("2025-02-05"));
    ASSERT_TRUE(touchDay(dialog.endCalendar(), 20));
    EXPECT_EQ(dialog.endDate(), QDate(2025, 2, 20));
}

TEST_F(RangeTest, TheRedButtonClosesWithoutARange)
{
    DateTimeWidget dialog;
    gpDateTimeWidget = &dialog;
    dialog.show();
    QSignalSpy sent(&dialog, &DateTimeWidget::sendDateTime);
    // The red button rejects: no range is sent, the result is Rejected and the global pointer is
    // cleared.
    dialog.closeButton()->click();
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_TRUE(gpDateTimeWidget.isNull());
}

TEST_F(RangeTest, APressOnTheDialogOrItsEndClosesTheTimePicker)
{
    DateTimeWidget dialog;
    dialog.show();
    QTest::mouseClick(dialog.startTimeField(), Qt::LeftButton);
    // A separate QPointer is kept to check that the picker widget itself is hidden or deleted, not
    // only unregistered from gpRollingTime.
    const QPointer<_RollingTime> picker = gpRollingTime;
    ASSERT_TRUE(picker);
    // The point (430, 520) lies inside the 860 x 540 dialog.
    QTest::mouseClick(&dialog, Qt::LeftButton, Qt::NoModifier, QPoint(430, 520));
    EXPECT_TRUE(gpRollingTime.isNull());
    EXPECT_FALSE(picker && picker->isVisible());

    QTest::mouseClick(dialog.endTimeField(), Qt::LeftButton);
    ASSERT_TRUE(gpRollingTime);
    dialog.closeButton()->click();
    EXPECT_TRUE(gpRollingTime.isNull()) << "no picker is left behind a closed range dialog";
}

TEST_F(RangeTest, APickedTimeEntersTheRange)
{
    DateTimeWidget dialog;
    dialog.presetRange({kStart, kEnd});
    dialog.show();
    // The picker's confirm writes 23:00:00 into the end time; the end date stays kEnd's, so the
    // emitted end is 2025-02-03 23:00:00.
    QTest::mouseClick(dialog.endTimeField(), Qt::LeftButton);
    ASSERT_TRUE(gpRollingTime);
    gpRollingTime->setTime(QTime(23, 0, 0));
    gpRollingTime->confirmButton()->click();
    QSignalSpy sent(&dialog, &DateTimeWidget::sendDateTime);
    dialog.confirmButton()->click();
    ASSERT_EQ(sent.count(), 1);
    EXPECT_EQ(emitted(sent).endTime, QDateTime(kEnd.date(), QTime(23, 0, 0)));
}

// --- the range field -------------------------------------------------------

namespace {

// A screen stand-in that counts the presses reaching it.
class Screen : public QWidget
{
public:
    // Sized 1000 x 600 with the field at (300, 200); presses counts only the presses that reach
    // this widget itself.
    Screen()
    {
        setGeometry(0, 0, 1000, 600);
        field->move(300, 200);
        show();
    }
    FromTimeToTime *field = new FromTimeToTime(this);
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent *) override { ++presses; }
};

// Runs `step` on the range dialog once its modal loop is up.
void whenRangeDialogIsUp(std::function<void(DateTimeWidget &)> step)
{
    // The click that opens the dialog returns only after the dialog's modal loop ends, so the step
    // is posted on a zero-interval timer; each timeout does nothing until gpDateTimeWidget is set
    // and visible, then the timer stops and the step runs once.
    auto *poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, step] {
        if (!gpDateTimeWidget || !gpDateTimeWidget->isVisible())
            return;
        poll->stop();
        // deleteLater is used because the timer is still inside its own timeout signal.
        poll->deleteLater();
        step(*gpDateTimeWidget);
    });
    poll->start(0);
}

}  // namespace

using RangeFieldTest = RangeTest;

TEST_F(RangeFieldTest, FieldLayout)
{
    // A new field holds no range: startTime is invalid, pressCount is zero and its text fields are
    // disabled plain fields.
    FromTimeToTime field;
    EXPECT_EQ(field.size(), QSize(420, 40));
    EXPECT_EQ(field.objectName(), QStringLiteral("fromtimetotime"));
    EXPECT_EQ(field.startField()->mode(), _EditDateTime::PlainMode);
    EXPECT_EQ(field.startField()->size(), QSize(180, 40));
    EXPECT_FALSE(field.startField()->isEnabled());
    EXPECT_EQ(field.endField()->placeholderText(), QStringLiteral("结束日期"));
    EXPECT_EQ(field.pressCount, 0);
    EXPECT_FALSE(field.startTime.isValid());
}

TEST_F(RangeFieldTest, ARangeNeverSetOpensEmptyAndConfirmsTheLast24Hours)
{
    Screen screen;
    QStringList seen;
    QPoint dialogAt;
    whenRangeDialogIsUp([&](DateTimeWidget &dialog) {
        dialogAt = dialog.pos();
        for (_EditDateTime *field :
             {dialog.startDateField(), dialog.startTimeField(), dialog.endDateField(), dialog.endTimeField()})
            seen << field->text();
        dialog.confirmButton()->click();
    });
    const QDateTime before = QDateTime::currentDateTime();
    // This returns only after the queued step has confirmed inside the modal loop.
    QTest::mouseClick(screen.field, Qt::LeftButton);
    const QDateTime after = QDateTime::currentDateTime();

    EXPECT_EQ(seen, (QStringList{QString(), QString(), QString(), QString()}));
    // The dialog opens directly under the field: at the field's global origin moved down by the
    // field's 40-pixel height.
    EXPECT_EQ(dialogAt, screen.field->mapToGlobal(QPoint(0, 40)));
    EXPECT_TRUE(isLastDay({screen.field->startTime, screen.field->endTime}, before, after));
    // Both field texts use the yyyy-MM-dd hh:mm:ss form of the stored times.
    EXPECT_EQ(screen.field->startField()->text(), screen.field->startTime.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    EXPECT_EQ(screen.field->endField()->text(), screen.field->endTime.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    EXPECT_EQ(screen.field->pressCount, 1);
    EXPECT_EQ(screen.presses, 1) << "the screen sees the press too";
    EXPECT_TRUE(gpDateTimeWidget.isNull());
}

TEST_F(RangeFieldTest, TheDialogOpensOnTheStoredRange)
{
    Screen screen;
    screen.field->setStartTime(kStart);
    screen.field->setEndTime(kEnd);
    QStringList seen;
    whenRangeDialogIsUp([&](DateTimeWidget &dialog) {
        seen << dialog.startDateField()->text() << dialog.startTimeField()->text() << dialog.endDateField()->text()
             << dialog.endTimeField()->text();
        seen << dialog.startCalendar()->selectedDate().toString(Qt::ISODate)
             << dialog.endCalendar()->selectedDate().toString(Qt::ISODate);
        // The end calendar is on February 2025, so touching day 4 moves only the end date, and the
        // end time 17:45:30 carries over.
        EXPECT_TRUE(touchDay(dialog.endCalendar(), 4));
        dialog.confirmButton()->click();
    });
    QTest::mouseClick(screen.field, Qt::LeftButton);
    EXPECT_EQ(seen, (QStringList{"2025-01-31", "08:15:00", "2025-02-03", "17:45:30", "2025-01-31", "2025-02-03"}));
    EXPECT_EQ(screen.field->startTime, kStart);
    EXPECT_EQ(screen.field->endTime, QDateTime(QDate(2025, 2, 4), kEnd.time()));
    EXPECT_EQ(screen.field->endField()->text(), QStringLiteral("2025-02-04 17:45:30"));
}

TEST_F(RangeFieldTest, TheRedButtonLeavesTheFieldUnchanged)
{
    Screen screen;
    screen.field->setStartTime(kStart);
    screen.field->setEndTime(kEnd);
    // clear() empties the texts but keeps startTime and endTime, so the dialog still opens on the
    // stored range.
    screen.field->clear();
    whenRangeDialogIsUp([](DateTimeWidget &dialog) {
        EXPECT_TRUE(touchDay(dialog.startCalendar(), 10));
        dialog.closeButton()->click();
    });
    QTest::mouseClick(screen.field, Qt::LeftButton);
    EXPECT_EQ(screen.field->startTime, kStart);
    EXPECT_EQ(screen.field->endTime, kEnd);
    EXPECT_TRUE(screen.field->startField()->text().isEmpty());
    EXPECT_TRUE(gpDateTimeWidget.isNull());
}

TEST_F(RangeFieldTest, WhileARangeDialogIsOpenAPressOnlyCounts)
{
    Screen screen;
    DateTimeWidget open;
    gpDateTimeWidget = &open;
    // With another dialog registered as open, presses on the field or on its start field only
    // raise pressCount and reach the screen; no second dialog opens and the registered one is not
    // shown.
    QTest::mouseClick(screen.field, Qt::LeftButton);
    QTest::mouseClick(screen.field->startField(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(screen.field->pressCount, 2) << "a press on a field reaches the range field";
    EXPECT_EQ(screen.presses, 2);
    EXPECT_EQ(gpDateTimeWidget.data(), &open);
    EXPECT_FALSE(open.isVisible());
    // Unregisters the stack dialog before it goes out of scope.
    gpDateTimeWidget = nullptr;
}

TEST_F(RangeFieldTest, EscapeDoesNotLeaveTheFieldDead)
{
    Screen screen;
    // Escape has to clear gpDateTimeWidget as well; otherwise the next press would be taken as a
    // press while a dialog is open and would only be counted.
    whenRangeDialogIsUp([](DateTimeWidget &dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); });
    QTest::mouseClick(screen.field, Qt::LeftButton);
    EXPECT_TRUE(gpDateTimeWidget.isNull());

    bool openedAgain = false;
    whenRangeDialogIsUp([&](DateTimeWidget &dialog) {
        openedAgain = true;
        dialog.closeButton()->click();
    });
    QTest::mouseClick(screen.field, Qt::LeftButton);
    EXPECT_TRUE(openedAgain);
}

TEST_F(RangeFieldTest, UnattendedRunsConfirmWithoutBlocking)
{
    // The hook answers the DateTimeWidget modal itself with OK, so the click completes without any
    // queued step and the field takes the last-24-hours range.
    ModalHook::install([](const QString &kind, const QString &) -> std::optional<int> {
        return kind == QStringLiteral("DateTimeWidget") ? std::optional<int>(ModalHook::kAnswerOk) : std::nullopt;
    });
    Screen screen;
    const QDateTime before = QDateTime::currentDateTime();
    QTest::mouseClick(screen.field, Qt::LeftButton);
    const QDateTime after = QDateTime::currentDateTime();
    EXPECT_TRUE(isLastDay({screen.field->startTime, screen.field->endTime}, before, after));
    EXPECT_TRUE(gpDateTimeWidget.isNull());
}
