#include "widgets/dates/fromtimetotime.h"

#include "widgets/dates/datetimefield.h"
#include "widgets/dates/datetimewidget.h"
#include "widgets/dates/pickertexts.h"
#include "widgets/widgetresources.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>

namespace {

constexpr int kFieldWidthPx = 180;
constexpr int kDashWidthPx = 10;
const char kShownFormat[] = "yyyy-MM-dd hh:mm:ss";

}  // namespace

FromTimeToTime::FromTimeToTime(QWidget *parent)
    : QWidget(parent)
{
    initWidgetResources();
    setFixedSize(kWidthPx, kHeightPx);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    auto field = [this](PickerText placeholder) {
        auto *edit = new _EditDateTime(this, _EditDateTime::PlainMode);
        edit->setFixedSize(kFieldWidthPx, kHeightPx);
        edit->setAlignment(Qt::AlignCenter);
        edit->setPlaceholderText(pickerText(placeholder));
        // Disabled, so that a press on a field reaches the range field.
        edit->setEnabled(false);
        return edit;
    };
    pEditStart = field(PickerText::StartDate);
    auto *dash = new QLabel(QStringLiteral("-"), this);
    dash->setFixedSize(kDashWidthPx, kHeightPx);
    pEditEnd = field(PickerText::EndDate);
    row->addWidget(pEditStart);
    row->addWidget(dash);
    row->addWidget(pEditEnd);

    setObjectName(QStringLiteral("fromtimetotime"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QWidget#fromtimetotime{background-color: white;border-radius: 4px;}"
                                 "QLabel{background-color: white;color: black;}"));
}

void FromTimeToTime::setStartTime(const QDateTime &time)
{
    startTime = time;
    pEditStart->setText(time.toString(QLatin1String(kShownFormat)));
}

void FromTimeToTime::setEndTime(const QDateTime &time)
{
    endTime = time;
    pEditEnd->setText(time.toString(QLatin1String(kShownFormat)));
}

void FromTimeToTime::clear()
{
    pEditStart->clear();
    pEditEnd->clear();
}

bool FromTimeToTime::event(QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        ++pressCount;
        if (!gpDateTimeWidget && !openRangeDialog())
            return true;  // the field went away while the dialog was open
    }
    // The press goes on, so the owning screen sees it as well.
    return QWidget::event(event);
}

bool FromTimeToTime::openRangeDialog()
{
    // Just below the field on screen.
    const QPoint position = mapToGlobal(QPoint(0, height()));
    // Owned here until the dialog has ended; watched in case a screen
    // deletes the open range dialog itself.
    const QPointer<DateTimeWidget> dialog = new DateTimeWidget;
    dialog->presetRange({startTime, endTime});
    gpDateTimeWidget = dialog;
    dialog->move(position);

    const QPointer<FromTimeToTime> self(this);
    const int result = dialog->exec();
    const dayTime chosen{dialog ? dialog->start() : QDateTime(), dialog ? dialog->end() : QDateTime()};
    delete dialog.data();
    if (!self)
        return false;
    if (result == QDialog::Accepted) {
        setStartTime(chosen.startTime);
        setEndTime(chosen.endTime);
    }
    return true;
}
