/*
 * Fills the repainted region with a pale colour at alpha 200 of 255, then draws a one-pixel frame;
 * the minus one keeps its right and bottom lines inside the widget.
 */
#include "widgets/keypads/keypadlook.h"

#include <QColor>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

namespace {
constexpr int kGroundAlpha = 200;
}

void paintKeypadBackground(QWidget *keypad, const QPaintEvent *event)
{
    QPainter painter(keypad);
    painter.fillRect(event->rect(), QColor(255, 251, 240, kGroundAlpha));
    painter.setPen(QColor(QStringLiteral("#191532")));
    painter.drawRect(0, 0, keypad->width() - 1, keypad->height() - 1);
}
