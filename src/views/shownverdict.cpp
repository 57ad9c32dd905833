/*
 * Turns a committed record and a camera's per-ROI results into the rows its panel shows, and finds
 * which ROIs differ between two records. reportRows takes each row's OK from roiShownNg, so the
 * table and the labels apply the same rule. uncheckedRow blanks a row's value and verdict but
 * keeps the rest. changedRois compares the records of one position field by field and shape by
 * shape.
 */
#include "views/shownverdict.h"

#include "detection/roi/roiinterface.h"
#include "detection/tools/detecttool.h"

#include <cstdint>

namespace {

// Keeps the low 16 bits and reads them as a signed value, whatever the high half holds: a word of
// 0x0001FFFF gives -1.
int signedLow16(int value)
{
    return static_cast<int16_t>(static_cast<uint16_t>(value & 0xFFFF));
}

}  // namespace

bool roiShownNg(bool roiOk, bool cameraOk, int tool, bool cameraFaulted)
{
    // Example: a failed blob ROI on a camera that passed, with no fault, is shown OK; the same
    // failure on a temperature ROI is shown NG.
    return cameraFaulted || (!roiOk && (!cameraOk || tool == ToolTemperature));
}

QList<CameraReportRow> reportRows(const CammerSingleton &record, int detect, const bool *roiOk, const int *roiValue,
                                  bool cameraOk, bool cameraFaulted)
{
    QList<CameraReportRow> rows;
    // An out-of-range position gives no rows instead of indexing past the record's per-position
    // arrays.
    if (detect < 0 || detect >= kDetectPositions)
        return rows;
    // The stored count is clamped to 0..kMaxRois; roiOk and roiValue must hold at least that many
    // entries.
    for (int j = 0; j < qBound(0, record.roiCount[detect], int(kMaxRois)); ++j) {
        CameraReportRow row;
        // Rows are numbered from 1.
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
            // The temperature tool packs two signed halves into each limit word, and the table
            // shows only the low half of each.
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

CameraReportRow uncheckedRow(const CameraReportRow &row)
{
    // The copy keeps number, tool and limits. ok is set true, so only checked false keeps the row
    // from reading as either OK or NG.
    CameraReportRow unjudged = row;
    unjudged.value = 0;
    unjudged.ok = true;
    unjudged.checked = false;
    return unjudged;
}

std::bitset<kMaxRois> changedRois(const CammerSingleton &before, const CammerSingleton &after, int t)
{
    std::bitset<kMaxRois> changed;
    // An out-of-range position reports nothing changed.
    if (t < 0 || t >= kDetectPositions)
        return changed;
    const int oldCount = qBound(0, before.roiCount[t], int(kMaxRois));
    const int newCount = qBound(0, after.roiCount[t], int(kMaxRois));
    // equals() is not const in the shape classes; neither record is changed.
    const auto shape = [t](const CammerSingleton &record, int k) -> ROIInterface * {
        // A missing shape gives null, and a null on either side makes the ROI count as changed.
        return t < record.roiShapes.size() && k < record.roiShapes[t].size() ? record.roiShapes[t][k] : nullptr;
    };
    // Only the new count is walked, so ROIs dropped from the end set no bit, and any index at or
    // past oldCount is set. Deleting ROI 2 of 4 moves the later ROIs down, so indices 1 and 2
    // compare against different ROIs and are set unless those happen to match in every field.
    for (int k = 0; k < newCount; ++k) {
        ROIInterface *was = shape(before, k);
        ROIInterface *is = shape(after, k);
        const bool same = k < oldCount && before.toolType[t][k] == after.toolType[t][k]
                          && before.toolParam[t][k] == after.toolParam[t][k]
                          && before.lowerLimit[t][k] == after.lowerLimit[t][k]
                          && before.upperLimit[t][k] == after.upperLimit[t][k]
                          && before.shapeType[t][k] == after.shapeType[t][k] && was && is && was->equals(is);
        changed.set(size_t(k), !same);
    }
    return changed;
}
