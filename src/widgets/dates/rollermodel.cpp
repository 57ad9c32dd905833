/*
 * Holds the state of a number roller: a current value clamped to [min, max], the drag's pixel
 * offset from rest, and the roller height used for geometry. press, move and release track a drag,
 * moving current by one each time the drag passes a whole step. release and wheel end in snap,
 * which may settle on a neighbour and returns the offset to animate from, or nothing when a bound
 * was hit. visibleNumbers places the centre and up to four neighbours, with alpha and box size
 * from numberAt.
 */
#include "widgets/dates/rollermodel.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int kOpaque = 255;
// Alpha falls by this much over the roller's height.
constexpr int kFadeOverHeight = 2 * kOpaque;
// Text boxes shrink by three fifths of their distance from the centre.
constexpr int kShrinkNumerator = 3;
constexpr int kShrinkDenominator = 5;
// deviationChange reports the deviation in fifths of the height.
constexpr int kRatioDivisions = 5;

}  // namespace

// A maximum below the minimum is raised to it, so the range is never empty: (5, 3, 9) gives min 5,
// max 5, current 5.
RollerModel::RollerModel(int minimum, int maximum, int value)
    : min(minimum), max(std::max(minimum, maximum)), current(std::clamp(value, min, max))
{
}

void RollerModel::setValue(int value)
{
    current = std::clamp(value, min, max);
    offset = 0;
}

float RollerModel::deviationRatio() const
{
    // Height 101 gives a division of 20, so an offset of 10 reports 0.5; any height of 5 or less
    // reports 0.
    const int division = (height - 1) / kRatioDivisions;
    return division > 0 ? static_cast<float>(offset) / static_cast<float>(division) : 0.0F;
}

void RollerModel::press(int y)
{
    dragging = true;
    pressY = y;
}

bool RollerModel::move(int y)
{
    if (!dragging)
        return false;
    // At a bound, a drag toward the missing neighbour is refused and false is returned.
    if ((current == min && y >= pressY) || (current == max && y <= pressY))
        return false;
    const int s = step();
    offset = std::clamp(y - pressY, -s, s);

    // A whole step passed: the neighbour becomes the centre number.
    if (offset >= s && current > min) {
        // pressY moves by one step, so later moves measure from the new centre number.
        pressY += s;
        offset -= s;
        --current;
    }
    if (offset <= -s && current < max) {
        pressY -= s;
        offset += s;
        ++current;
    }
    // Held a whole step away at a bound: back to rest.
    if (s > 0 && (offset == s || offset == -s))
        offset = 0;
    return true;
}

RollerModel::Snap RollerModel::release()
{
    if (!dragging)
        return std::nullopt;
    dragging = false;
    return snap();
}

RollerModel::Snap RollerModel::wheel(int delta)
{
    // Any positive delta gives +step and anything else, zero included, gives -step.
    offset = delta > 0 ? step() : -step();
    return snap();
}

RollerModel::Snap RollerModel::snap()
{
    // Height 161 gives eighth = 20; an offset of 30 above the threshold moves current down by one
    // and returns 20 - 30 = -10 as the start offset.
    const int threshold = snapThreshold();
    const int eighth = (height - 1) / 8;
    int from = offset;
    if (offset > threshold) {
        from = eighth - offset;
        --current;
    } else if (offset < -threshold) {
        from = -eighth - offset;
        ++current;
    }
    // A move past a bound is undone, and no offset is returned, so there is nothing to animate.
    if (current < min || current > max) {
        current = std::clamp(current, min, max);
        offset = 0;
        return std::nullopt;
    }
    offset = from;
    return from;
}

RollerModel::Number RollerModel::numberAt(int n, int offsetPx) const
{
    const int h = height - 1;
    const int a = std::abs(offsetPx);
    // With height 101 and offset 25: alpha = 255 - 25 * 510 / 100 = 128, box = 50 - 15 = 35, top =
    // 50 - 17 + 25 = 58. At half the height alpha reaches 0.
    const int alpha = h > 0 ? kOpaque - a * kFadeOverHeight / h : kOpaque;
    const int boxHeight = h / 2 - a * kShrinkNumerator / kShrinkDenominator;
    return {n, offsetPx, std::clamp(alpha, 0, kOpaque), h / 2 - boxHeight / 2 + offsetPx, std::max(boxHeight, 0)};
}

std::vector<RollerModel::Number> RollerModel::visibleNumbers() const
{
    const int h = height - 1;
    // Direct neighbours sit a quarter of the height from the centre. The second neighbours sit
    // half the height away and are added only at rest or when the offset moves them toward the
    // centre.
    const int s = h / 4;
    std::vector<Number> numbers{numberAt(current, offset)};
    if (current > min)
        numbers.push_back(numberAt(current - 1, offset - s));
    if (current < max)
        numbers.push_back(numberAt(current + 1, offset + s));
    if (offset >= 0 && current - 2 >= min)
        numbers.push_back(numberAt(current - 2, offset - h / 2));
    if (offset <= 0 && current + 2 <= max)
        numbers.push_back(numberAt(current + 2, offset + h / 2));
    return numbers;
}
