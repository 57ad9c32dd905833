#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// Where a keypad opens for a field: below it, moved left to stay inside the
// host, and above the field when it would reach the bottom of the dialog
// area or of the host. field is in host coordinates.
QPoint keypadPosition(const QRect &field, const QSize &keypad, const QSize &host, int dialogAreaHeight);
