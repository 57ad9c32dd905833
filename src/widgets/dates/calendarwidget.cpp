/*
 * Restyles a QCalendarWidget with one text format for every weekday, Sunday first, and a
 * replacement top bar that reuses Qt's own month paging buttons around a date label. The
 * constructor finds Qt's inner child widgets by object name. Only when both paging buttons are
 * found does it move them into its bar and hide the built-in navigation bar. The widget keeps a
 * remembered date: a touched day sets it, and setNextDate carries its day of the month to each
 * newly shown month. The label shows the remembered date, and an event filter swaps the arrow
 * icons on hover.
 */
#include "widgets/dates/calendarwidget.h"

#include "widgets/dates/pickertexts.h"
#include "base/texttable.h"
#include "widgets/widgetresources.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QTextCharFormat>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kBarMarginPx = 5;
constexpr int kBarSpacingPx = 4;
constexpr int kArrowGapPx = 40;
constexpr int kFontPointSize = 12;
const QColor kTextColour(51, 51, 51);

const char kPrevIcon[] = ":/Arrow2Left.png";
const char kPrevHoverIcon[] = ":/Arrow2Left_hovered.png";
const char kNextIcon[] = ":/Arrow2Right.png";
const char kNextHoverIcon[] = ":/Arrow2Right_hovered.png";

QString calendarStyleSheet()
{
    // The arrow rule is filled in once for each renamed paging button; these names must match the
    // object names the constructor gives the buttons.
    const QString arrow = QStringLiteral("QToolButton#%1{border: none;background-color: white;}"
                                         "QToolButton#%1:hover{border: none;background-color: white;}");
    return arrow.arg(QStringLiteral("prevBtn")) + arrow.arg(QStringLiteral("nextBtn"))
        + QStringLiteral("QLabel#%1{color:black;background-color: transparent;font-size: 18px;font-family: SimHei}")
              .arg(QStringLiteral("dateLabel"))
        + QStringLiteral("QCalendarView{background-color: white;}QWidget#CalendarTopWidget{background-color: white;}");
}

}  // namespace

