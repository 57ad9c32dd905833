/*
 * Sorts the stored tool types: isEvaluatedTool decides whether a run measures a ROI at all, and
 * detectToolName gives the label shown for it.
 */
#include "detection/tools/detecttool.h"

#include <QCoreApplication>

bool isEvaluatedTool(int type)
{
    // Only 2, 3 and 10 are excluded, so tools 0 and 8 and any unknown value are evaluated.
    return type != ToolIgnoreArea && type != ToolTargetLocation && type != ToolAngleCorrection;
}

QString detectToolName(int type)
{
    // Translated in the camera view's context, where the names are shown.
    switch (type) {
    case ToolSpot: return QCoreApplication::translate("CammerWidget", "斑点检测");
    case ToolIgnoreArea: return QCoreApplication::translate("CammerWidget", "忽略区域");
    case ToolTargetLocation: return QCoreApplication::translate("CammerWidget", "目标定位");
    case ToolBlackSpotArea: return QCoreApplication::translate("CammerWidget", "黑斑面积");
    case ToolWhiteSpotArea: return QCoreApplication::translate("CammerWidget", "白斑面积");
    case ToolSimilarity: return QCoreApplication::translate("CammerWidget", "相似度");
    case ToolWhiteSpotCount: return QCoreApplication::translate("CammerWidget", "白斑个数");
    case ToolTemperature: return QCoreApplication::translate("CammerWidget", "温度报警");
    case ToolAngleCorrection: return QCoreApplication::translate("CammerWidget", "角度矫正");
    // Also reached for ToolDefect, which has no case of its own.
    default: return QCoreApplication::translate("CammerWidget", "缺陷检测");
    }
}
