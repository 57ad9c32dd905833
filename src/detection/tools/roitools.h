#pragma once

#include "detection/tools/detecttool.h"

#include <QJsonObject>
#include <QString>

#include <opencv2/core.hpp>

#include <optional>
#include <vector>

class DefectModel;
class SimilarityModel;
struct SystemParam;

// The system settings the tools read.
struct ToolSettings {
    int showAlgoDetail = 0;  // per-ROI filter size and alarm area instead of the global ones
    int filterSize = 1;
    int alarmArea = 0;
    int templateIsNg = 0;  // defect tool: an area below the limit is NG
    int minSpot = 1;
};
ToolSettings toolSettingsFrom(const SystemParam *record);

// A ROI's stored tool and parameters.
struct RoiTool {
    int type = ToolDefect;
    int param = 0;
    int lowerLimit = 0;
    int upperLimit = 0;
};

// What the parameter panels offer for the sizes and counts the tools take
// from a stored row. A stored value outside is held to its range, so that a
// damaged row can neither stall the run nor exhaust memory.
struct ValueRange {
    int min;
    int max;
    bool contains(int value) const { return value >= min && value <= max; }
    int clamp(int value) const { return value < min ? min : (value > max ? max : value); }
};
constexpr ValueRange kDefectFilterRange{1, 10};     // defect tool's filter size (per ROI and global)
constexpr ValueRange kSpotCountFilterRange{1, 100}; // white-spot count's closing and opening size
constexpr ValueRange kMinSpotRange{1, 20};          // opening size of the grey-range tools
constexpr ValueRange kDefectToleranceRange{0, 255}; // defect model's grey tolerance
constexpr ValueRange kDiffFactorRange{0, 4};        // defect model's difference factor

// A stored value that lies outside its panel's range.
struct StoredValueOutOfRange {
    QString name;
    int stored;
    ValueRange range;
};
// The values a ROI's tool takes from its row that lie outside their range.
std::vector<StoredValueOutOfRange> roiValuesOutOfRange(const RoiTool &tool);
// Likewise for the settings the tools read (filter size, minimum spot).
std::vector<StoredValueOutOfRange> settingsOutOfRange(const ToolSettings &settings);

// What the tool measured in one ROI.
struct RoiMeasurement {
    int value = 0;          // area, spot count, percent or degrees Celsius
    bool measured = true;   // false: the thermal camera gave no reading
    std::vector<cv::Rect> boxes;  // first kMaxNgBoxes contours, frame pixels
    cv::Point spot{-1, -1};       // temperature tool: reported spot, frame pixels
};

// The rule's outcome and what is published and stored for the ROI.
struct RoiJudgement {
    bool ok = true;
    int lower = -1;
    int upper = -1;
    int param = -1;
    RoiDetailRow detail;
};

// destination := 255 where lo <= source <= hi, else 0 (8-bit images).
void greyRangeMask(const cv::Mat &source, cv::Mat &destination, int lo, int hi);

// The grey bounds a grey-range tool (1, 4, 5, 7 and unknown types) inspects.
void toolGreyRange(const RoiTool &tool, int *lo, int *hi);

// Size of the elliptical element that opens the tool's binary image, held
// to the range of the size's panel (never below 1).
int toolElementSize(const RoiTool &tool, const ToolSettings &settings);

// Steps 1 and 2 of a measurement for the image tools: the tool's binary image
// of the ROI cut-out `image` (valid-and-ROI mask `mask`), opened. The defect
// tool uses `defect`, the similarity tool `similarity` (its score goes to
// *similarityScore). Temperature and the unmeasured type give a zero image.
cv::Mat toolBinaryImage(const RoiTool &tool, const cv::Mat &image, const cv::Mat &mask,
                        const ToolSettings &settings, const DefectModel *defect,
                        const SimilarityModel *similarity, float *similarityScore);

// External contours of a binary image: the area sum (truncated after every
// addition), the number of contours, and the bounding boxes of the first
// kMaxNgBoxes, moved by `origin`.
struct ContourSummary {
    int areaSum = 0;
    int count = 0;
    std::vector<cv::Rect> boxes;
};
ContourSummary summariseContours(const cv::Mat &binary, cv::Point origin);

// Reads a thermal camera reply. Only a finite number whose truncation is an
// int is a measurement; no reply, no "value", or anything else (null, text,
// NaN, a huge number) is not measured. The spot fractions are turned into
// frame pixels when both are finite numbers that land on an int.
RoiMeasurement temperatureMeasurement(const std::optional<QJsonObject> &reply, int frameWidth,
                                      int frameHeight);

// The OK/NG rule of the tool and the RoiResult figures and RoiDetailRow it
// produces.
RoiJudgement judgeRoi(const RoiTool &tool, const RoiMeasurement &measurement, const ToolSettings &settings);

// The signed low 16 bits of a stored parameter (temperature bounds).
int lowSigned16(int value);
