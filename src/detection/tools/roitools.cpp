/*
 * Turns one ROI's stored tool row and the system settings into a measurement and an OK/NG
 * judgement. Image tools go through toolBinaryImage, which builds a binary image from the defect
 * model, the similarity model or a grey-range threshold, then opens it with an elliptical element
 * sized by toolElementSize. summariseContours then reduces that image to an area sum, a contour
 * count and boxes. The temperature tool reads a camera reply through temperatureMeasurement
 * instead. judgeRoi applies the tool's limits, and the two range checks report stored sizes and
 * tolerances that lie outside their panels' ranges.
 */
#include "detection/tools/roitools.h"

#include "detection/tools/defectmodel.h"
#include "detection/roi/detectionview.h"
#include "detection/tools/similaritymodel.h"
#include "params/systemparam.h"

#include <opencv2/imgproc.hpp>

#include <QJsonValue>
#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

constexpr int kByteMask = 0xFF;
constexpr int kSecondByteShift = 8;

// Elliptical structuring element of size by size pixels; every morphology step in this file uses
// this shape.
cv::Mat ellipse(int size)
{
    return cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(size, size));
}

// scale * the value truncated toward zero, when the value is a finite
// number and the result is an int; a reply can hold anything.
std::optional<int> truncatedInt(const QJsonValue &value, double scale = 1.0)
{
    // Anything that is not a JSON number, such as null, text, a bool or a missing key, is not a
    // reading. Example: 0.25 with scale 640 gives 160, and -3.9 gives -3.
    if (!value.isDouble())
        return std::nullopt;
    const double scaled = std::trunc(value.toDouble() * scale);
    // The range check comes after scaling, so an infinity or a fraction times a frame size that
    // leaves the int range is refused rather than cast.
    if (!std::isfinite(scaled) || scaled < std::numeric_limits<int>::min() ||
        scaled > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(scaled);
}

void morph(cv::Mat &image, int operation, int size)
{
    // Works in place. The border takes OpenCV's default morphology value, so the image edge
    // neither erodes nor grows a blob by itself.
    cv::morphologyEx(image, image, operation, ellipse(size), cv::Point(-1, -1), 1, cv::BORDER_CONSTANT,
                     cv::morphologyDefaultBorderValue());
}

}  // namespace

void greyRangeMask(const cv::Mat &source, cv::Mat &destination, int lo, int hi)
{
    // Both bounds become "at most" thresholds: on the inverted image, 255 - s <= 255 - lo means s
    // >= lo. Example with lo 50 and hi 200: grey 40 inverts to 215, which is above 205, so it is
    // cleared; grey 120 passes both tests; grey 230 fails the second. A lo above hi leaves every
    // pixel 0.
    cv::Mat inverted = 255 - source;
    cv::Mat atLeast, atMost;
    cv::threshold(inverted, atLeast, 255 - lo, 255, cv::THRESH_BINARY_INV);
    cv::threshold(source, atMost, hi, 255, cv::THRESH_BINARY_INV);
    cv::bitwise_and(atLeast, atMost, destination);
}

ToolSettings toolSettingsFrom(const SystemParam *record)
{
    ToolSettings settings;
    // A null record keeps the struct's defaults, so the tools still get a filter size and minimum
    // spot of 1.
    if (record) {
        settings.showAlgoDetail = record->showAlgoDetail;
        settings.filterSize = record->filterSize;
        settings.alarmArea = record->alarmArea;
        settings.templateIsNg = record->templateIsNg;
        settings.minSpot = record->minSpot;
    }
    return settings;
}

int lowSigned16(int value)
{
    // Keeps the low 16 bits and reads them as two's complement: a stored 0xFFF6 gives -10 and
    // 0x0050 gives 80. Higher bits are ignored.
    return static_cast<int16_t>(static_cast<uint16_t>(value & 0xFFFF));
}

void toolGreyRange(const RoiTool &tool, int *lo, int *hi)
{
    switch (tool.type) {
    // The spot tool keeps both grey bounds in its param, one per low byte, in either order.
    // Example: a param of 30*256+200 gives lo 30 and hi 200.
    case ToolSpot: {
        const int b0 = tool.param & kByteMask;
        const int b1 = (tool.param >> kSecondByteShift) & kByteMask;
        *lo = std::min(b0, b1);
        *hi = std::max(b0, b1);
        break;
    }
    // Black spots cover every grey from 0 up to the low byte of lowerLimit.
    case ToolBlackSpotArea:
        *lo = 0;
        *hi = tool.lowerLimit & kByteMask;
        break;
    // The other grey tools look at the bright side, from the low byte of lowerLimit up to 255.
    default:
        *lo = tool.lowerLimit & kByteMask;
        *hi = 255;
        break;
    }
}

