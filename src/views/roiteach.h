#pragma once

#include "params/systemparam.h"

#include <QRect>
#include <QString>

class CammerSingleton;

// The rules of ROI teaching that need no widget: the values a new ROI
// starts with, the packed halves of the blob and temperature tools, the
// order the tool button cycles in and where the parameter panel goes.

// Tool parameter, lower and upper limit of one ROI.
// A tool that does not use a value leaves it unset.
struct RoiToolValues {
    int param = 0;
    int lower = 0;
    int upper = 0;
    bool hasParam = true;
    bool hasUpper = true;
};

// What the first ROI of a position gets with the given tool (later ROIs copy
// their predecessor's values).
RoiToolValues firstRoiDefaults(int tool, const SystemParam &settings);
// What a ROI gets when the tool button switches it to the given tool.
RoiToolValues switchedToolDefaults(int tool, const SystemParam &settings);

// The blob tool keeps its grey range in the tool parameter: byte 0 the
// minimum grey, byte 1 the maximum.
int byteOf(int word, int byteIndex);
int withByte(int word, int byteIndex, int value);

// The temperature tool keeps two signed 16-bit values in each word. A
// negative low half must not spill into the high half: both are masked to
// 16 bits on writing and sign-extended on reading.
int lowHalf(int word);
int highHalf(int word);
int withLowHalf(int word, int value);
int withHighHalf(int word, int value);

// The output an NG of product ROI raises, as the panel names it ("N1", "N2",
// "N4" .. "N10"); empty for a choice outside 0..8.
QString roiOutputName(int index);

// Whether the tool button may offer a tool. thermalCapable: the camera is
// thermal or simulated (only those measure temperatures).
bool toolEnabled(int tool, const SystemParam &settings, bool thermalCapable);
// The next enabled tool after current, wrapping from the angle correction
// to the defect tool; current when none is enabled.
int nextEnabledTool(int current, const SystemParam &settings, bool thermalCapable);
// The tool of a new ROI: its predecessor's, or the first enabled of the
// preferred tools for a position's first ROI.
int defaultToolType(const CammerSingleton &record, int detect, const SystemParam &settings, bool thermalCapable);

// The thermal drivers measure a temperature ROI by its number: only the
// first ROIs of the first two positions have a measurement of their own.
bool temperatureRoiMeasurable(int detect, int roi);
// "Temperature ROIs: only ..." in the interface language, for refusals.
QString temperatureLimitText();

// The smallest side, in frame pixels, of a drawn rectangle or circle on a
// frame shown at `screenPxPerFramePx`: what `minScreenPx` screen pixels
// cover, but at least 2 frame pixels and at most minScreenPx, so that a
// small thermal frame shown large takes small ROIs and a frame shown small
// keeps its limit.
int minShapeSideFramePx(double screenPxPerFramePx, int minScreenPx);
// "The area is too small" in the interface language, for the refusal.
QString shapeTooSmallText();

// Panel height in widget pixels: two more sliders with the algorithm detail.
int roiPanelHeight(bool showAlgoDetail);
// Top of the parameter panel for a ROI with the given frame bounds: below
// the ROI when it fits above the move buttons, else above it, else as low as
// the move buttons allow.
int roiPanelTop(const QRect &bounds, float viewScaleY, int dialogAreaHeight, bool showAlgoDetail);
