/*
 * Drives the clock-setting dialog end to end: its layout, the value it sends on confirm with and
 * without edits, the rolling time picker opened from its time field, and the clock commands that
 * follow. Commands go through SystemCommand and are read back from host-commands.log, so each test
 * checks what would have run without changing the real clock.
 */
#include "widgetfixture.h"

#include "calendarclick.h"
#include "widgets/dates/datetimefield.h"
#include "widgets/dates/modifytimewidget.h"
#include "widgets/dates/rollingtime.h"
#include "systemcommand.h"

#include <QPushButton>
#include <QSignalSpy>

namespace {

class ClockDialogTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // Clock commands are only ever recorded here.
        qunsetenv("MOULD_HOST_COMMANDS");
    }
    void TearDown() override
    {
        // A picker left open by a failing test is closed here so it cannot carry into the next
        // test.
        closeOpenTimePicker();
        WidgetTest::TearDown();
    }

    QStringList recordedCommands() const
    {
        QStringList commands;
        for (const QString &line : readFile(QStringLiteral("host-commands.log")).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            commands << line.section(QLatin1Char(' '), 1);  // without the time stamp
        return commands;
    }
};

}  // namespace

TEST_F(ClockDialogTest, DialogLayout)
{
    const QDate today = QDate::currentDate();
    modifyTimeWidget dialog;
    dialog.show();
    EXPECT_TRUE(dialog.date() == today || dialog.date() == today.addDays(1)) << "today, even across midnight";
    EXPECT_EQ(dialog.size(), QSize(420, 480));
    EXPECT_EQ(dialog.objectName(), QStringLiteral("modifyDateTimeWidget"));
    EXPECT_EQ(dialog.dateField()->mode(), _EditDateTime::DateMode);
    EXPECT_EQ(dialog.timeField()->mode(), _EditDateTime::TimeMode);
    EXPECT_EQ(dialog.dateField()->size(), QSize(135, 30));
    EXPECT_EQ(dialog.dateField()->placeholderText(), QStringLiteral("修改日期"));
    EXPECT_EQ(dialog.timeField()->placeholderText(), QStringLiteral("修改时间"));
    EXPECT_EQ(dialog.dateField()->text(), dialog.date().toString(QStringLiteral("yyyy-MM-dd")));
    // The field shows a time, but time() stays invalid until one is picked.
    EXPECT_FALSE(dialog.timeField()->time().isValid()) << "the shown time is not a picked one";
    EXPECT_TRUE(dialog.windowFlags() & Qt::FramelessWindowHint);
}

TEST_F(ClockDialogTest, AnUntouchedConfirmGivesTodayAtTheTimeShown)
{
    modifyTimeWidget dialog;
    const QString shown = dialog.timeField()->text();
    QSignalSpy sent(&dialog, &modifyTimeWidget::sendModifyTime);
    // The dialog is never shown, yet confirming still emits once and accepts it.
    dialog.confirmButton()->click();
    ASSERT_EQ(sent.count(), 1);
    const QDateTime chosen = sent.at(0).at(0).toDateTime();
    EXPECT_EQ(chosen.date(), dialog.date());
    // Compared as hh:mm:ss text, the format the field shows, so the milliseconds of the sent time
    // do not matter.
    EXPECT_EQ(chosen.time().toString(QStringLiteral("hh:mm:ss")), shown);
    EXPECT_EQ(dialog.time(), chosen.time());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(ClockDialogTest, ADayAndAPickedTimeSetTheClockThroughTheCommandLayer)
{
    modifyTimeWidget dialog;
    dialog.show();
    // Connecting the signal to setClock makes the confirm run the clock commands, which are then
    // read back from the log.
    QObject::connect(&dialog, &modifyTimeWidget::sendModifyTime, [](const QDateTime &time) { SystemCommand::setClock(time); });
    // Selecting 1 March 2026 pages to March, so the touched 5 is March's.
    dialog.calendar()->setSelectedDate(QDate(2026, 3, 1));
    ASSERT_TRUE(touchDay(dialog.calendar(), 5));
    EXPECT_EQ(dialog.dateField()->text(), QStringLiteral("2026-03-05"));

    QTest::mouseClick(dialog.timeField(), Qt::LeftButton);
    // Clicking the time field must create the picker that the global guarded pointer refers to.
    ASSERT_TRUE(gpRollingTime);
    gpRollingTime->setTime(QTime(14, 7, 30));
    gpRollingTime->confirmButton()->click();
    EXPECT_EQ(dialog.timeField()->text(), QStringLiteral("14:07:30"));

    dialog.confirmButton()->click();
    EXPECT_EQ(dialog.chosenDateTime(), QDateTime(QDate(2026, 3, 5), QTime(14, 7, 30)));
    // Two commands in this order: set the system time to the chosen date and time, then write it
    // to the hardware clock.
    EXPECT_EQ(recordedCommands(),
              (QStringList{QStringLiteral("date -s \"2026-03-05 14:07:30\""), QStringLiteral("hwclock --systohc")}));
}

TEST_F(ClockDialogTest, AfterClearNoClockSettingComesOut)
{
    modifyTimeWidget dialog;
    const QDate kept = dialog.date();
    QObject::connect(&dialog, &modifyTimeWidget::sendModifyTime, [](const QDateTime &time) { SystemCommand::setClock(time); });
    dialog.clearButton()->click();
    EXPECT_TRUE(dialog.dateField()->text().isEmpty());
    EXPECT_TRUE(dialog.timeField()->text().isEmpty());
    QSignalSpy sent(&dialog, &modifyTimeWidget::sendModifyTime);
    dialog.confirmButton()->click();
    ASSERT_EQ(sent.count(), 1);
    // After clearing, confirm still emits once, but with an invalid date-time rather than midnight
    // of the kept date, and no command is logged for it.
    EXPECT_FALSE(sent.at(0).at(0).toDateTime().isValid()) << "not midnight of the kept date";
    EXPECT_EQ(dialog.date(), kept);
    EXPECT_FALSE(dialog.time().isValid());
    EXPECT_TRUE(recordedCommands().isEmpty());
}

TEST_F(ClockDialogTest, OpenedOverTheMainWindowCentredModalAndFreedOnClose)
{
    QWidget mainWindow;
    mainWindow.setGeometry(0, 0, 1920, 1080);
    mainWindow.show();
    const QPointer<modifyTimeWidget> dialog = modifyTimeWidget::openOver(&mainWindow);
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());
    const QRect area = mainWindow.geometry();
    // Centred in the main window: (1920 - 420) / 2 = 750 and (1080 - 480) / 2 = 300 from its
    // top-left corner.
    EXPECT_EQ(dialog->pos(), area.topLeft() + QPoint((1920 - 420) / 2, (1080 - 480) / 2));
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);

    QTest::mouseClick(dialog->timeField(), Qt::LeftButton);
    ASSERT_TRUE(gpRollingTime);
    // Confirming the dialog while the picker is open also closes the picker, and the dialog is
    // deleted later, so its guarded pointer is polled until it turns null.
    dialog->confirmButton()->click();
    EXPECT_TRUE(gpRollingTime.isNull());
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.isNull(); }));
}