int toolElementSize(const RoiTool &tool, const ToolSettings &settings)
{
    // Every range starts at 1: a zero-sized element would make OpenCV pick
    // its own default, and a filter of 1 is what "no filtering" means here.
    switch (tool.type) {
    case ToolDefect:
        // The per-ROI size counts only when showAlgoDetail is set. Example: a param of 0 becomes
        // 1, and 25 becomes 10.
        return kDefectFilterRange.clamp(settings.showAlgoDetail ? tool.param : settings.filterSize);
    case ToolSimilarity:
    case ToolDefectUnmeasured:
    case ToolTemperature:
        // An element of 1 makes the final opening in toolBinaryImage leave the image as it is.
        return 1;
    case ToolWhiteSpotCount:
        return kSpotCountFilterRange.clamp(tool.param);
    default:
        // All remaining tools share the global minimum spot, held to 1..20.
        return kMinSpotRange.clamp(settings.minSpot);
    }
}

std::vector<StoredValueOutOfRange> roiValuesOutOfRange(const RoiTool &tool)
{
    std::vector<StoredValueOutOfRange> out;
    // Each failing value is listed with its stored number and its range. Nothing is clamped here,
    // so the caller sees the values that toolElementSize silently holds in range.
    auto check = [&out](const char *name, int value, ValueRange range) {
        if (!range.contains(value))
            out.push_back({QString::fromLatin1(name), value, range});
    };
    switch (tool.type) {
    case ToolDefect:
        // The filter size is only read with the per-ROI details on, but a
        // damaged one is worth a line either way.
        check("filter size", tool.param, kDefectFilterRange);
        check("tolerance", tool.lowerLimit, kDefectToleranceRange);
        break;
    case ToolWhiteSpotCount:
        check("filter size", tool.param, kSpotCountFilterRange);
        break;
    default:
        break;
    }
    return out;
}

std::vector<StoredValueOutOfRange> settingsOutOfRange(const ToolSettings &settings)
{
    std::vector<StoredValueOutOfRange> out;
    // Checked whether or not showAlgoDetail is set.
    if (!kDefectFilterRange.contains(settings.filterSize))
        out.push_back({QStringLiteral("filter size"), settings.filterSize, kDefectFilterRange});
    if (!kMinSpotRange.contains(settings.minSpot))
        out.push_back({QStringLiteral("minimum spot"), settings.minSpot, kMinSpotRange});
    return out;
}

cv::Mat toolBinaryImage(const RoiTool &tool, const cv::Mat &image, const cv::Mat &mask,
                        const ToolSettings &settings, const DefectModel *defect,
                        const SimilarityModel *similarity, float *similarityScore)
{
    // Starts all zero, so a defect tool without a trained model and the types with no work of
    // their own give an empty image.
    cv::Mat binary = cv::Mat::zeros(image.size(), CV_8UC1);
    switch (tool.type) {
    case ToolDefect:
        // An absent or untrained defect model leaves the image zero, which later measures as area
        // 0.
        if (defect && defect->isTrained())
            defect->compare(image, binary);
        break;
    case ToolSimilarity: {
        // Without a model the score is 0. The model gets a copy of the image and clears binary, so
        // this tool never yields contours.
        const float score = similarity ? similarity->score(image.clone(), binary) : 0.0f;
        if (similarityScore)
            *similarityScore = score;
        break;
    }
    case ToolDefectUnmeasured:
    case ToolTemperature:
    case ToolIgnoreArea:
    case ToolTargetLocation:
    case ToolAngleCorrection:
        break;
    default: {
        int lo = 0, hi = 0;
        toolGreyRange(tool, &lo, &hi);
        greyRangeMask(image, binary, lo, hi);
        // The mask applies only when its size matches; otherwise the whole cut-out counts.
        if (mask.size() == binary.size())
            cv::bitwise_and(binary, mask, binary);
        // White-spot counting first closes gaps so that fragments of one spot merge, then opens
        // with the same size below.
        if (tool.type == ToolWhiteSpotCount)
            morph(binary, cv::MORPH_CLOSE, toolElementSize(tool, settings));
        break;
    }
    }
    // Every type is opened here; a size of 1 leaves the image unchanged.
    morph(binary, cv::MORPH_OPEN, toolElementSize(tool, settings));
    return binary;
}

