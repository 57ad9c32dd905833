#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

// The inspection tool of a ROI, as stored in the detection record.
enum DetectToolType {
    ToolDefect = 0,          // area of pixels outside the learned model
    ToolSpot = 1,            // area of pixels inside a grey range
    ToolIgnoreArea = 2,      // not evaluated; excluded from the valid mask
    ToolTargetLocation = 3,  // not evaluated; region of the target-location model
    ToolBlackSpotArea = 4,   // area of pixels in 0 .. low byte of lowerLimit
    ToolWhiteSpotArea = 5,   // area of pixels in low byte of lowerLimit .. 255
    ToolSimilarity = 6,      // correlation with the template samples, percent
    ToolWhiteSpotCount = 7,  // number of white spots
    ToolDefectUnmeasured = 8,  // never offered; judged like the defect tool
    ToolTemperature = 9,     // degrees Celsius from the thermal camera
    ToolAngleCorrection = 10,  // not evaluated; masks the angle features
};

// Tools that the run skips (value 0, always OK, no result row).
bool isEvaluatedTool(int type);

// The translated display name of a tool ("缺陷检测" for 0, 8 and unknown values).
QString detectToolName(int type);

// One evaluated ROI as published. `ok` is the camera's overall OK right
// after this ROI, so that the AND over one detection is the camera's verdict.
struct RoiResult {
    int roi = 0;
    int toolType = 0;
    int value = 0;
    int lower = -1;
    int upper = -1;
    int param = -1;
    bool ok = true;
};
Q_DECLARE_METATYPE(RoiResult)

// One evaluated ROI as stored with the cycle's result row: the tool type
// first, then tool-specific numbers; empty for tool types 4 to 7.
using RoiDetailRow = QList<int>;
