#include "widgets/keypads/keypadplacement.h"

namespace {

constexpr int kGapBelowPx = 5;
// Keeps the keypad this far above the bottom of the dialog area.
constexpr int kBottomReservePx = 50;
// Flipped above, the keypad ends 40 px above the field's bottom edge.
constexpr int kFlipLiftPx = 45;
// Last resort: the keypad ends 5 px above the field.
constexpr int kAboveGapPx = 10;

}  // namespace

QPoint keypadPosition(const QRect &field, const QSize &keypad, const QSize &host, int dialogAreaHeight)
{
    const int x = field.x();
    const int h = field.height();
    const int y = field.y() + h + kGapBelowPx;
    const int kw = keypad.width();
    const int kh = keypad.height();

    const int placedX = x + kw > host.width() ? host.width() - kw : x;
    int placedY = y;
    if (y + kh > dialogAreaHeight - kBottomReservePx)
        placedY = y - kh - kFlipLiftPx;
    if (placedY + kh > host.height())
        placedY = host.height() - kh;
    if (placedY + kh < host.height())
        return QPoint(placedX, placedY);
    return QPoint(placedX, y - kh - h - kAboveGapPx);
}
