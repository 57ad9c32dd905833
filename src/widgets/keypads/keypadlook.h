#pragma once

class QPaintEvent;
class QWidget;

// Every keypad paints the same pale, half-transparent ground with a thin
// dark frame.
void paintKeypadBackground(QWidget *keypad, const QPaintEvent *event);
