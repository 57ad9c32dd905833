/*
 * Builds the set-clock dialog from three stacked bars: date and time fields on top, a calendar in
 * the middle, and clear and confirm below. The date is kept from calendar clicks through addDate
 * and starts as today. The time is read from its field only in acceptDialog, so typing changes
 * nothing until confirm. acceptDialog builds the chosen date-time, emits sendModifyTime and
 * accepts. done and any press on the dialog first close the open time picker. openOver is the
 * per-use entry point: it positions, shows and makes modal a self-deleting instance.
 */
#include "widgets/dates/modifytimewidget.h"

#include "widgets/dates/calendarwidget.h"
#include "widgets/dates/datetimefield.h"
#include "widgets/dates/datedialogparts.h"
#include "widgets/dialogs/dialogbuttons.h"
#include "widgets/dates/pickertexts.h"
#include "widgets/dates/rollingtime.h"
#include "widgets/widgetresources.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>

namespace {

constexpr int kFontPointSize = 12;
constexpr int kBarWidthPx = 400;
constexpr int kTopBarHeightPx = 60;
constexpr int kDateAreaHeightPx = 320;
constexpr int kBottomBarHeightPx = 60;
constexpr int kFieldWidthPx = 135;
constexpr int kFieldHeightPx = 30;
constexpr int kFieldGapPx = 40;
const QMargins kTopBarMargins(10, 15, 10, 15);
// The calendar fills the area between its two border lines.
const QMargins kDateAreaMargins(10, 1, 10, 1);
const QMargins kBottomBarMargins(0, 0, 20, 0);
// Centres the 400 px bars in the 420 px dialog: (420 - 400) / 2 = 10 px on each side.
constexpr int kOuterMarginPx = (modifyTimeWidget::kWidthPx - kBarWidthPx) / 2;

const char kDateFormat[] = "yyyy-MM-dd";
const char kTimeFormat[] = "hh:mm:ss";

const char kStyleSheet[] =
    "QDialog#modifyDateTimeWidget{background-color: white;}"
    "QWidget#topbar{background-color: white;}"
    "QWidget#bottombar{background-color: white;}"
    "QWidget#dateWgt{background-color: white;border-top: 1px solid black;border-bottom: 1px solid black;}";

}  // namespace

// Both kept values start at the moment of construction; the fields below show them as text.
modifyTimeWidget::modifyTimeWidget(QWidget *parent)
    : QDialog(parent), keptDate(QDate::currentDate()), keptTime(QTime::currentTime())
{
    initWidgetResources();
    setFixedSize(kWidthPx, kHeightPx);
    const QFont font(QStringLiteral("SimHei"), kFontPointSize);
    setFont(font);

    QWidget *topBar = makeDialogBar("topbar", kBarWidthPx, kTopBarHeightPx, this);
    auto *top = new QHBoxLayout(topBar);
    top->setContentsMargins(kTopBarMargins);
    pEditDate = new _EditDateTime(topBar, _EditDateTime::DateMode);
    pEditDate->setPlaceholderText(pickerText(PickerText::ModifyDate));
    // Shows today at once, matching keptDate, so confirming without a calendar click keeps today's
    // date.
    pEditDate->setText(keptDate.toString(QLatin1String(kDateFormat)));
    // The time field shows the time the dialog was opened at, but holds no
    // time until one is picked.
    pEditTime = new _EditDateTime(topBar, _EditDateTime::TimeMode);
    pEditTime->setPlaceholderText(pickerText(PickerText::ModifyTime));
    pEditTime->setText(keptTime.toString(QLatin1String(kTimeFormat)));
    for (_EditDateTime *field : {pEditDate, pEditTime}) {
        field->setFixedSize(kFieldWidthPx, kFieldHeightPx);
        field->setFont(font);
    }
    top->addStretch();
    top->addWidget(pEditDate);
    top->addSpacing(kFieldGapPx);
    top->addWidget(pEditTime);
    top->addStretch();

    QWidget *dateArea = makeDialogBar("dateWgt", kBarWidthPx, kDateAreaHeightPx, this);
    auto *dates = new QHBoxLayout(dateArea);
    dates->setContentsMargins(kDateAreaMargins);
    pCalendar = new CalendarWidget(dateArea);
    dates->addWidget(pCalendar);
    // clicked carries the clicked date; addDate writes it to both the field and keptDate.
    connect(pCalendar, &QCalendarWidget::clicked, this, &modifyTimeWidget::addDate);

    QWidget *bottomBar = makeDialogBar("bottombar", kBarWidthPx, kBottomBarHeightPx, this);
    const ClearConfirmButtons buttons = addClearConfirmButtons(bottomBar, kBottomBarMargins, font);
    pBtnClear = buttons.clear;
    pBtnConfirm = buttons.confirm;
    connect(pBtnClear, &QPushButton::clicked, this, &modifyTimeWidget::clearAll);
    connect(pBtnConfirm, &QPushButton::clicked, this, &modifyTimeWidget::acceptDialog);

    stackDialogBars(this, {topBar, dateArea, bottomBar}, kOuterMarginPx);

    setObjectName(QStringLiteral("modifyDateTimeWidget"));
    setStyleSheet(QString::fromLatin1(kStyleSheet));
    setDialogFlags(this, true);
}

// Centring example: a window of 800x600 at (0,0) puts the dialog at ((800 - 420) / 2, (600 - 480)
// / 2) = (190, 60). With a null window the dialog keeps its default position.
modifyTimeWidget *modifyTimeWidget::openOver(const QWidget *window)
{
    auto *dialog = new modifyTimeWidget;
    // Without a parent nobody else would free it.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    if (window) {
        const QRect area = window->geometry();
        dialog->move(area.x() + (area.width() - kWidthPx) / 2, area.y() + (area.height() - kHeightPx) / 2);
    }
    dialog->setWindowModality(Qt::WindowModal);
    // show() returns at once; the result arrives later through sendModifyTime.
    dialog->show();
    return dialog;
}

void modifyTimeWidget::addDate(QDate date)
{
    pEditDate->setText(date.toString(QLatin1String(kDateFormat)));
    keptDate = date;
}

// After a clear, a confirm finds an empty time field and so emits an invalid date-time.
void modifyTimeWidget::clearAll()
{
    pEditDate->clear();
    pEditTime->clear();
}

void modifyTimeWidget::acceptDialog()
{
    // Closed before the field is read, so no picker stays open after the dialog ends.
    closeOpenTimePicker();
    // For example, "12:30:05" parses; "", "12:30" or "25:00:00" give an invalid time.
    keptTime = QTime::fromString(pEditTime->text(), QLatin1String(kTimeFormat));
    // Qt would read a date with an invalid time as midnight; a cleared or
    // mistyped time must not become a clock setting.
    chosen = keptTime.isValid() ? QDateTime(keptDate, keptTime) : QDateTime();
    // Emitted before accept(), while the dialog is still open.
    emit sendModifyTime(chosen);
    accept();
}

// Every way of ending, whether accept, reject or Escape, passes here, so the picker is closed on
// each path.
void modifyTimeWidget::done(int result)
{
    closeOpenTimePicker();
    QDialog::done(result);
}

bool modifyTimeWidget::event(QEvent *event)
{
    // The press is still passed on, so the dialog's children handle it as usual.
    if (event->type() == QEvent::MouseButtonPress)
        closeOpenTimePicker();
    return QDialog::event(event);
}
