/*
 * Checks, under each of four interface language values, that the calendars inside the clock dialog
 * and the range dialog highlight exactly one grid cell and that it holds the day the dialog shows.
 * The parameterised fixture sets the global Language before each test and puts the old value back
 * afterwards.
 */
#include "widgetfixture.h"

#include "widgets/dates/calendarwidget.h"
#include "widgets/dates/datetimewidget.h"
#include "widgets/dates/modifytimewidget.h"

#include <QItemSelectionModel>
#include <QTableView>
#include <QTest>

namespace {

// The day the calendar's grid highlights: the text of its selected cell.
QString highlightedDay(CalendarWidget *calendar)
{
    auto *view = calendar->findChild<QTableView *>(QStringLiteral("qt_calendar_calendarview"));
    if (!view)
        return QStringLiteral("no view");
    const QModelIndexList selected = view->selectionModel()->selectedIndexes();
    // Zero or several selected cells are reported as a count, so the mismatch shows in the failure
    // text.
    if (selected.size() != 1)
        return QStringLiteral("%1 cells").arg(selected.size());
    return selected.first().data(Qt::DisplayRole).toString();
}

class CalendarHighlight : public WidgetTest, public ::testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // The previous value is kept so later tests do not inherit this parameter's language.
        saved = Language;
        Language = GetParam();
    }
    void TearDown() override
    {
        Language = saved;
        WidgetTest::TearDown();
    }
    int saved = 0;
};

}  // namespace

TEST_P(CalendarHighlight, TheClockDialogHighlightsTheDayItShows)
{
    modifyTimeWidget dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    CalendarWidget *calendar = dialog.findChild<CalendarWidget *>();
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(highlightedDay(calendar), QString::number(calendar->selectedDate().day()));
}

TEST_P(CalendarHighlight, TheRangeDialogHighlightsTheDaysOfItsFields)
{
    DateTimeWidget dialog;
    // 12 and 19 December share a month but differ, so swapped start and end calendars would fail.
    dialog.presetRange({QDateTime(QDate(2025, 12, 12), QTime(8, 0)), QDateTime(QDate(2025, 12, 19), QTime(9, 0))});
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(highlightedDay(dialog.startCalendar()), QStringLiteral("12"));
    EXPECT_EQ(highlightedDay(dialog.endCalendar()), QStringLiteral("19"));
}

INSTANTIATE_TEST_SUITE_P(Languages, CalendarHighlight, ::testing::Values(0, 1, 2, 3));
