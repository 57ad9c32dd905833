#pragma once

#include <QString>

// The texts a camera view writes beside each ROI, on screen and in the
// result images, and the steps of the alarm-release line. Pure functions, so
// the rules are tested without painting.

struct RoiLabelInput {
    int number = 0;  // ROI index + 1
    int tool = 0;    // DetectToolType
    int lower = 0;
    int upper = 0;
    int value = 0;
};

// The limit shown for a ROI: the global alarm area for a defect ROI unless
// the tools' own parameters are shown; "lower" for similarity, "lower--upper"
// for blob and (low 16 bits) temperature, else the upper limit.
QString roiLimitText(const RoiLabelInput &roi, bool showAlgoDetail, int alarmArea);

// On screen: "n: limit / value " while a position has at most 10 ROIs,
// "n: value" from 11 on (the labels would cover the picture).
QString overlayLabel(const RoiLabelInput &roi, int roisInPosition, bool showAlgoDetail, int alarmArea);

// In a result image: "n:limit/value", or "n:value" when the position has
// more than 10 ROIs or the ROI starts within 165 pixels of the right edge.
QString resultImageLabel(const RoiLabelInput &roi, int roisInPosition, int roiLeft, int imageWidth,
                         bool showAlgoDetail, int alarmArea);

// Top of a label whose anchor is at y: above the anchor, unless that would
// leave the picture.
int labelTop(int anchorY);

// Result-image lettering: small on frames up to 640 pixels wide.
int resultFontPointSize(int imageWidth);
int resultBaseLine(int imageWidth);

// What the alarm-release line of a stored result image says for a
// FailImageState, and the state it moves to. Rows are text-table rows, -1
// for no text.
struct FailImageUpdate {
    int prefixRow = -1;
    int methodRow = -1;
    int nextState = 0;
};
FailImageUpdate failImageUpdate(int state);
