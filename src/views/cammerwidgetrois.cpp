// New, copied and deleted ROIs of the teaching position, the selection and
// the mask bookkeeping around teaching. Every change goes to the edit record.
#include "views/cammerwidget.h"

#include "views/cameraviewhost.h"
#include "detection/tools/detecttool.h"
#include "detection/image/imagegeometry.h"
#include "widgets/dialogs/prompts.h"
#include "detection/roi/repolygon.h"
#include "views/roiteach.h"
#include "base/texttable.h"

#include <QJsonObject>
#include <QLabel>

namespace {

// kPositionFullRow and kConfirmCopyRow are rows of the text table read through textRow: the first
// is the warning shown when a position already holds kMaxRois ROIs, and the second is the question
// asked before a copy.
constexpr int kPositionFullRow = 36;  // "区域总个数到达上限 ..."
constexpr int kConfirmCopyRow = 38;   // "确定要复制选中区域？"

// Forwards the mode to the host view only when cameraViewHost() returns one; with no host the call
// does nothing.
void setDrawMode(int mode)
{
    if (CameraViewHost *host = cameraViewHost())
        host->setDrawMode(mode);
}

}  // namespace

// Clamps the view state's teachDetect into 0..kDetectPositions-1, so -1 gives 0 and a value past
// the end gives the last position; every edit helper below indexes by this result.
int CammerWidget::teachPosition() const
{
    return qBound(0, currentViewState().teachDetect, kDetectPositions - 1);
}

// Appends empty lists until index d exists, then returns that list; with 2 lists and d = 3, two
// empty lists are added. It needs a non-null editParams.
RoiShapeList &CammerWidget::editShapeList(int d)
{
    while (editParams->roiShapes.size() <= d)
        editParams->roiShapes.append(RoiShapeList());
    return editParams->roiShapes[d];
}

// Gives 0 without an edit record or a list for the position, otherwise the list size capped at
// kMaxRois; unlike editShapeList it never grows roiShapes.
int CammerWidget::editRoiCount() const
{
    if (!editParams)
        return 0;
    const int d = teachPosition();
    return editParams->roiShapes.size() > d ? qMin(editParams->roiShapes[d].size(), kMaxRois) : 0;
}

// Gives null for any index outside 0..editRoiCount()-1, so callers may pass selectedRoi even when
// it is -1.
ROIInterface *CammerWidget::editShape(int roi) const
{
    if (roi < 0 || roi >= editRoiCount())
        return nullptr;
    return editParams->roiShapes[teachPosition()][roi];
}

// Returns true after warning when the teaching position is full; callers stop on true.
bool CammerWidget::refuseFullPosition()
{
    if (editRoiCount() < kMaxRois)
        return false;
    showWarning(textRow(kPositionFullRow));
    return true;
}

// Returns the default tool, or -1 after a warning when that tool is the temperature tool and slot
// k cannot be measured; callers treat a negative result as no new ROI.
int CammerWidget::toolForNewRoi(int k)
{
    const int tool = DefaultToolType();
    if (tool == ToolTemperature && !temperatureRoiMeasurable(teachPosition(), k)) {
        showWarning(temperatureLimitText());
        return -1;
    }
    return tool;
}

// Every ROI after the first copies its parameter and limits from slot k-1; the first takes its
// tool's defaults from the system settings, with 0 where a default has no parameter or upper
// limit.
void CammerWidget::setNewRoiValues(int d, int k, int tool)
{
    CammerSingleton &rec = *editParams;
    if (k > 0) {
        rec.toolParam[d][k] = rec.toolParam[d][k - 1];
        rec.lowerLimit[d][k] = rec.lowerLimit[d][k - 1];
        rec.upperLimit[d][k] = rec.upperLimit[d][k - 1];
    } else {
        const RoiToolValues v = firstRoiDefaults(tool, cameraStation.systemSettings());
        rec.toolParam[d][k] = v.hasParam ? v.param : 0;
        rec.lowerLimit[d][k] = v.lower;
        rec.upperLimit[d][k] = v.hasUpper ? v.upper : 0;
    }
}

// k is the list size before the append, which is the slot the shape takes; the list owns the shape
// afterwards.
void CammerWidget::appendEditRoi(int d, ROIInterface *shape, int tool)
{
    CammerSingleton &rec = *editParams;
    RoiShapeList &list = editShapeList(d);
    const int k = list.size();
    rec.shapeType[d][k] = shape->type();
    rec.toolType[d][k] = tool;
    setNewRoiValues(d, k, tool);
    clearRoiValue(d, k);
    // Only position 0 keeps an output index per ROI; a new ROI starts at 0 there.
    if (d == 0)
        rec.outputIndex[k] = 0;
    shape->setSelected(true);
    list.append(shape);
    rec.roiCount[d] = list.size();
    selectedRoi = list.size() - 1;
    // storeEditMask looks the shape up by list index, so it has to run after the append.
    storeEditMask(d, k);
    placePanelAt(shape);
}