ContourSummary summariseContours(const cv::Mat &binary, cv::Point origin)
{
    ContourSummary summary;
    // An empty image gives zero area, zero count and no boxes.
    if (binary.empty())
        return summary;
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(binary.clone(), contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
    double area = 0.0;
    for (const std::vector<cv::Point> &contour : contours) {
        // The sum is truncated after each addition: contours of 2.5 and 2.5 sum to 2 and then 4,
        // not 5.
        area = static_cast<int>(area + cv::contourArea(contour));
        // Boxes stop at kMaxNgBoxes, but the count still includes every contour. origin moves each
        // box from cut-out pixels to frame pixels.
        if (static_cast<int>(summary.boxes.size()) < kMaxNgBoxes)
            summary.boxes.push_back(cv::boundingRect(contour) + origin);
    }
    summary.areaSum = static_cast<int>(area);
    summary.count = static_cast<int>(contours.size());
    return summary;
}

RoiMeasurement temperatureMeasurement(const std::optional<QJsonObject> &reply, int frameWidth, int frameHeight)
{
    RoiMeasurement measurement;
    // No reply and no usable value are treated the same: measured goes false and value stays 0.
    const std::optional<int> value = reply ? truncatedInt(reply->value(QStringLiteral("value"))) : std::nullopt;
    if (!value) {
        measurement.measured = false;
        return measurement;
    }
    measurement.value = *value;
    // point_x and point_y are fractions of the frame. For a frame 640 pixels wide, 0.5 becomes
    // 320.
    const std::optional<int> x = truncatedInt(reply->value(QStringLiteral("point_x")), frameWidth);
    const std::optional<int> y = truncatedInt(reply->value(QStringLiteral("point_y")), frameHeight);
    // The spot is set only when both coordinates are valid; otherwise it stays at (-1, -1).
    if (x && y)
        measurement.spot = cv::Point(*x, *y);
    return measurement;
}

RoiJudgement judgeRoi(const RoiTool &tool, const RoiMeasurement &measurement, const ToolSettings &settings)
{
    RoiJudgement j;
    const int v = measurement.value;
    switch (tool.type) {
    case ToolSpot:
        // OK inside lowerLimit..upperLimit, both ends included. The detail row also carries the
        // two grey bytes taken from param.
        j.ok = !(v < tool.lowerLimit || v > tool.upperLimit);
        j.lower = tool.lowerLimit;
        j.upper = tool.upperLimit;
        j.detail = {tool.type, v, tool.lowerLimit, tool.upperLimit, tool.param & kByteMask,
                    (tool.param >> kSecondByteShift) & kByteMask};
        break;
    case ToolBlackSpotArea:
    case ToolWhiteSpotArea:
    case ToolWhiteSpotCount:
        // Area and count tools have only a ceiling: a v equal to upperLimit is still OK.
        j.ok = v <= tool.upperLimit;
        j.lower = 0;
        j.upper = tool.upperLimit;
        break;
    case ToolSimilarity:
        // The similarity percentage must reach lowerLimit.
        j.ok = v >= tool.lowerLimit;
        j.lower = tool.lowerLimit;
        break;
    case ToolTemperature: {
        // Bounds are stored as signed 16-bit values and may be in either order. Example:
        // lowerLimit 80 and upperLimit 0xFFF6 give lo -10 and hi 80.
        const int a = lowSigned16(tool.lowerLimit), b = lowSigned16(tool.upperLimit);
        const int lo = std::min(a, b), hi = std::max(a, b);
        // Without a reading there is nothing to vouch for the mould: NG.
        j.ok = measurement.measured && v >= lo && v <= hi;
        j.detail = {tool.type, v, a, b, lowSigned16(tool.param)};
        break;
    }
    default: {
        // This covers the defect and grey-range tools. The limit is the ROI's upperLimit when
        // showAlgoDetail is set, otherwise the global alarmArea. templateIsNg flips the test: with
        // a limit of 100, a value of 100 is OK either way, and 150 is OK only when templateIsNg is
        // set.
        const int limit = settings.showAlgoDetail ? tool.upperLimit : settings.alarmArea;
        j.ok = settings.templateIsNg ? v >= limit : v <= limit;
        j.lower = tool.lowerLimit;
        j.upper = tool.upperLimit;
        j.param = tool.param;
        j.detail = {tool.type, v, tool.lowerLimit, limit, tool.param};
        break;
    }
    }
    return j;
}
