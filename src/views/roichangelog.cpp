#include "views/roichangelog.h"

#include "detection/roi/cammersingleton.h"
#include "detection/tools/detecttool.h"
#include "views/roiteach.h"
#include "params/systemparam.h"
#include "base/texttable.h"

#include <QCoreApplication>

namespace {

enum LogRow {
    kPrefixRow = 73,         // "%1号相机%2检测"
    kSpotAddedRow = 77,
    kDefectAddedRow = 78,
    kLocationAddedRow = 79,
    kAddedRow = 80,          // "增加了%1区域%2，功能是%3"
    kDeletedRow = 81,        // "删除了%1区域%2，功能是%3"
    kToolFromRow = 82,       // "功能从"
    kToolToRow = 83,         // "改为"
    kToolIsRow = 84,         // "功能是"
    kMinGreyFromRow = 85,
    kMaxGreyFromRow = 86,
    kMinAreaFromRow = 87,
    kMaxAreaFromRow = 88,
    kSpotSummaryRow = 89,
    kAccuracyFromRow = 90,
    kLeastMatchFromRow = 91,
    kSpeedFromRow = 92,
    kLocationSummaryRow = 93,
    kSensitivityFromRow = 94,
    kAreaFromRow = 95,
    kMinSizeFromRow = 96,
    kDefectSummaryRow = 97,
    kPositionChangedRow = 98,
    kChangedRow = 99,        // "修改了%1区域%2，%3%4%5"
    kSpotNameRow = 15,
    kIgnoreNameRow = 17,
    kLocationNameRow = 21,
    kStandardNameRow = 263,
    kTwoStationNameRow = 372,
    kBlackAreaNameRow = 392,
    kWhiteAreaNameRow = 393,
    kSimilarityNameRow = 398,
    kWhiteCountNameRow = 521,
    kTemperatureNameRow = 570,
    kTemperatureAddedRow = 618,
    kTemperatureSummaryRow = 619,
    kLowAlarmFromRow = 620,  // .. 625: high alarm, emissivity, type, reflected, compensation
};

// The record's own words belong to the teaching panel's translation context.
struct Texts {
    Q_DECLARE_TR_FUNCTIONS(DrawROIWidget)
};

QString angleName()
{
    return Texts::tr("角度矫正");
}

// Tool names of a deleted ROI and of the tool a kept ROI changed from.
QString toolName(int tool)
{
    switch (tool) {
    case ToolDefect:
    case ToolDefectUnmeasured:
        return Texts::tr("缺陷检测");
    case ToolSpot:
        return textRow(kSpotNameRow);
    case ToolIgnoreArea:
        return textRow(kIgnoreNameRow);
    case ToolTargetLocation:
        return textRow(kLocationNameRow);
    case ToolBlackSpotArea:
        return textRow(kBlackAreaNameRow);
    case ToolWhiteSpotArea:
        return textRow(kWhiteAreaNameRow);
    case ToolSimilarity:
        return textRow(kSimilarityNameRow);
    case ToolWhiteSpotCount:
        return textRow(kWhiteCountNameRow);
    case ToolTemperature:
        return textRow(kTemperatureNameRow);
    case ToolAngleCorrection:
        return angleName();
    default:
        return QString();
    }
}

// The target location and the angle correction have models trained from
// their ROIs: any change that touches one of those ROIs retrains them.
bool alignmentTool(int tool)
{
    return tool == ToolTargetLocation || tool == ToolAngleCorrection;
}

QString number(int value)
{
    return QString::number(value);
}

// The description of an added ROI. The blob's grey range is byte 0 (the
// minimum) and byte 1 (the maximum) of the tool parameter; the defect
// tool's filter size is its tool parameter and its alarm area the upper
// limit, as the parameter panel edits them.
QString addedDescription(const CammerSingleton &r, int d, int k)
{
    const int param = r.toolParam[d][k];
    const int lower = r.lowerLimit[d][k];
    const int upper = r.upperLimit[d][k];
    switch (r.toolType[d][k]) {
    case ToolDefect:
    case ToolDefectUnmeasured:
        return textRow(kDefectAddedRow).arg(number(lower), number(param), number(upper));
    case ToolSpot:
        return textRow(kSpotAddedRow).arg(number(byteOf(param, 0)), number(byteOf(param, 1)), number(lower), number(upper));
    case ToolIgnoreArea:
        return textRow(kIgnoreNameRow);
    case ToolTargetLocation:
        return textRow(kLocationAddedRow).arg(number(lower), number(upper), number(param));
    case ToolTemperature:
        return textRow(kTemperatureAddedRow)
            .arg(number(lowHalf(lower)), number(lowHalf(upper)), number(lowHalf(param)), number(highHalf(lower)),
                 number(highHalf(upper)), number(highHalf(param)));
    case ToolBlackSpotArea:
        return Texts::tr("黑斑面积，最大灰度为%1，报警面积为%2").arg(number(lower), number(upper));
    case ToolWhiteSpotArea:
        return Texts::tr("白斑面积，最小灰度为%1，报警面积为%2").arg(number(lower), number(upper));
    case ToolSimilarity:
        return Texts::tr("相似度，最小分数为%1").arg(number(lower));
    case ToolWhiteSpotCount:
        return Texts::tr("白斑个数，过滤尺寸为%1，最小灰度为%2，报警个数为%3").arg(number(param), number(lower), number(upper));
    case ToolAngleCorrection:
        return angleName();
    default:
        return QString();
    }
}

// One "from %1 to %2" part: empty when the value is the same.
QString fromTo(const QString &text, int before, int after, bool *changed)
{
    if (before == after)
        return QString();
    *changed = true;
    return text.arg(number(before), number(after));
}

QString fromTo(int row, int before, int after, bool *changed)
{
    return fromTo(textRow(row), before, after, changed);
}

// The parameter part of a kept ROI, by its new tool.
QString parameterPart(const CammerSingleton &o, const CammerSingleton &n, int d, int k, bool *changed)
{
    const int op = o.toolParam[d][k], np = n.toolParam[d][k];
    const int ol = o.lowerLimit[d][k], nl = n.lowerLimit[d][k];
    const int ou = o.upperLimit[d][k], nu = n.upperLimit[d][k];
    switch (n.toolType[d][k]) {
    case ToolDefect:
    case ToolDefectUnmeasured:
        return textRow(kDefectSummaryRow)
            .arg(fromTo(kSensitivityFromRow, ol, nl, changed), fromTo(kAreaFromRow, ou, nu, changed),
                 fromTo(kMinSizeFromRow, op, np, changed));
    case ToolSpot:
        return textRow(kSpotSummaryRow)
            .arg(fromTo(kMinGreyFromRow, byteOf(op, 0), byteOf(np, 0), changed),
                 fromTo(kMaxGreyFromRow, byteOf(op, 1), byteOf(np, 1), changed),
                 fromTo(kMinAreaFromRow, ol, nl, changed), fromTo(kMaxAreaFromRow, ou, nu, changed));
    case ToolIgnoreArea:
        return textRow(kIgnoreNameRow);
    case ToolTargetLocation:
        // The same values as an added location ROI names them: the lower
        // limit the search speed, the upper the accuracy, the tool
        // parameter the least match.
        return textRow(kLocationSummaryRow)
            .arg(fromTo(kSpeedFromRow, ol, nl, changed), fromTo(kAccuracyFromRow, ou, nu, changed),
                 fromTo(kLeastMatchFromRow, op, np, changed));
    case ToolTemperature:
        return textRow(kTemperatureSummaryRow)
            .arg(fromTo(kLowAlarmFromRow, lowHalf(ol), lowHalf(nl), changed),
                 fromTo(kLowAlarmFromRow + 1, lowHalf(ou), lowHalf(nu), changed),
                 fromTo(kLowAlarmFromRow + 2, lowHalf(op), lowHalf(np), changed),
                 fromTo(kLowAlarmFromRow + 3, highHalf(ol), highHalf(nl), changed),
                 fromTo(kLowAlarmFromRow + 4, highHalf(ou), highHalf(nu), changed),
                 fromTo(kLowAlarmFromRow + 5, highHalf(op), highHalf(np), changed));
    // The area, similarity and count tools name their values as the
    // parameter panel labels them.
    case ToolBlackSpotArea:
        return toolName(ToolBlackSpotArea) + fromTo(kMaxGreyFromRow, ol, nl, changed)
            + fromTo(kAreaFromRow, ou, nu, changed);
    case ToolWhiteSpotArea:
        return toolName(ToolWhiteSpotArea) + fromTo(kMinGreyFromRow, ol, nl, changed)
            + fromTo(kAreaFromRow, ou, nu, changed);
    case ToolSimilarity:
        return toolName(ToolSimilarity) + fromTo(Texts::tr("，最小分数从%1改为%2"), ol, nl, changed);
    case ToolWhiteSpotCount:
        return toolName(ToolWhiteSpotCount) + fromTo(Texts::tr("，过滤尺寸从%1改为%2"), op, np, changed)
            + fromTo(kMinGreyFromRow, ol, nl, changed) + fromTo(Texts::tr("，报警个数从%1改为%2"), ou, nu, changed);
    case ToolAngleCorrection:
        return angleName() + fromTo(kLeastMatchFromRow, op, np, changed);
    default:
        return QString();
    }
}

// The output a product ROI's NG raises, as the parameter panel names it.
QString outputPart(const CammerSingleton &o, const CammerSingleton &n, int d, int k, bool *changed)
{
    if (d != 0 || o.outputIndex[k] == n.outputIndex[k])
        return QString();
    *changed = true;
    return Texts::tr("，输出从%1改为%2").arg(roiOutputName(o.outputIndex[k]), roiOutputName(n.outputIndex[k]));
}

// A ROI's place in frame pixels: "(x, y, width x height)" of its bounding
// rectangle.
QString rectText(const QRect &r)
{
    return QStringLiteral("(%1, %2, %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

int roisOf(const CammerSingleton &r, int d)
{
    const int shapes = d < r.roiShapes.size() ? r.roiShapes[d].size() : 0;
    return qMin(qBound(0, r.roiCount[d], kMaxRois), shapes);
}

}  // namespace

RoiChangeLog roiChangeLog(const CammerSingleton &before, const CammerSingleton &after, int camera, int machineType,
                          int positionCount)
{
    RoiChangeLog log;
    const bool stations = machineType == MachineTwoColour || machineType == MachineRotaryTable;
    for (int d = 0; d < qMin(positionCount, int(kDetectPositions)); ++d) {
        const QString prefix =
            textRow(kPrefixRow).arg(number(camera + 1), textRow((stations ? kTwoStationNameRow : kStandardNameRow) + d));
        const int oldCount = roisOf(before, d);
        const int newCount = roisOf(after, d);
        for (int k = 0; k < qMax(oldCount, newCount); ++k) {
            if (k >= newCount) {
                const int tool = before.toolType[d][k];
                log.lines << prefix
                        + textRow(kDeletedRow).arg(before.roiShapes[d][k]->displayName(), number(k + 1), toolName(tool));
                log.locationChanged |= alignmentTool(tool);
                continue;
            }
            if (k >= oldCount) {
                ROIInterface *shape = after.roiShapes[d][k];
                log.lines << prefix
                        + textRow(kAddedRow).arg(shape->displayName(), number(k + 1), addedDescription(after, d, k));
                log.locationChanged |= alignmentTool(after.toolType[d][k]);
                continue;
            }
            ROIInterface *oldShape = before.roiShapes[d][k];
            ROIInterface *newShape = after.roiShapes[d][k];
            const bool shapeChanged = !oldShape->equals(newShape);
            const int oldTool = before.toolType[d][k];
            const int newTool = after.toolType[d][k];
            const bool toolChanged = oldTool != newTool;
            const QString toolPart = toolChanged ? textRow(kToolFromRow) + toolName(oldTool) + textRow(kToolToRow)
                                                 : textRow(kToolIsRow);
            bool changed = false;
            const QString params = parameterPart(before, after, d, k, &changed) + outputPart(before, after, d, k, &changed);
            // A kept location ROI retrains whether or not it changed.
            log.locationChanged |= newTool == ToolTargetLocation
                || ((alignmentTool(oldTool) || alignmentTool(newTool)) && (toolChanged || shapeChanged || changed));
            if (!shapeChanged && !changed && !toolChanged)
                continue;
            // Where the ROI was and is now, so the log tells how far it moved.
            const QString position = shapeChanged
                ? textRow(kPositionChangedRow)
                      + Texts::tr("，从%1改为%2").arg(rectText(oldShape->bounds), rectText(newShape->bounds))
                : QString();
            log.lines << prefix
                    + textRow(kChangedRow).arg(newShape->displayName(), number(k + 1), toolPart, params, position);
        }
    }
    return log;
}
