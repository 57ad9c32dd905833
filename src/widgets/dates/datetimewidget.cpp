/*
 * A modal dialog for choosing a start and an end date-time: two calendars fill the date fields,
 * two time fields open the time picker, and confirm turns the choice into a dayTime through
 * rangeFromChoice. Dates are kept in fromDate and toDate rather than read from the fields' text,
 * so clearing the fields leaves the kept dates and times unchanged. An unordered range asks the
 * operator to choose again or fall back to the last day; an accepted range is stored and emitted
 * through sendDateTime. exec can be answered by ModalHook without showing the dialog, and done
 * closes any open time picker and clears gpDateTimeWidget.
 */
#include "widgets/dates/datetimewidget.h"

#include "widgets/dates/calendarwidget.h"
#include "widgets/dates/datetimefield.h"
#include "widgets/dates/datedialogparts.h"
#include "widgets/dialogs/dialogbuttons.h"
#include "modalhook.h"
#include "widgets/dates/pickertexts.h"
#include "widgets/dates/rollingtime.h"
#include "widgets/dialogs/tipbox.h"
#include "widgets/widgetresources.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

// done resets this handle when it points at the closing dialog, and as a QPointer it also becomes
// null when the dialog is deleted.
QPointer<DateTimeWidget> gpDateTimeWidget;

namespace {

constexpr int kFontPointSize = 13;
constexpr int kBarWidthPx = 840;
constexpr int kTopBarHeightPx = 60;
constexpr int kDateAreaHeightPx = 400;
constexpr int kBottomBarHeightPx = 50;
constexpr int kFieldWidthPx = 150;
constexpr int kFieldHeightPx = 30;
constexpr int kArrowLabelWidthPx = 20;
constexpr int kTopBarSpacingPx = 10;
constexpr int kCalendarSizePx = 400;
constexpr int kDateAreaSpacingPx = 5;
// Centres the 840-pixel bars within the dialog's width.
constexpr int kOuterMarginPx = (DateTimeWidget::kWidthPx - kBarWidthPx) / 2;
constexpr int kCloseButtonSizePx = 20;
// The close button is placed by absolute position outside any layout; raise() after stacking keeps
// it above the bars.
const QPoint kCloseButtonPos(835, 5);
const QMargins kTopBarMargins(10, 15, 10, 15);
const QMargins kDateAreaMargins(5, 0, 0, 0);
const QMargins kBottomBarMargins(0, 20, 20, 0);

const char kDateFormat[] = "yyyy-MM-dd";

const char kStyleSheet[] =
    "QWidget#dateTimeWidget{background-color: white;}"
    "QWidget#topbar{border-bottom: 1px solid rgba(0,0,0,0.5);}"
    "QWidget#bottombar{border-top: 1px solid rgba(0,0,0,0.5);}"
    "QPushButton#cancelbtn{background-color: red;border-radius: 10px;border-image: url(:/Close.png)}";

}  // namespace

DateTimeWidget::DateTimeWidget(QWidget *parent)
    : QDialog(parent)
{
    initWidgetResources();
    setFixedSize(kWidthPx, kHeightPx);
    const QFont font(QStringLiteral("SimHei"), kFontPointSize);
    setFont(font);

    QWidget *topBar = makeDialogBar("topbar", kBarWidthPx, kTopBarHeightPx, this);
    auto *top = new QHBoxLayout(topBar);
    top->setContentsMargins(kTopBarMargins);
    top->setSpacing(kTopBarSpacingPx);
    auto field = [&](int mode, PickerText placeholder) {
        auto *edit = new _EditDateTime(topBar, mode);
        edit->setPlaceholderText(pickerText(placeholder));
        edit->setFixedSize(kFieldWidthPx, kFieldHeightPx);
        edit->setFont(font);
        return edit;
    };
    pEditStartDate = field(_EditDateTime::DateMode, PickerText::StartDate);
    pEditStartTime = field(_EditDateTime::TimeMode, PickerText::StartTime);
    auto *arrow = new QLabel(QStringLiteral(">"), topBar);
    arrow->setFixedSize(kArrowLabelWidthPx, kFieldHeightPx);
    arrow->setAlignment(Qt::AlignCenter);
    arrow->setFont(font);
    pEditEndDate = field(_EditDateTime::DateMode, PickerText::EndDate);
    pEditEndTime = field(_EditDateTime::TimeMode, PickerText::EndTime);
    // The casts give the initializer list a single element type.
    for (QWidget *item : {static_cast<QWidget *>(pEditStartDate), static_cast<QWidget *>(pEditStartTime),
                          static_cast<QWidget *>(arrow), static_cast<QWidget *>(pEditEndDate),
                          static_cast<QWidget *>(pEditEndTime)})
        top->addWidget(item);

    pBtnClose = new QPushButton(this);
    pBtnClose->setObjectName(QStringLiteral("cancelbtn"));
    pBtnClose->setGeometry(QRect(kCloseButtonPos, QSize(kCloseButtonSizePx, kCloseButtonSizePx)));
    connect(pBtnClose, &QPushButton::clicked, this, &DateTimeWidget::rejectDialog);

    auto *dateArea = new QWidget(this);
    dateArea->setObjectName(QStringLiteral("dateWgt"));
    dateArea->setFixedSize(kBarWidthPx, kDateAreaHeightPx);
    auto *dates = new QHBoxLayout(dateArea);
    dates->setContentsMargins(kDateAreaMargins);
    dates->setSpacing(kDateAreaSpacingPx);
    pStartCalendar = new CalendarWidget(dateArea);
    pStartCalendar->setFixedSize(kCalendarSizePx, kCalendarSizePx);
    auto *divider = new QFrame(dateArea);
    divider->setFrameShape(QFrame::VLine);
    divider->setStyleSheet(QStringLiteral("QFrame{color: rgba(0,0,0,0.5);width: 1px;}"));
    pEndCalendar = new CalendarWidget(dateArea);
    pEndCalendar->setFixedSize(kCalendarSizePx, kCalendarSizePx);
    dates->addWidget(pStartCalendar);
    dates->addWidget(divider);
    dates->addWidget(pEndCalendar);
    // clicked fires only for a touched day, so paging a calendar leaves the kept dates unchanged.
    connect(pStartCalendar, &QCalendarWidget::clicked, this, &DateTimeWidget::addFromDate);
    connect(pEndCalendar, &QCalendarWidget::clicked, this, &DateTimeWidget::addToDate);

    QWidget *bottomBar = makeDialogBar("bottombar", kBarWidthPx, kBottomBarHeightPx, this);
    const ClearConfirmButtons buttons = addClearConfirmButtons(bottomBar, kBottomBarMargins, font);
    pBtnClear = buttons.clear;
    pBtnConfirm = buttons.confirm;
    connect(pBtnClear, &QPushButton::clicked, this, &DateTimeWidget::clearAll);
    connect(pBtnConfirm, &QPushButton::clicked, this, &DateTimeWidget::setDateTime);

    stackDialogBars(this, {topBar, dateArea, bottomBar}, kOuterMarginPx);
    // Raised after the bars exist, because widgets created later would otherwise be stacked above
    // it.
    pBtnClose->raise();

    setObjectName(QStringLiteral("dateTimeWidget"));
    setStyleSheet(QString::fromLatin1(kStyleSheet));
    setDialogFlags(this, true);
}

