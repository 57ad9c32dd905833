#pragma once

#include <optional>
#include <vector>

// The arithmetic of one drum roller: where its numbers sit while it is
// dragged, and how a release or a wheel step brings it back to rest. Plain
// values only, so the rules can be checked without a screen; RollingBoxY
// paints and animates from them.
//
// With H the roller's height, h = H - 1 and the step s = h / 4 is the
// distance between two neighbouring numbers. All divisions truncate, as the
// layout was made with integer pixels.
class RollerModel
{
public:
    RollerModel(int minimum, int maximum, int value);

    void setHeight(int heightPx) { height = heightPx; }

    int minimum() const { return min; }
    int maximum() const { return max; }
    int value() const { return current; }
    // Clamped into the range; the drawing returns to rest.
    void setValue(int value);

    // Offset of the drawn numbers from rest, positive downwards.
    int deviation() const { return offset; }
    void setDeviation(int deviationPx) { offset = deviationPx; }
    bool isDragging() const { return dragging; }

    int step() const { return (height - 1) / 4; }
    int snapThreshold() const { return height / 8; }
    // The two guide lines framing the selected number.
    int guideLineTopY() const { return 3 * ((height - 1) / 8); }
    int guideLineBottomY() const { return 5 * ((height - 1) / 8); }
    // The deviation as the fraction reported while dragging.
    float deviationRatio() const;

    void press(int y);
    // Returns whether the move was taken (not held at a bound). A drag that
    // passes a whole step moves the value by one and keeps the press point
    // a step behind, so the numbers follow the finger.
    bool move(int y);

    // Where a snap leaves the roller: the deviation the animation starts at
    // (towards 0), or nothing when the snap would leave the range; then the
    // value stays, the drawing is at rest and nothing is to be announced.
    using Snap = std::optional<int>;
    // Ends a drag; nothing when no drag was going on.
    Snap release();
    // One wheel notch: a positive delta shows the previous number.
    Snap wheel(int delta);

    struct Number {
        int value;
        int offsetPx;
        int alpha;       // 255 at the centre, fading outwards
        int boxTopPx;    // the text is centred in this box, x from 0 to w
        int boxHeightPx;
    };
    // The numbers to draw, the centre one first.
    std::vector<Number> visibleNumbers() const;

private:
    Snap snap();
    Number numberAt(int n, int offsetPx) const;

    int min;
    int max;
    int current;
    int height = 0;
    int offset = 0;
    int pressY = 0;
    bool dragging = false;
};
