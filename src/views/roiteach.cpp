/*
 * Holds the teaching panel's value rules, free of widgets. It gives the starting values of a new
 * or switched ROI, packs several small values into one int field, and decides which tools the
 * settings enable and how the tool choice cycles. It also supplies the geometry of the ROI
 * parameter panel and of the smallest drawable shape. roiChangeLog reads blob grey bytes and
 * temperature halves through byteOf, lowHalf and highHalf.
 */
#include "views/roiteach.h"

#include "detection/roi/cammersingleton.h"
#include "detection/tools/detecttool.h"
#include "cameras/infrared/irthermometry.h"
#include "base/texttable.h"

#include <QCoreApplication>

#include <cmath>
#include <cstdint>

namespace {

// Bytes are counted from the least significant end: byte 0 is bits 0 to 7, byte 1 bits 8 to 15.
constexpr int kByteBits = 8;
constexpr uint32_t kByteMask = 0xFFu;
constexpr int kHalfBits = 16;
constexpr uint32_t kHalfMask = 0xFFFFu;

constexpr int kPanelHeightPx = 102;
constexpr int kPanelDetailHeightPx = 204;
// The move buttons and their margin at the bottom of the camera area.
constexpr int kPanelBottomReservePx = 170;
constexpr int kPanelGapPx = 5;
// A drawn ROI spans at least this many frame pixels each way.
constexpr int kMinShapeFramePx = 2;

// Blob default: grey range 0 .. 50.
constexpr int kBlobDefaultParam = 50 << kByteBits;
constexpr int kTemperatureDefaultParam = 90;                          // emissivity 0.90
// The type sits in the high half and the alarm in the low half: lowHalf gives 80, highHalf gives
// 1.
constexpr int kTemperatureDefaultLower = (1 << kHalfBits) | 80;       // type 1, low alarm 80
constexpr int kTemperatureDefaultUpper = (20 << kHalfBits) | 120;     // reflected 20, high alarm 120

// Indexed by a ROI's output index; roiOutputName returns an empty string outside 0 ..
// kOutputChoices - 1.
const char *const kOutputNames[kOutputChoices] = {"N1", "N2", "N4", "N5", "N6", "N7", "N8", "N9", "N10"};

// Any nonzero settings field switches its tool on, not just 1.
bool on(int32_t field)
{
    return field != 0;
}

}  // namespace

// The braces fill tool parameter, lower and upper limit in that order; the defect default shows
// this as filter size, 25 and alarm area.
RoiToolValues firstRoiDefaults(int tool, const SystemParam &settings)
{
    RoiToolValues v;
    switch (tool) {
    case ToolSpot:
        v = {kBlobDefaultParam, 80, 500};
        break;
    case ToolTargetLocation:
        v = {10, 10, 10};
        break;
    case ToolBlackSpotArea:
        v = {0, 50, 100};
        v.hasParam = false;
        break;
    case ToolWhiteSpotArea:
        v = {0, 200, 100};
        v.hasParam = false;
        break;
    case ToolSimilarity:
        v = {0, 80, 0};
        v.hasParam = false;
        v.hasUpper = false;
        break;
    case ToolWhiteSpotCount:
        v = {5, 128, 1};
        break;
    case ToolTemperature:
        v = {kTemperatureDefaultParam, kTemperatureDefaultLower, kTemperatureDefaultUpper};
        break;
    case ToolAngleCorrection:
        v = {1, 1, 1};
        break;
    default:
        // The defect tools and any tool not listed take their filter size and alarm area from the
        // settings.
        v = {settings.filterSize, 25, settings.alarmArea};
        break;
    }
    return v;
}

RoiToolValues switchedToolDefaults(int tool, const SystemParam &settings)
{
    // A count ROI switched to by hand starts with the smallest filter and a
    // high alarm count, unlike a new one.
    if (tool == ToolWhiteSpotCount)
        return {1, 128, 100};
    return firstRoiDefaults(tool, settings);
}

// Shifting as unsigned keeps a negative word from smearing sign bits: byteOf(50 << 8, 0) is 0 and
// byte 1 is 50.
int byteOf(int word, int byteIndex)
{
    return int((uint32_t(word) >> (byteIndex * kByteBits)) & kByteMask);
}

// Only the low 8 bits of value are stored: withByte(12800, 0, 10) gives 12810.
int withByte(int word, int byteIndex, int value)
{
    const int shift = byteIndex * kByteBits;
    const uint32_t cleared = uint32_t(word) & ~(kByteMask << shift);
    return int(cleared | ((uint32_t(value) & kByteMask) << shift));
}

int lowHalf(int word)
{
    return int(int16_t(uint16_t(uint32_t(word) & kHalfMask)));
}

int highHalf(int word)
{
    return int(int16_t(uint16_t(uint32_t(word) >> kHalfBits)));
}

int withLowHalf(int word, int value)
{
    return int((uint32_t(word) & ~kHalfMask) | (uint32_t(value) & kHalfMask));
}

