/*
 * Copies a detection outcome into the view's result fields: the camera flags and location, then
 * each ROI's OK flag, value and marks, then the defect map. An unjudged outcome, or an
 * out-of-range position or ROI, leaves the view unchanged.
 */
#include "detection/engine/detectoutcome.h"

#include <algorithm>

namespace {

void storeMarks(NgBoxCells &cells, const RoiOutcome &roi)
{
    // A temperature ROI keeps only its spot, in cell 0; no box count is written.
    if (roi.spot) {
        cells[0] = {roi.spot->x, roi.spot->y, 0, 0};
        return;
    }
    // Cell 0 holds the box count, capped at kMaxNgBoxes. Box b goes to cell b+1 as its corners, so
    // (x 10, y 20, 30x40) becomes {10, 20, 40, 60}.
    const int stored = std::min(static_cast<int>(roi.boxes.size()), kMaxNgBoxes);
    cells[0] = {stored, 0, 0, 0};
    for (int b = 0; b < stored; ++b) {
        const cv::Rect &box = roi.boxes[static_cast<size_t>(b)];
        cells[static_cast<size_t>(b + 1)] = {box.x, box.y, box.x + box.width, box.y + box.height};
    }
}

}  // namespace

void applyRoiOutcome(const RoiOutcome &roi, DetectionView &view, int t, int i)
{
    if (t < 0 || t >= kDetectPositions || i < 0 || i >= kMaxRois)
        return;
    view.roiOk[t][i] = roi.ok;
    view.roiValue[t][i] = roi.value;
    storeMarks(view.ngBoxes[t][i], roi);
}

void applyOutcome(const DetectOutcome &outcome, DetectionView &view)
{
    const int t = outcome.detect;
    if (!outcome.judged || t < 0 || t >= kDetectPositions)
        return;
    view.resultOk = outcome.ok;
    view.visualOk = outcome.visualOk;
    view.temperatureOk = outcome.temperatureOk;
    view.located[t] = outcome.location;
    // ROIs beyond kMaxRois are not shown.
    const int count = std::min(static_cast<int>(outcome.rois.size()), kMaxRois);
    for (int i = 0; i < count; ++i)
        applyRoiOutcome(outcome.rois[static_cast<size_t>(i)], view, t, i);
    if (!outcome.defectMap.empty())
        view.defectMap = outcome.defectMap;
    else if (!view.defectMap.empty())
        view.defectMap.setTo(0);  // defects of an earlier frame are not this verdict's
}
