/*
 * Paints the shared dark frame of the boxes as two filled bands with no outline: a title strip
 * kBoxTitleBarHeightPx high across the full width, and the body under it. useBoxTextStyle then
 * sets the pen and font for the text the box draws on top.
 */
#include "widgets/dialogs/boxframe.h"

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QWidget>

namespace {
constexpr int kBoxTextPointSize = 15;
}

void paintBoxFrame(QPainter &painter, const QWidget &box)
{
    painter.setPen(Qt::NoPen);
    painter.fillRect(0, 0, box.width(), kBoxTitleBarHeightPx, QColor(QStringLiteral("#353D45")));
    painter.fillRect(0, kBoxTitleBarHeightPx, box.width(), box.height() - kBoxTitleBarHeightPx,
                     QColor(QStringLiteral("#262E34")));
}

void useBoxTextStyle(QPainter &painter)
{
    painter.setPen(Qt::white);
    painter.setFont(QFont(QStringLiteral("SimHei"), kBoxTextPointSize));
}
