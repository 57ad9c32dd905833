/*
 * Builds the settings-page check box with a 28-point SimHei font and yellow window text, and maps
 * its two states to 1 and 0.
 */
#include "widgets/controls/checkbox.h"

#include "widgets/widgetresources.h"

namespace {
constexpr int kFontPointSize = 28;
}

CheckBox::CheckBox(QWidget *parent, const QString &text)
    : QCheckBox(text, parent)
{
    initWidgetResources();
    setFont(QFont(QStringLiteral("SimHei"), kFontPointSize));
    QPalette yellowText = palette();
    yellowText.setColor(QPalette::WindowText, Qt::yellow);
    setPalette(yellowText);
}

void CheckBox::setValue(int value)
{
    setCheckState(value != 0 ? Qt::Checked : Qt::Unchecked);
}

int CheckBox::value() const
{
    // A partially checked box reads as 0.
    return checkState() == Qt::Checked ? 1 : 0;
}