void DateTimeWidget::presetRange(const dayTime &range)
{
    // References let one loop body fill either end, with keptDate bound to fromDate or toDate.
    struct End {
        const QDateTime &value;
        CalendarWidget *calendar;
        _EditDateTime *dateField;
        _EditDateTime *timeField;
        QDate &keptDate;
    };
    for (const End &end : {End{range.startTime, pStartCalendar, pEditStartDate, pEditStartTime, fromDate},
                           End{range.endTime, pEndCalendar, pEditEndDate, pEditEndTime, toDate}}) {
        // An invalid end leaves the calendar's selection alone, but its fields and kept date still
        // take the invalid value; they become empty, so rangeFromChoice later falls back for that
        // end.
        if (end.value.isValid())
            end.calendar->setSelectedDate(end.value.date());
        end.dateField->setText(end.value.date().toString(QLatin1String(kDateFormat)));
        end.keptDate = end.value.date();
        end.timeField->addTime(end.value.time());
    }
}

int DateTimeWidget::exec()
{
    // When the hook answers, the dialog is not shown; an OK answer confirms the current choice as
    // if confirm had been pressed.
    if (const std::optional<int> answer = ModalHook::consult(QStringLiteral("DateTimeWidget"), QString())) {
        // Set to Rejected first, so the result tells only whether setDateTime accepted.
        setResult(QDialog::Rejected);
        if (*answer == ModalHook::kAnswerOk)
            setDateTime();
        // A refused range would wait for a new choice; unattended, it ends.
        if (result() != QDialog::Accepted)
            rejectDialog();
        return result();
    }
    return QDialog::exec();
}

void DateTimeWidget::addFromDate(QDate date)
{
    pEditStartDate->setText(date.toString(QLatin1String(kDateFormat)));
    fromDate = date;
}

void DateTimeWidget::addToDate(QDate date)
{
    pEditEndDate->setText(date.toString(QLatin1String(kDateFormat)));
    toDate = date;
}

void DateTimeWidget::clearAll()
{
    for (_EditDateTime *field : {pEditStartDate, pEditStartTime, pEditEndDate, pEditEndTime})
        field->clear();
}

void DateTimeWidget::setDateTime()
{
    const QDateTime now = QDateTime::currentDateTime();
    // The times come from the fields' held times, not from their text.
    dayTime range = rangeFromChoice(fromDate, pEditStartTime->time(), toDate, pEditEndTime->time(), now);
    if (!isOrderedRange(range)) {
        // A child of this dialog, so that it is stacked above it.
        tipbox question(2, this);
        // Each flag marks an end that has a date but no picked time, for the message.
        question.setText(rangeErrorText(fromDate.isValid() && !pEditStartTime->time().isValid(),
                                        toDate.isValid() && !pEditEndTime->time().isValid()));
        if (question.exec() == ModalHook::kAnswerOk)
            return;  // the operator chooses again
        // Any other answer replaces the range with the 24 hours up to the same now.
        range = lastDayRange(now);
    }
    // The dialog keeps the final range as well as emitting it.
    startDateTime = range.startTime;
    endDateTime = range.endTime;
    emit sendDateTime(range);
    accept();
}

void DateTimeWidget::rejectDialog()
{
    reject();
}

void DateTimeWidget::done(int result)
{
    // accept and reject both end here, so the open picker and the global handle are cleared in
    // this one place.
    closeOpenTimePicker();
    if (gpDateTimeWidget == this)
        gpDateTimeWidget = nullptr;
    QDialog::done(result);
}

bool DateTimeWidget::event(QEvent *event)
{
    // A press the dialog receives itself closes any open time picker before normal handling.
    if (event->type() == QEvent::MouseButtonPress)
        closeOpenTimePicker();
    return QDialog::event(event);
}
