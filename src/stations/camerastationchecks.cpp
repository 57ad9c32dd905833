// The station's checks and results: a position inspected, a camera judged
// uninspected or passed, the results reset, the models trained again and
// the teaching preview.
#include "stations/camerastation.h"

#include "detection/engine/detectengine.h"
#include "detection/engine/uninspected.h"

#include <exception>

namespace {

void countCheck(std::array<quint64, kDetectPositions> &checks, int detect)
{
    if (detect >= 0 && detect < kDetectPositions)
        ++checks[static_cast<size_t>(detect)];
}

}  // namespace

std::optional<DetectOutcome> CameraStation::inspect(int detect, bool showInspectedFrame)
{
    std::optional<DetectOutcome> outcome;
    {
        // The data lock is held through every engine step, run in order: angle aligned, target
        // located, frame shown, then detection. A throw from any step leaves an empty result,
        // which the caller gets as NG.
        const DataLock data = lockData();
        verdictDetect = detect;
        countCheck(checks, detect);
        try {
            engine->alignAngle(detect);
            engine->locateTarget(detect);
            ShowDetectionFrame(showInspectedFrame);
            outcome = engine->runDetect(detect);
            applyOutcome(*outcome, *this);
        } catch (const std::exception &error) {
            qCritical("detection of camera %d at position %d failed (%s): NG", cameraIndex + 1, detect + 1,
                      error.what());
            // An outcome that was set before applyOutcome threw is dropped as well, so the caller
            // never gets a result that was not applied.
            outcome.reset();
        } catch (...) {
            qCritical("detection of camera %d at position %d failed: NG", cameraIndex + 1, detect + 1);
            outcome.reset();
        }
    }
    // Publishing happens after the lock scope has closed, so it runs without the data lock, and it
    // runs for failed checks too.
    publish(WithDefectMap);
    return outcome;
}

DetectOutcome CameraStation::judgeUninspected(int detect)
{
    DetectOutcome outcome;
    {
        const DataLock data = lockData();
        verdictDetect = detect;
        countCheck(checks, detect);
        // The leading :: calls the free function, which this member of the same name would
        // otherwise hide.
        outcome = ::judgeUninspected(*params, *this, detect);
        applyOutcome(outcome, *this);
    }
    publish(WithDefectMap);
    return outcome;
}

void CameraStation::pass(int detect)
{
    {
        const DataLock data = lockData();
        resultOk = true;
        visualOk = true;
        temperatureOk = true;
        // Every ROI of this position is set to passed with value 0, and its location is cleared,
        // without running the engine.
        std::fill(std::begin(roiOk[detect]), std::end(roiOk[detect]), true);
        std::fill(std::begin(roiValue[detect]), std::end(roiValue[detect]), 0);
        located[static_cast<size_t>(detect)] = LocateResult();
        verdictDetect = detect;
        countCheck(checks, detect);
    }
    // Nothing was inspected, so the results are published alone.
    publish(ResultsAlone);
}

void CameraStation::resetResults(int positions)
{
    {
        const DataLock data = lockData();
        resultOk = true;
        visualOk = true;
        temperatureOk = true;
        // Positions 0 to positions-1 are cleared. With positions 0 only the three flags are reset.
        for (int d = 0; d < positions; ++d) {
            std::fill(std::begin(roiOk[d]), std::end(roiOk[d]), true);
            std::fill(std::begin(roiValue[d]), std::end(roiValue[d]), 0);
            located[static_cast<size_t>(d)] = LocateResult();
        }
    }
    publish(ResultsAlone);
}

void CameraStation::markNg()
{
    {
        const DataLock data = lockData();
        resultOk = false;
        visualOk = false;
    }
    publish(ResultsAlone);
}

QVector<int> CameraStation::failedRoiOutputs(int detect) const
{
    const DataLock data = lockData();
    QVector<int> outputs;
    // A ROI count outside 0..kMaxRois is clamped, so a count of -1 gives no outputs. outputIndex
    // is indexed by ROI alone, so all positions share it.
    const int rois = qBound(0, params->roiCount[detect], int(kMaxRois));
    for (int r = 0; r < rois; ++r) {
        if (!roiOk[detect][r])
            outputs << params->outputIndex[r];
    }
    return outputs;
}

void CameraStation::retrain(int detect)
{
    // Training goes angle, then location, then ROI models, all under the data lock, so no check
    // runs meanwhile.
    const DataLock data = lockData();
    engine->trainAngleModel(detect);
    engine->trainLocateModel(detect);
    engine->trainRoiModels(detect);
}

void CameraStation::trainLocation(int detect)
{
    const DataLock data = lockData();
    engine->trainAngleModel(detect);
    engine->trainLocateModel(detect);
}

void CameraStation::trainRois(int detect)
{
    const DataLock data = lockData();
    engine->trainRoiModels(detect);
}

void CameraStation::previewRoi(int detect, int roi)
{
    bool changed = false;
    {
        const DataLock data = lockData();
        changed = engine->previewRoi(detect, roi);
    }
    // The view is published only when the engine reports that the preview changed.
    if (changed)
        publish(WithDefectMap);
}

void CameraStation::endPreview()
{
    {
        const DataLock data = lockData();
        // Without an active preview this returns early without publishing, so repeated calls
        // publish once.
        if (!previewActive)
            return;
        previewActive = false;
    }
    publish(ResultsAlone);
}