// The measured value is zeroed inside the lock's scope, and results are published only after the
// lock is released.
void CammerWidget::clearRoiValue(int d, int k)
{
    {
        const CameraStation::DataLock data = cameraStation.lockData();
        roiValue[d][k] = 0;
    }
    cameraStation.publishResults();
}

// Copies the shape's mask into the station's edit mask for slot d,k; with no shape at that index,
// or k outside 0..kMaxRois-1, the masks stay as they were.
void CammerWidget::storeEditMask(int d, int k)
{
    ROIInterface *shape = d < editParams->roiShapes.size() && k < editParams->roiShapes[d].size()
        ? editParams->roiShapes[d][k]
        : nullptr;
    if (shape && k >= 0 && k < kMaxRois)
        cameraStation.editRoiMasks[static_cast<size_t>(d)][static_cast<size_t>(k)] = shape->mask();
}

// The panel sits kPanelAnchorLiftPx above the shape's anchor point.
void CammerWidget::placePanelAt(ROIInterface *shape)
{
    const QPoint anchor = shape->anchor();
    panelPos = QPoint(anchor.x(), anchor.y() - kPanelAnchorLiftPx);
}

// Turns the pending rubber-band shape into an ROI; without a shape, an edit record or room it
// returns, and when the tool is refused the pending shape is dropped.
void CammerWidget::SaveNewROI()
{
    if (!newShape || !editParams)
        return;
    const int d = teachPosition();
    const int k = editRoiCount();
    if (k >= kMaxRois)
        return;
    const int tool = toolForNewRoi(k);
    if (tool < 0) {
        newShape.reset();
        return;
    }
    // Clamps the release point into the frame: with a width of 640, x = 700 becomes 639; qMax
    // keeps the upper bound at 0 for an empty frame.
    const QPoint last(qBound(0, lastPoint.x(), qMax(0, frameWidth - 1)), qBound(0, lastPoint.y(), qMax(0, frameHeight - 1)));
    newShape->bounds = QRect(pressPoint, last).normalized();
    newShape->updateBounds();
    appendEditRoi(d, newShape.release(), tool);
}

void CammerWidget::SavePolygon()
{
    // Drawing state is reset before the capacity and point-count checks, so every exit ends
    // polygon drawing.
    const CameraViewState state = currentViewState();
    if (editState != EditDrawing || state.drawMode != DrawPolygon || !editParams)
        return;
    polygonEdit = false;
    editState = EditIdle;
    setDrawMode(DrawNone);
    if (refuseFullPosition())
        return;  // the points stay for another try
    // Fewer than three points cannot form a polygon and are discarded.
    if (polygonPoints.size() < 3) {
        polygonPoints.clear();
        return;
    }
    const int d = teachPosition();
    const int k = editRoiCount();
    const int tool = toolForNewRoi(k);
    if (tool >= 0) {
        // Only the first kMaxOutlinePoints points are kept.
        const int n = qMin(polygonPoints.size(), kMaxOutlinePoints);
        auto *shape = new RePolygon(n, polygonPoints.constData());
        shape->updateBounds();
        appendEditRoi(d, shape, tool);
    }
    polygonPoints.clear();
    LayoutRoiPanel();
    update();
}

