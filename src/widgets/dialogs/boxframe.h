#pragma once

class QPainter;
class QWidget;

// The dark frame the message, prompt and login boxes paint for themselves:
// a 60-px title bar over the body, no outline.
constexpr int kBoxTitleBarHeightPx = 60;

void paintBoxFrame(QPainter &painter, const QWidget &box);

// White pen and "SimHei" at 15 points, for the box's title and message.
void useBoxTextStyle(QPainter &painter);
