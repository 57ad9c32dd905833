/*
 * Builds the small time picker: a row of three fixed-size rollers above a confirm and cancel bar,
 * stacked in a column whose fixed-size constraint makes the dialog exactly as big as its contents
 * plus a 1-px frame. Confirm reads the three rollers into a QTime, emits it and accepts; cancel
 * rejects. setTime pushes a time into the rollers without any roller announcing a change.
 * gpRollingTime tracks the open picker, and closeOpenTimePicker closes that picker and clears the
 * pointer.
 */
#include "widgets/dates/rollingtime.h"

#include "widgets/dates/datedialogparts.h"
#include "widgets/dates/pickertexts.h"
#include "widgets/dates/rollingbox.h"
#include "widgets/widgetresources.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

// Being a QPointer, it turns null by itself once the dialog is destroyed.
QPointer<_RollingTime> gpRollingTime;

namespace {

constexpr int kLastHour = 23;
constexpr int kLastMinute = 59;
constexpr int kButtonBarWidthPx = 150;
constexpr int kButtonBarHeightPx = 60;
constexpr int kButtonSpacingPx = 15;
constexpr int kButtonBarRightMarginPx = 10;
constexpr int kFontPointSize = 12;
constexpr int kFramePx = 1;
const QColor kFrameColour(0, 0, 0, 128);

QPushButton *pickerButton(const QString &text, FlatTone tone, QWidget *parent)
{
    QPushButton *button = makeFlatButton(text, tone, parent);
    button->setFont(QFont(QStringLiteral("SimHei"), kFontPointSize));
    return button;
}

}  // namespace

_RollingTime::_RollingTime(QWidget *parent)
    : QDialog(parent)
{
    initWidgetResources();
    setObjectName(QStringLiteral("rollingbox"));
    setStyleSheet(QStringLiteral("QDialog#rollingbox{background-color: white;}"));
    // A customised title keeps only a thin frame around the picker.
    setWindowFlags(windowType() | Qt::CustomizeWindowHint | Qt::WindowStaysOnTopHint);

    auto *rollers = new QWidget(this);
    auto *rollerRow = new QHBoxLayout(rollers);
    rollerRow->setContentsMargins(0, 0, 0, 0);
    rollerRow->setSpacing(0);
    // The hours range is 0 to 23. Each roller starts on the current time's part for its mode.
    pHours = new RollingBoxY(RollingBoxY::Hours, 0, kLastHour, rollers);
    pMinutes = new RollingBoxY(RollingBoxY::Minutes, 0, kLastMinute, rollers);
    // The seconds roller shares the minutes' range, 0 to 59.
    pSeconds = new RollingBoxY(RollingBoxY::Seconds, 0, kLastMinute, rollers);
    for (RollingBoxY *roller : {pHours, pMinutes, pSeconds}) {
        roller->setFixedSize(kRollerWidthPx, kRollerHeightPx);
        rollerRow->addWidget(roller);
    }

    auto *buttonBar = new QWidget(this);
    buttonBar->setFixedSize(kButtonBarWidthPx, kButtonBarHeightPx);
    auto *buttonRow = new QHBoxLayout(buttonBar);
    buttonRow->setContentsMargins(0, 0, kButtonBarRightMarginPx, 0);
    buttonRow->setSpacing(kButtonSpacingPx);
    pBtnConfirm = pickerButton(pickerText(PickerText::Confirm), FlatTone::Blue, buttonBar);
    pBtnCancel = pickerButton(pickerText(PickerText::Cancel), FlatTone::Black, buttonBar);
    // The stretch pushes both buttons to the bar's right edge, 10 px in from it.
    buttonRow->addStretch();
    buttonRow->addWidget(pBtnConfirm);
    buttonRow->addWidget(pBtnCancel);
    connect(pBtnConfirm, &QPushButton::clicked, this, &_RollingTime::addDayTime);
    connect(pBtnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(kFramePx, kFramePx, kFramePx, kFramePx);
    column->setSpacing(0);
    column->addWidget(rollers);
    column->addWidget(buttonBar);
    // The dialog is fixed at its layout's size. For example, three 50-px rollers give 150 px, plus
    // two 1-px margins, so 152 wide; 200 + 60 + 2 gives 262 high.
    column->setSizeConstraint(QLayout::SetFixedSize);
}

void _RollingTime::paintEvent(QPaintEvent *event)
{
    QDialog::paintEvent(event);
    QPainter painter(this);
    painter.setPen(kFrameColour);
    // Shrinking the rectangle by one pixel keeps the outline's right and bottom edges inside the
    // widget. The layout's 1-px margins leave that ring free of children.
    painter.drawRect(rect().adjusted(0, 0, -kFramePx, -kFramePx));
}

void _RollingTime::setTime(const QTime &time)
{
    // An invalid time leaves all three rollers where they are.
    if (!time.isValid())
        return;
    // RollingBoxY::setValue clamps, stops any snap and emits nothing, so setting the time raises
    // no currentValueChanged.
    pHours->setValue(time.hour());
    pMinutes->setValue(time.minute());
    pSeconds->setValue(time.second());
}

void _RollingTime::addDayTime()
{
    // Milliseconds are always 0. The emit comes before accept, so receivers get the time while the
    // dialog is still open.
    emit confirmOnClicked(QTime(pHours->readValue(), pMinutes->readValue(), pSeconds->readValue(), 0));
    accept();
}

void closeOpenTimePicker()
{
    // Only closes when a picker is still alive; the pointer is cleared either way.
    if (gpRollingTime)
        gpRollingTime->close();
    gpRollingTime = nullptr;
}