// The question comes before the capacity check, so on a full position the warning follows the
// operator's yes.
void CammerWidget::SlotCopyArea(QPoint p)
{
    if (!editParams || editRoiCount() == 0)
        return;
    if (!askConfirmation(textRow(kConfirmCopyRow)))
        return;
    if (refuseFullPosition())
        return;
    const int d = teachPosition();
    const int count = editRoiCount();
    // With no valid selection the source is previousRoi when that is valid, else the last ROI:
    // count 3, selectedRoi -1 and previousRoi 5 give source 2.
    int source = selectedRoi;
    if (source < 0 || source >= count) {
        source = previousRoi >= 0 && previousRoi < count ? previousRoi : count - 1;
        selectedRoi = source;
    }
    CammerSingleton &rec = *editParams;
    // The copy keeps the source's tool, so the temperature check uses that tool and the new slot
    // index count.
    if (rec.toolType[d][source] == ToolTemperature && !temperatureRoiMeasurable(d, count)) {
        showWarning(temperatureLimitText());
        return;
    }
    ROIInterface *from = editShape(source);
    // The copy is a fresh shape of the same type, filled by a JSON round trip of the source.
    QJsonObject form;
    from->saveJson(form);
    ROIInterface *copy = createRoiShape(from->type());
    copy->loadJson(form);
    copy->updateBounds();
    // Shifts the copy so the source's centre lands on p: centre (100,80) and p (300,200) give an
    // offset of (200,120); the bounds are then clamped into the image.
    const QPoint centre = from->bounds.center();
    copy->move(p.x() - centre.x(), p.y() - centre.y(), frameWidth, frameHeight);
    clampRectToImage(copy->bounds, frameWidth, frameHeight, true);
    copy->updateBounds();
    copy->setSelected(true);
    from->setSelected(false);

    // The copy takes slot count and copies every per-slot value from the source, not from the
    // previous slot; only its measured value starts at 0.
    const int k = count;
    editShapeList(d).append(copy);
    rec.shapeType[d][k] = rec.shapeType[d][source];
    rec.toolParam[d][k] = rec.toolParam[d][source];
    rec.lowerLimit[d][k] = rec.lowerLimit[d][source];
    rec.upperLimit[d][k] = rec.upperLimit[d][source];
    rec.toolType[d][k] = rec.toolType[d][source];
    if (d == 0)
        rec.outputIndex[k] = rec.outputIndex[source];
    clearRoiValue(d, k);
    rec.roiCount[d] = editShapeList(d).size();
    selectedRoi = k;
    storeEditMask(d, k);
    placePanelAt(copy);
    LayoutRoiPanel();
    update();
}

// Later slots shift down by one, edit masks included, and the last mask is emptied: with count 4
// and roi 1, slots 2 and 3 move to 1 and 2, and mask 3 is cleared.
void CammerWidget::DeleteSelectedRoi(int roi)
{
    if (!editParams || roi < 0 || roi >= editRoiCount())
        return;
    const int d = teachPosition();
    CammerSingleton &rec = *editParams;
    RoiShapeList &list = editShapeList(d);
    const int count = list.size();
    auto &masks = cameraStation.editRoiMasks[static_cast<size_t>(d)];
    for (int k = roi; k + 1 < count; ++k) {
        masks[static_cast<size_t>(k)] = masks[static_cast<size_t>(k + 1)];
        rec.toolParam[d][k] = rec.toolParam[d][k + 1];
        rec.shapeType[d][k] = rec.shapeType[d][k + 1];
        rec.lowerLimit[d][k] = rec.lowerLimit[d][k + 1];
        rec.upperLimit[d][k] = rec.upperLimit[d][k + 1];
        rec.toolType[d][k] = rec.toolType[d][k + 1];
        if (d == 0)
            rec.outputIndex[k] = rec.outputIndex[k + 1];
    }
    masks[static_cast<size_t>(count - 1)] = cv::Mat();
    ROIInterface *removed = list.takeAt(roi);
    rec.roiCount[d] = list.size();

    // The ignore mask under the removed ROI is cleared in the edit copy; the
    // file changes only when the operator saves.
    cv::Mat &edited = editIgnoreMask[static_cast<size_t>(d)];
    // On the first edit of a position the committed ignore mask is cloned under the data lock, or
    // a zero mask of frame size is made when none exists; later deletes reuse that copy.
    if (!ignoreMaskEdited[static_cast<size_t>(d)]) {
        const CameraStation::DataLock data = cameraStation.lockData();
        const cv::Mat &committed = cameraStation.ignoreMask[static_cast<size_t>(d)];
        edited = committed.empty() ? cv::Mat::zeros(frameHeight, frameWidth, CV_8UC1) : committed.clone();
        ignoreMaskEdited[static_cast<size_t>(d)] = true;
    }
    // Only the part of the removed ROI's bounds inside the mask is zeroed; an empty intersection
    // skips it.
    const cv::Rect r = cv::Rect(removed->bounds.x(), removed->bounds.y(), removed->bounds.width(),
                                removed->bounds.height())
        & cv::Rect(0, 0, edited.cols, edited.rows);
    if (!r.empty())
        edited(r).setTo(0);
    // The shape is deleted only after its bounds have been used.
    delete removed;
    // The selection is cleared only when it now points past the end.
    if (selectedRoi >= rec.roiCount[d])
        selectedRoi = -1;
}