// withHighHalf(80, 1) gives 65616, which is kTemperatureDefaultLower.
int withHighHalf(int word, int value)
{
    return int((uint32_t(word) & kHalfMask) | ((uint32_t(value) & kHalfMask) << kHalfBits));
}

QString roiOutputName(int index)
{
    return index >= 0 && index < kOutputChoices ? QString::fromLatin1(kOutputNames[index]) : QString();
}

bool toolEnabled(int tool, const SystemParam &s, bool thermalCapable)
{
    switch (tool) {
    case ToolDefect:
        return on(s.defectAlgo);
    case ToolSpot:
        return on(s.spotAlgo);
    case ToolIgnoreArea:
        return on(s.ignoreAreaAlgo);
    case ToolTargetLocation:
        return on(s.manualLocateArea);
    case ToolBlackSpotArea:
        return on(s.blackSpotArea);
    case ToolWhiteSpotArea:
        return on(s.whiteSpotArea);
    case ToolSimilarity:
        return on(s.similarity);
    case ToolWhiteSpotCount:
        return on(s.whiteSpotCount);
    case ToolTemperature:
        return on(s.tempAlarm) && thermalCapable;
    case ToolAngleCorrection:
        return on(s.angleCorrection);
    default:
        return false;
    }
}

// Walks forward around tool ids 0 through ToolAngleCorrection, starting after current. The last
// step lands on current itself, so it is returned again when it is the only enabled tool; an
// out-of-range current starts the walk after ToolDefect.
int nextEnabledTool(int current, const SystemParam &settings, bool thermalCapable)
{
    constexpr int kToolCount = ToolAngleCorrection + 1;
    const int start = current >= 0 && current < kToolCount ? current : ToolDefect;
    for (int step = 1; step <= kToolCount; ++step) {
        const int candidate = (start + step) % kToolCount;
        if (toolEnabled(candidate, settings, thermalCapable))
            return candidate;
    }
    return current;
}

// The newest ROI of that position sets the tool. An empty position takes the first enabled tool in
// a fixed order that never picks location, ignore area or angle correction, and ToolDefect is
// returned even when its switch is off.
int defaultToolType(const CammerSingleton &record, int detect, const SystemParam &s, bool thermalCapable)
{
    if (detect >= 0 && detect < kDetectPositions) {
        const int count = record.roiCount[detect];
        if (count > 0 && count <= kMaxRois)
            return record.toolType[detect][count - 1];
    }
    if (on(s.spotAlgo))
        return ToolSpot;
    if (on(s.blackSpotArea))
        return ToolBlackSpotArea;
    if (on(s.whiteSpotArea))
        return ToolWhiteSpotArea;
    if (on(s.similarity))
        return ToolSimilarity;
    if (on(s.whiteSpotCount))
        return ToolWhiteSpotCount;
    if (on(s.tempAlarm) && thermalCapable)
        return ToolTemperature;
    return ToolDefect;
}

bool temperatureRoiMeasurable(int detect, int roi)
{
    return irRuleId(detect, roi) != 0;
}

QString temperatureLimitText()
{
    // Kept here rather than in the shared text table, whose rows are fixed.
    static const char *const texts[kLanguageCount] = {
        "温度检测只能用于前两个检测位置的前10个区域！",
        "Temperature ROIs: only the first 10 areas of the first two detections!",
        "溫度檢測只能用於前兩個檢測位置的前10個區域！",
        "温度検出は最初の2つの検査の最初の10領域のみです！",
    };
    const int language = Language >= 0 && Language < kLanguageCount ? Language : 0;
    return QString::fromUtf8(texts[language]);
}

// Converts a screen minimum to frame pixels, capped at the screen minimum itself. Scale 4 with 20
// gives ceil(5) = 5; scale 0.5 gives 40, cut to 20.
int minShapeSideFramePx(double screenPxPerFramePx, int minScreenPx)
{
    if (screenPxPerFramePx <= 0)
        return minScreenPx;
    const int covered = int(std::ceil(minScreenPx / screenPxPerFramePx));
    return qBound(kMinShapeFramePx, covered, qMax(kMinShapeFramePx, minScreenPx));
}

QString shapeTooSmallText()
{
    return QCoreApplication::translate("CammerWidget", "区域太小，未添加，请画大一些！");
}

int roiPanelHeight(bool showAlgoDetail)
{
    return showAlgoDetail ? kPanelDetailHeightPx : kPanelHeightPx;
}

// The panel goes below the ROI first, then above it, then is pinned to the limit. With y 100,
// height 50, scale 2 and area 800, the bottom is 300 and the limit 630; 402 < 630, so the top is
// 305.
int roiPanelTop(const QRect &bounds, float viewScaleY, int dialogAreaHeight, bool showAlgoDetail)
{
    const int bottom = int(float(bounds.y() + bounds.height()) * viewScaleY);
    const int top = int(float(bounds.y()) * viewScaleY);
    const int limit = dialogAreaHeight - kPanelBottomReservePx;
    const int height = roiPanelHeight(showAlgoDetail);
    if (bottom + height < limit)
        return bottom + kPanelGapPx;
    if (height < top)
        return top - height;
    return limit - height;
}
