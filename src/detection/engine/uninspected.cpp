#include "detection/engine/uninspected.h"

#include "base/wallclock.h"
#include "detection/tools/detecttool.h"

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
    round.detectStart = wallClockNow();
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

DetectOutcome uninspectedOutcome(const CammerSingleton &record, int camera, int t)
{
    DetectOutcome outcome;
    if (t < 0 || t >= kDetectPositions)
        return outcome;
    outcome.camera = camera;
    outcome.detect = t;
    outcome.judged = true;
    outcome.ok = false;
    outcome.visualOk = false;
    const int count = roiCountOf(record, t);
    outcome.rois.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const int tool = record.toolType[t][i];
        if (!isEvaluatedTool(tool))
            continue;
        outcome.rois[static_cast<size_t>(i)].ok = false;
        if (tool == ToolTemperature)
            outcome.temperatureOk = false;
    }
    // No defect map: defects found in an earlier frame are not this verdict's.
    DetectEntry entry;
    entry.camera = camera;
    entry.detect = t;
    outcome.entry = entry;
    DetectRound row = uninspectedRound(record, t);
    row.camera = camera;
    outcome.row = row;
    return outcome;
}

DetectOutcome judgeUninspected(const CammerSingleton &record, DetectionView &view, int t)
{
    if (t < 0 || t >= kDetectPositions)
        return DetectOutcome();
    if (!view.rawFrame.empty() && view.rawFrame.size() == view.detectFrame.size()
        && view.rawFrame.type() == view.detectFrame.type()) {
        view.detectMove.drop();
        view.rawFrame.copyTo(view.detectFrame);
    } else {
        view.completeDetectFrame();
    }
    return uninspectedOutcome(record, view.cameraIndex, t);
}
