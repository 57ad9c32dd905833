/*
 * Turns a ROI's tool, limits and measured value into the short texts drawn beside it, and steps
 * the alarm-release line of stored result images. Both label builders drop to the bare value when
 * space is short and otherwise take the limit part from roiLimitText.
 */
#include "roilabels.h"

#include "detecttool.h"
#include "viewglobals.h"

#include <QtGlobal>

namespace {

constexpr int kFewRoisMax = 10;
constexpr int kShortLabelEdgePx = 165;
constexpr int kLabelLiftPx = 26;
constexpr int kLabelLiftFrom = 27;
constexpr int kSmallImageWidth = 640;
constexpr int kSmallPointSize = 16;
constexpr int kLargePointSize = 26;
constexpr int kSmallBaseLine = 25;
constexpr int kLargeBaseLine = 80;

// FailImageState values and the text rows of the release line.
constexpr int kClearMethodRow = 120;     // "警报解除方法："
constexpr int kDontDetectRow = 47;       // "不检测此模"
constexpr int kAddAsTemplateRow = 48;    // "添加为模板"
constexpr int kRecheckToCavityRow = 338; // "重新检测切换到模腔检测"
constexpr int kRecheckRow = 61;          // "重新检测"
constexpr int kRecheckOkImageRow = 143;  // "重检合格图片"

// Keeps bits 0 to 15 and reads them as signed, so (1 << 16) | 80 gives 80 and 0xFFFF gives -1.
int low16(int value)
{
    return static_cast<qint16>(value & 0xFFFF);
}

}  // namespace

QString roiLimitText(const RoiLabelInput &roi, bool showAlgoDetail, int alarmArea)
{
    // Checked before the switch and only for ToolDefect, so with details hidden such a ROI shows
    // the alarm area passed in, not its own upper limit.
    if (!showAlgoDetail && roi.tool == ToolDefect)
        return QString::number(alarmArea);
    switch (roi.tool) {
    case ToolSimilarity:
        return QString::number(roi.lower);
    case ToolSpot:
        return QStringLiteral("%1--%2").arg(roi.lower).arg(roi.upper);
    case ToolTemperature:
        return QStringLiteral("%1--%2").arg(low16(roi.lower)).arg(low16(roi.upper));
    default:
        return QString::number(roi.upper);
    }
}

QString overlayLabel(const RoiLabelInput &roi, int roisInPosition, bool showAlgoDetail, int alarmArea)
{
    const QString value = QString::number(roi.value);
    if (roisInPosition > kFewRoisMax)
        return QStringLiteral("%1: %2").arg(roi.number).arg(value);
    // The second arg fills %2 with the limit and %3 with the value: ROI 3, limit "80--500", value
    // 120 gives "3: 80--500 / 120 ".
    return QStringLiteral("%1: %2 / %3 ").arg(roi.number).arg(roiLimitText(roi, showAlgoDetail, alarmArea), value);
}

QString resultImageLabel(const RoiLabelInput &roi, int roisInPosition, int roiLeft, int imageWidth,
                         bool showAlgoDetail, int alarmArea)
{
    const QString value = QString::number(roi.value);
    // Width 1280 and left edge 1200 leave 80 pixels, under 165, so ROI 4 with value 37 gets
    // "4:37".
    if (roisInPosition > kFewRoisMax || imageWidth - roiLeft < kShortLabelEdgePx)
        return QStringLiteral("%1:%2").arg(roi.number).arg(value);
    return QStringLiteral("%1:%2/%3").arg(roi.number).arg(roiLimitText(roi, showAlgoDetail, alarmArea), value);
}

int labelTop(int anchorY)
{
    // Anchor 30 gives 4; anchors 0 to 26 come back unchanged.
    return anchorY < kLabelLiftFrom ? anchorY : anchorY - kLabelLiftPx;
}

int resultFontPointSize(int imageWidth)
{
    return imageWidth <= kSmallImageWidth ? kSmallPointSize : kLargePointSize;
}

int resultBaseLine(int imageWidth)
{
    return imageWidth <= kSmallImageWidth ? kSmallBaseLine : kLargeBaseLine;
}

FailImageUpdate failImageUpdate(int state)
{
    // Recheck leads to RecheckOk, which then writes only a prefix row and ends in NgAndOkReady;
    // the other three release methods go straight to NgReady, and any other state stays as it is
    // with no text.
    switch (state) {
    case FailImageDontDetect:
        return {kClearMethodRow, kDontDetectRow, FailImageNgReady};
    case FailImageAddAsTemplate:
        return {kClearMethodRow, kAddAsTemplateRow, FailImageNgReady};
    case FailImageRecheckToCavity:
        return {kClearMethodRow, kRecheckToCavityRow, FailImageNgReady};
    case FailImageRecheck:
        return {kClearMethodRow, kRecheckRow, FailImageRecheckOk};
    case FailImageRecheckOk:
        return {kRecheckOkImageRow, -1, FailImageNgAndOkReady};
    default:
        return {-1, -1, state};
    }
}
