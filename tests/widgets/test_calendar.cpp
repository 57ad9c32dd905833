/*
 * Exercises the calendar widget that carries its own top bar: its layout and default formats,
 * choosing a day by touch, paging between months while the chosen day is clamped to the month's
 * length, and following the interface language. Each test makes and shows its own calendar and
 * uses touchDay to click a grid cell as an operator would.
 */
#include "widgetfixture.h"

#include "calendarclick.h"
#include "widgets/dates/calendarwidget.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTextCharFormat>
#include <QToolButton>
#include <QVBoxLayout>

using CalendarTest = WidgetTest;

TEST_F(CalendarTest, OwnTopBarReplacesTheNavigationBar)
{
    const QDate today = QDate::currentDate();
    CalendarWidget calendar;
    calendar.show();
    EXPECT_EQ(calendar.objectName(), QStringLiteral("CalendarWidget"));
    EXPECT_EQ(calendar.firstDayOfWeek(), Qt::Sunday);
    EXPECT_EQ(calendar.verticalHeaderFormat(), QCalendarWidget::NoVerticalHeader);
    EXPECT_EQ(calendar.horizontalHeaderFormat(), QCalendarWidget::ShortDayNames);
    ASSERT_NE(calendar.previousButton(), nullptr);
    EXPECT_EQ(calendar.previousButton()->objectName(), QStringLiteral("prevBtn"));
    EXPECT_EQ(calendar.nextButton()->objectName(), QStringLiteral("nextBtn"));
    // The built-in navigation bar still exists as a child but must stay hidden behind the custom
    // bar.
    EXPECT_FALSE(calendar.findChild<QWidget *>(QStringLiteral("qt_calendar_navigationbar"))->isVisible());

    const QWidget *top = calendar.findChild<QWidget *>(QStringLiteral("CalendarTopWidget"));
    ASSERT_NE(top, nullptr);
    // The top bar must be the layout's first item so it sits above the grid.
    EXPECT_EQ(calendar.layout()->itemAt(0)->widget(), top);
    EXPECT_EQ(top->height(), CalendarWidget::kTopBarHeightPx);
    EXPECT_EQ(calendar.previousButton()->parentWidget(), top);
    const QDate remembered = calendar.rememberedDate();
    // The widget reads the date after `today` was taken, so a run that crosses midnight may see
    // the next day.
    EXPECT_TRUE(remembered == today || remembered == today.addDays(1)) << "today, even across midnight";
    EXPECT_EQ(remembered, calendar.selectedDate());
    EXPECT_EQ(calendar.dateLabel()->text(), remembered.toString(QStringLiteral("yyyy年MM月dd日")));
    EXPECT_EQ(calendar.weekdayTextFormat(Qt::Saturday).foreground().color(), QColor(51, 51, 51));
}

TEST_F(CalendarTest, TouchingADayRemembersIt)
{
    CalendarWidget calendar;
    calendar.show();
    // Selecting 1 March first puts March on the page, so the touched 17 is March's.
    calendar.setSelectedDate(QDate(2025, 3, 1));
    ASSERT_TRUE(touchDay(&calendar, 17));
    EXPECT_EQ(calendar.selectedDate(), QDate(2025, 3, 17));
    EXPECT_EQ(calendar.rememberedDate(), QDate(2025, 3, 17));
    EXPECT_EQ(calendar.dateLabel()->text(), QStringLiteral("2025年03月17日"));
}

struct PagingCase {
    int year;
    QDate expected;
};

class CalendarPaging : public CalendarTest, public ::testing::WithParamInterface<PagingCase>
{
};

TEST_P(CalendarPaging, From31JanuaryTheLastDayOfFebruaryIsSelectedWithoutAClick)
{
    // February has no 31st, so paging from 31 January clamps the day to the month's last: 28 in
    // 2025, 29 in the leap year 2024; the empty clicked spy shows this comes from paging, not from
    // a click.
    const PagingCase c = GetParam();
    CalendarWidget calendar;
    calendar.show();
    calendar.setSelectedDate(QDate(c.year, 1, 1));
    ASSERT_TRUE(touchDay(&calendar, 31));
    QSignalSpy clicks(&calendar, &QCalendarWidget::clicked);

    calendar.nextButton()->click();
    EXPECT_EQ(calendar.monthShown(), 2);
    EXPECT_EQ(calendar.selectedDate(), c.expected);
    EXPECT_EQ(calendar.rememberedDate(), c.expected);
    EXPECT_EQ(calendar.dateLabel()->text(), c.expected.toString(QStringLiteral("yyyy年MM月dd日")));
    EXPECT_TRUE(clicks.isEmpty());

    // The paged day is remembered: March keeps the shorter day.
    calendar.nextButton()->click();
    // March has 31 days, yet the day carried over is February's 28 or 29, not the 31 touched in
    // January.
    EXPECT_EQ(calendar.selectedDate(), QDate(c.year, 3, c.expected.day()));
}

INSTANTIATE_TEST_SUITE_P(Years, CalendarPaging,
                         ::testing::Values(PagingCase{2025, QDate(2025, 2, 28)}, PagingCase{2024, QDate(2024, 2, 29)}));

TEST_F(CalendarTest, ADateSelectedOnAnotherMonthStandsWhenThePageFollows)
{
    CalendarWidget calendar;
    calendar.show();
    calendar.setSelectedDate(QDate(2025, 12, 12));
    calendar.setDate();
    // Selecting a January date while December is on the page moves the page to January instead of
    // undoing the selection.
    calendar.setSelectedDate(QDate(2025, 1, 31));
    EXPECT_EQ(calendar.selectedDate(), QDate(2025, 1, 31));
    EXPECT_EQ(calendar.rememberedDate(), QDate(2025, 1, 31));
    EXPECT_EQ(calendar.monthShown(), 1);
}

TEST_F(CalendarTest, DayNamesAndDateLabelFollowTheInterfaceLanguage)
{
    // Language is read when a calendar is built, so each calendar takes the value set just before
    // it; in English the date label uses yyyy-MM-dd.
    Language = LangEnglish;
    CalendarWidget calendar;
    EXPECT_EQ(calendar.locale().language(), QLocale::English);
    EXPECT_EQ(calendar.dateLabel()->text(), calendar.rememberedDate().toString(QStringLiteral("yyyy-MM-dd")));
    Language = LangJapanese;
    CalendarWidget japanese;
    EXPECT_EQ(japanese.locale().language(), QLocale::Japanese);
}
