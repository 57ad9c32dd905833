#include "uninspected.h"

#include "detecttool.h"

#include <QDateTime>

namespace {

int roiCountOf(const CammerSingleton &record, int t)
{
    return qBound(0, record.roiCount[t], kMaxRois);
}

}  // namespace

DetectRound uninspectedRound(const CammerSingleton &record, int t)
{
    DetectRound round;
    round.detect = t;
    round.detectStart = QDateTime::currentDateTime();
    round.result = 0;
    for (int i = 0; i < roiCountOf(record, t); ++i) {
        if (!isEvaluatedTool(record.toolType[t][i]))
            continue;
        // No tool type either: a detail row with one would read as a
        // measurement (a temperature of 0 for the chart).
        round.roiDetails.append(RoiDetailRow());
        round.roiResults.append(0);
    }
    if (round.roiResults.isEmpty()) {
        round.roiDetails.append(RoiDetailRow());
        round.roiResults.append(0);
    }
    return round;
}

void judgeUninspected(const CammerSingleton &record, DetectionView &view, DetectHost *host, int t)
{
    if (t < 0 || t >= kDetectPositions)
        return;
    view.resultOk = false;
    view.visualOk = false;
    for (int i = 0; i < roiCountOf(record, t); ++i) {
        const int tool = record.toolType[t][i];
        if (!isEvaluatedTool(tool))
            continue;
        view.roiOk[t][i] = false;
        view.roiValue[t][i] = 0;
        view.ngBoxes[t][i][0] = {0, 0, 0, 0};
        if (tool == ToolTemperature)
            view.temperatureOk = false;
    }
    // Defects found in an earlier frame are not this verdict's.
    if (!view.defectMap.empty())
        view.defectMap.setTo(0);
    if (!view.rawFrame.empty() && view.rawFrame.size() == view.detectFrame.size()
        && view.rawFrame.type() == view.detectFrame.type())
        view.rawFrame.copyTo(view.detectFrame);
    if (!host)
        return;
    DetectEntry entry;
    entry.camera = view.cameraIndex;
    entry.detect = t;
    host->updateEntry(QStringLiteral("%1;%2").arg(view.cameraIndex).arg(t), entry);
    host->setRoundRecord(uninspectedRound(record, t));
    host->updateRealtimeSeries();
    host->insertRoundRecord();
}
