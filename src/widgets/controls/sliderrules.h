#pragma once

// The arithmetic of the self-painted Slider, apart from the widget.

struct SliderGroove {
    int length = 0;  // width less the caption, value box and step buttons
    int offset = 0;  // where the filled part starts inside the groove
    int span = 0;    // pixels from the minimum to the maximum
};

// A widget narrower than its fixed parts gets an empty groove.
SliderGroove sliderGroove(int widgetWidth);

// Pixels of the filled part; 0 when the range is empty.
int sliderFillWidth(int span, int value, int minimum, int maximum);

// Whole steps a drag of dx pixels moves (truncated towards zero); 0 for an
// empty groove. Smaller moves accumulate until they make a whole step.
int sliderDragSteps(int dx, int span, int minimum, int maximum);
