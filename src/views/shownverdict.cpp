#include "views/shownverdict.h"

#include "detection/tools/detecttool.h"

#include <cstdint>

namespace {

int signedLow16(int value)
{
    return static_cast<int16_t>(static_cast<uint16_t>(value & 0xFFFF));
}

}  // namespace

bool roiShownNg(bool roiOk, bool cameraOk, int tool, bool cameraFaulted)
{
    return cameraFaulted || (!roiOk && (!cameraOk || tool == ToolTemperature));
}

QList<CameraReportRow> reportRows(const CammerSingleton &record, int detect, const bool *roiOk, const int *roiValue,
                                  bool cameraOk, bool cameraFaulted)
{
    QList<CameraReportRow> rows;
    if (detect < 0 || detect >= kDetectPositions)
        return rows;
    for (int j = 0; j < qBound(0, record.roiCount[detect], int(kMaxRois)); ++j) {
        CameraReportRow row;
        row.number = quint32(j + 1);
        const int tool = record.toolType[detect][j];
        row.toolName = detectToolName(tool);
        row.value = roiValue[j];
        row.ok = !roiShownNg(roiOk[j], cameraOk, tool, cameraFaulted);
        switch (tool) {
        case ToolSpot:
            row.lower = record.lowerLimit[detect][j];
            row.upper = record.upperLimit[detect][j];
            break;
        case ToolSimilarity:
            row.lower = record.lowerLimit[detect][j];
            row.upper = 0;
            break;
        case ToolTemperature:
            row.lower = signedLow16(record.lowerLimit[detect][j]);
            row.upper = signedLow16(record.upperLimit[detect][j]);
            break;
        default:
            row.lower = 0;
            row.upper = record.upperLimit[detect][j];
            break;
        }
        rows.append(row);
    }
    return rows;
}
