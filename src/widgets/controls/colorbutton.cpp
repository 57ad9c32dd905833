/*
 * Styles the shared buttons through fixed Qt style sheets: a filled button in red or blue, and a
 * checkable toggle that is blue when checked and red when not. A helper turns on click repeat for
 * a held button, with the delay and interval set in the header.
 */
#include "widgets/controls/colorbutton.h"

#include "widgets/widgetresources.h"

#include <QAbstractButton>

namespace {

const char kColorStyle[] =
    "QPushButton{background-color: %1;border-radius: 4px;opacity:1;font-size: 18px;color: white}"
    "QPushButton:pressed{background-color: rgba(38, 135, 242, 0.5);color: white;}";
const char kToggleStyle[] =
    "QPushButton:checked{background-color: #2687F2;border-radius: 4px;opacity:1;font-size: 18px;color: white}"
    "QPushButton:!checked{background-color: #F24C3F;border-radius: 4px;opacity:1;font-size: 18px;color: white}";

}  // namespace

ColorButton::ColorButton(const QString &text, QWidget *parent, int colour)
    : QPushButton(text, parent)
{
    initWidgetResources();
    setStyleSheet(styleSheetFor(colour));
}

QString ColorButton::styleSheetFor(int colour)
{
    // Only kRed selects red; kBlue and every other value give blue.
    const QString name = colour == kRed ? QStringLiteral("#F24C3F") : QStringLiteral("#2687F2");
    return QString::fromLatin1(kColorStyle).arg(name);
}

customButton::customButton(QWidget *parent)
    : QPushButton(parent)
{
    initWidgetResources();
    setCheckable(true);
    // The toggle's colour follows its checked state through the :checked and :!checked rules
    // alone.
    setStyleSheet(QString::fromLatin1(kToggleStyle));
}

void setButtonAutoRepeat(QAbstractButton *button)
{
    // A null button is ignored.
    if (!button)
        return;
    button->setAutoRepeat(true);
    button->setAutoRepeatDelay(kAutoRepeatDelayMs);
    button->setAutoRepeatInterval(kAutoRepeatIntervalMs);
}
