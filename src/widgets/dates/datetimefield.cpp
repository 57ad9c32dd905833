/*
 * A line edit styled by mode; in time mode a press opens a _RollingTime picker below the field,
 * and the picker's confirmed time comes back through addTime. Any picker still open is closed
 * before a new one is made, and gpRollingTime records the new one.
 */
#include "widgets/dates/datetimefield.h"

#include "widgets/dates/rollingtime.h"
#include "widgets/widgetresources.h"

#include <QEvent>

namespace {

constexpr int kFontPointSize = 10;
const char kTimeFormat[] = "hh:mm:ss";

}  // namespace

_EditDateTime::_EditDateTime(QWidget *parent, int mode)
    : QLineEdit(parent), fieldMode(mode)
{
    initWidgetResources();
    setFont(QFont(QStringLiteral("SimHei"), kFontPointSize));
    const QString border = mode == PlainMode ? QStringLiteral("none") : QStringLiteral("1px solid rgba(0, 0, 0, 0.5)");
    setStyleSheet(
        QStringLiteral("QLineEdit{background-color: white;border-radius: 4px;border: %1;color: black;}").arg(border));
    // A date field gets its text only from the owning dialog.
    if (mode == DateMode)
        setReadOnly(true);
}

void _EditDateTime::addTime(QTime time)
{
    setText(time.toString(QLatin1String(kTimeFormat)));
    heldTime = time;
}

bool _EditDateTime::event(QEvent *event)
{
    // The press is still passed on to QLineEdit, so the field handles it as usual.
    if (event->type() == QEvent::MouseButtonPress && fieldMode == TimeMode)
        openTimePicker();
    return QLineEdit::event(event);
}

void _EditDateTime::openTimePicker()
{
    // Just below the field on screen.
    const QPoint position = mapToGlobal(QPoint(0, height() + kPickerGapPx));
    closeOpenTimePicker();

    auto *picker = new _RollingTime;
    // Nobody keeps a closed picker: it goes when it is closed.
    picker->setAttribute(Qt::WA_DeleteOnClose);
    picker->setTime(heldTime);
    gpRollingTime = picker;
    picker->move(position);
    picker->setWindowModality(Qt::WindowModal);
    picker->show();
    // Each picker gets its own connection, which ends when the picker is deleted on close.
    connect(picker, &_RollingTime::confirmOnClicked, this, &_EditDateTime::addTime);
}