void CammerWidget::DeleteAllRois()
{
    if (!editParams)
        return;
    const int d = teachPosition();
    CammerSingleton::clearRoiList(editShapeList(d));
    editParams->roiCount[d] = 0;
    selectedRoi = -1;
    // The edit ignore mask becomes all zero and is marked edited, so CommitRoiMasks writes it.
    editIgnoreMask[static_cast<size_t>(d)] = cv::Mat::zeros(frameHeight, frameWidth, CV_8UC1);
    ignoreMaskEdited[static_cast<size_t>(d)] = true;
}

// Shows the edit copy only once the position has been edited, else the committed mask; detect is
// clamped the same way as teachPosition.
const cv::Mat &CammerWidget::ShownIgnoreMask(int detect) const
{
    const size_t d = static_cast<size_t>(qBound(0, detect, kDetectPositions - 1));
    return ignoreMaskEdited[d] ? editIgnoreMask[d] : cameraStation.ignoreMask[d];
}

// Drops the pending shape, the polygon points and all edit flags, then unselects the selected
// shape.
void CammerWidget::DeselectRoi()
{
    polygonEdit = false;
    shapeEdit = false;
    editState = EditIdle;
    newShape.reset();
    setDrawMode(DrawNone);
    polygonPoints.clear();
    if (ROIInterface *shape = editShape(selectedRoi))
        shape->setSelected(false);
    selectedRoi = -1;
    if (pLabelNote)
        pLabelNote->clear();
}

// Picks the first selected shape in list order; selectedRoi is left unchanged when none is
// selected.
bool CammerWidget::FindSelectedRoi()
{
    for (int k = 0; k < editRoiCount(); ++k) {
        if (editShape(k)->isSelected()) {
            selectedRoi = k;
            return true;
        }
    }
    return false;
}

bool CammerWidget::PickRoiAt(QPoint p)
{
    const int count = editRoiCount();
    if (count == 0)
        return false;
    // The scan starts at the current selection and wraps, so the selected ROI wins over others
    // under p: count 3 and selection 2 check 2, 0, 1.
    const int start = selectedRoi >= 0 && selectedRoi < count ? selectedRoi : 0;
    for (int step = 0; step < count; ++step) {
        const int k = (start + step) % count;
        ROIInterface *shape = editShape(k);
        int handle = -1;
        if (shape->hitTest(p) || shape->handleAt(p, &handle)) {
            selectedRoi = k;
            placePanelAt(shape);
            panelAnchor = p;
            return true;
        }
    }
    return false;
}

// Discards all edits under the data lock: the edit ROI masks revert to the committed ones and the
// edit ignore masks are dropped.
void CammerWidget::ResetRoiMasks()
{
    const CameraStation::DataLock data = cameraStation.lockData();
    for (int d = 0; d < cameraStation.positions(); ++d) {
        cameraStation.editRoiMasks[static_cast<size_t>(d)] = cameraStation.roiMasks[static_cast<size_t>(d)];
        editIgnoreMask[static_cast<size_t>(d)] = cv::Mat();
        ignoreMaskEdited[static_cast<size_t>(d)] = false;
    }
}

void CammerWidget::CommitRoiMasks()
{
    const SystemParam &s = cameraStation.systemSettings();
    // Positions filled from a partner keep their committed ROI mask when cavitySameAsProduct is
    // set: odd positions on a standard machine with detection 0 enabled, and positions 2 and 3 on
    // two-colour and rotary-table machines.
    const auto filledFromPartner = [&](int d) {
        if (s.cavitySameAsProduct == 0)
            return false;
        if (s.machineType == MachineStandard)
            return d % 2 == 1 && s.detectEnable[0] != 0;
        if (s.machineType == MachineTwoColour || s.machineType == MachineRotaryTable)
            return d == 2 || d == 3;
        return false;
    };
    const CameraStation::DataLock data = cameraStation.lockData();
    for (int d = 0; d < cameraStation.positions(); ++d) {
        if (!filledFromPartner(d))
            cameraStation.roiMasks[static_cast<size_t>(d)] = cameraStation.editRoiMasks[static_cast<size_t>(d)];
        // Edited ignore masks are committed on every position, partner-filled ones included, and
        // the edit copy is then cleared.
        if (ignoreMaskEdited[static_cast<size_t>(d)]) {
            cameraStation.commitIgnoreMask(d, editIgnoreMask[static_cast<size_t>(d)]);
            editIgnoreMask[static_cast<size_t>(d)] = cv::Mat();
            ignoreMaskEdited[static_cast<size_t>(d)] = false;
        }
    }
}