CalendarWidget::CalendarWidget(QWidget *parent)
    : QCalendarWidget(parent)
{
    initWidgetResources();
    setObjectName(QStringLiteral("CalendarWidget"));
    setLocale(pickerLocale(Language));
    setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    setFirstDayOfWeek(Qt::Sunday);
    // Qt leaves the highlighted cell where it was when the first column
    // moves (the grid then marks the day before or after the selected one),
    // and selecting the same date again changes nothing: the selection is
    // made anew through another date.
    const QDate selected = selectedDate();
    // Selecting a neighbouring date and then the same date again forces the highlight to be placed
    // anew after setFirstDayOfWeek.
    setSelectedDate(selected.addDays(1));
    setSelectedDate(selected);
    setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);

    // One look for the header and every weekday, weekends included.
    QTextCharFormat format;
    format.setForeground(kTextColour);
    format.setBackground(Qt::white);
    QFont font(QStringLiteral("SimHei"), kFontPointSize);
    font.setWeight(QFont::Medium);
    format.setFont(font);
    setHeaderTextFormat(format);
    // Qt::Monday through Qt::Sunday are consecutive values, so this loop covers all seven days.
    for (int day = Qt::Monday; day <= Qt::Sunday; ++day)
        setWeekdayTextFormat(static_cast<Qt::DayOfWeek>(day), format);

    // Qt's own paging buttons move into our bar; its navigation bar goes.
    pBtnPrev = findChild<QToolButton *>(QStringLiteral("qt_calendar_prevmonth"));
    pBtnNext = findChild<QToolButton *>(QStringLiteral("qt_calendar_nextmonth"));
    // The lookup depends on Qt's inner object names; without them our bar is never built and Qt's
    // own bar stays.
    if (!pBtnPrev || !pBtnNext) {
        qWarning("calendar: the month buttons were not found; keeping the built-in navigation bar");
    } else {
        pBtnPrev->setObjectName(QStringLiteral("prevBtn"));
        pBtnNext->setObjectName(QStringLiteral("nextBtn"));
        pBtnPrev->setIcon(QIcon(QString::fromLatin1(kPrevIcon)));
        pBtnNext->setIcon(QIcon(QString::fromLatin1(kNextIcon)));
        // The calendar filters its own paging buttons, so their hover events reach eventFilter
        // below.
        pBtnPrev->installEventFilter(this);
        pBtnNext->installEventFilter(this);

        auto *topBar = new QWidget(this);
        topBar->setObjectName(QStringLiteral("CalendarTopWidget"));
        topBar->setFixedHeight(kTopBarHeightPx);
        topBar->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        auto *bar = new QHBoxLayout(topBar);
        bar->setContentsMargins(kBarMarginPx, kBarMarginPx, kBarMarginPx, kBarMarginPx);
        bar->setSpacing(kBarSpacingPx);
        pLabDate = new QLabel(topBar);
        pLabDate->setObjectName(QStringLiteral("dateLabel"));
        // The stretches on both ends centre the arrows and the label in the bar.
        bar->addStretch();
        bar->addWidget(pBtnPrev);
        bar->addSpacing(kArrowGapPx);
        bar->addWidget(pLabDate);
        bar->addSpacing(kArrowGapPx);
        bar->addWidget(pBtnNext);
        bar->addStretch();

        // The bar goes at index 0 of the calendar's own vertical layout, above the header and the
        // days; if that layout is not a QVBoxLayout, the bar is left out of any layout.
        if (auto *column = qobject_cast<QVBoxLayout *>(layout()))
            column->insertWidget(0, topBar);
        if (QWidget *navigation = findChild<QWidget *>(QStringLiteral("qt_calendar_navigationbar")))
            navigation->hide();
    }
    // pLabDate is still null here only when a paging button was missing.
    if (!pLabDate) {
        // Without our bar the label still exists, so the date can be read.
        pLabDate = new QLabel(this);
        pLabDate->setObjectName(QStringLiteral("dateLabel"));
        pLabDate->hide();
    }

    setStyleSheet(calendarStyleSheet());
    // clicked fires only for a touched day, so a date selected in code does not change the
    // remembered date through this slot.
    connect(this, &QCalendarWidget::clicked, this, &CalendarWidget::setDate);
    connect(this, &QCalendarWidget::currentPageChanged, this, &CalendarWidget::setNextDate);
    remembered = selectedDate();
    showDate(remembered);
}

void CalendarWidget::setDate()
{
    remembered = selectedDate();
    showDate(remembered);
}

void CalendarWidget::setNextDate()
{
    const int year = yearShown();
    const int month = monthShown();
    const QDate selected = selectedDate();
    // The page moved because a date on it was selected (by the owning
    // dialog, or a touch on a neighbouring month's day): that date stands.
    if (selected.year() == year && selected.month() == month) {
        remembered = selected;
        showDate(remembered);
        return;
    }
    // Remembered 31 January and paged to February 2024: the month has 29 days, so 29 February is
    // selected.
    const int daysInMonth = QDate(year, month, 1).daysInMonth();
    // An invalid remembered date falls back to day 1.
    const QDate paged(year, month, qMin(remembered.isValid() ? remembered.day() : 1, daysInMonth));
    setSelectedDate(paged);
    // The date is read back from the calendar instead of taken from paged, so the remembered date
    // always matches what the calendar holds.
    remembered = selectedDate();
    showDate(remembered);
}

void CalendarWidget::showDate(const QDate &date)
{
    // Safe in both constructor branches, since pLabDate always exists by the time the constructor
    // ends.
    pLabDate->setText(date.toString(pickerText(PickerText::CalendarDateFormat)));
}

bool CalendarWidget::eventFilter(QObject *watched, QEvent *event)
{
    const bool enter = event->type() == QEvent::Enter;
    if (enter || event->type() == QEvent::Leave) {
        if (watched == pBtnPrev)
            pBtnPrev->setIcon(QIcon(QString::fromLatin1(enter ? kPrevHoverIcon : kPrevIcon)));
        else if (watched == pBtnNext)
            pBtnNext->setIcon(QIcon(QString::fromLatin1(enter ? kNextHoverIcon : kNextIcon)));
    }
    // The event still goes on to the base filter, so the buttons behave as usual.
    return QCalendarWidget::eventFilter(watched, event);
}
