/*
 * Creates the help viewer as a child window and hides it immediately.
 */
#include "settings/helpwidget.h"

HelpWidget::HelpWidget(QWidget *parent)
    : QWidget(parent)
{
    hide();
}
