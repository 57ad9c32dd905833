/*
 * Geometry and step arithmetic for Slider, worked out from plain numbers with no widget state.
 */
#include "widgets/controls/sliderrules.h"

namespace {

// Caption, value box, gaps and the two step buttons take this much.
constexpr int kFixedPartsPx = 390;
constexpr double kOffsetShare = 0.03;
constexpr double kSpanShare = 0.935;

}  // namespace

SliderGroove sliderGroove(int widgetWidth)
{
    SliderGroove groove;
    // A width of 690 gives a length of 300, an offset of 9 and a span of 280, since 280.5 is
    // truncated.
    groove.length = widgetWidth > kFixedPartsPx ? widgetWidth - kFixedPartsPx : 0;
    groove.offset = static_cast<int>(groove.length * kOffsetShare);
    groove.span = static_cast<int>(groove.length * kSpanShare);
    return groove;
}

int sliderFillWidth(int span, int value, int minimum, int maximum)
{
    if (maximum <= minimum)
        return 0;
    // The fill is linear in the value: the minimum fills nothing and the maximum fills the whole
    // span.
    return static_cast<int>(float(span) * float(value - minimum) / float(maximum - minimum));
}

int sliderDragSteps(int dx, int span, int minimum, int maximum)
{
    if (span <= 0)
        return 0;
    // Because truncation goes towards zero, backward drags step symmetrically: dx -7 on a span of
    // 300 with a range of 0..100 gives -2.
    return static_cast<int>(float(dx) / float(span) * float(maximum - minimum));
}
