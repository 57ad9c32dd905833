// Drawing, selecting, moving, resizing, copying and deleting ROIs on the
// template source. Every edit goes to the edit record of the teaching
// position; the teaching panel's save commits it.
#include "cammerwidget.h"

#include "cameraviewhost.h"
#include "detecttool.h"
#include "dialogarea.h"
#include "imagegeometry.h"
#include "repolygon.h"
#include "roiteach.h"
#include "texttable.h"
#include "tipbox.h"
#include "viewglobals.h"
#include "viewsettings.h"
#include "warnbox.h"

#include <QJsonObject>
#include <QLabel>
#include <QMouseEvent>

namespace {

constexpr int kPolygonFullRow = 35;  // "注意：多边形区域最多有20个顶点！"
constexpr int kPositionFullRow = 36;  // "区域总个数到达上限 ..."
constexpr int kConfirmCopyRow = 38;   // "确定要复制选中区域？"
constexpr char kTemperaturePointsText[] = "注意：温度检测算法最多有10个顶点！";
// A move smaller than this in both directions is a shaking finger.
constexpr int kMoveDeadZonePx = 2;
// How close a polygon may come to the top and left, and to the right and
// bottom edges.
constexpr int kPolygonNearMarginPx = 2;
constexpr int kPolygonFarMarginPx = 4;

void warn(const QString &text)
{
    Warnbox box;
    box.setText(text);
    box.exec();
}

bool confirmed(const QString &text)
{
    tipbox box(2);
    box.setText(text);
    return box.exec() == 1;
}

bool withinDeadZone(QPoint a, QPoint b)
{
    return qAbs(a.x() - b.x()) <= kMoveDeadZonePx && qAbs(a.y() - b.y()) <= kMoveDeadZonePx;
}

CameraViewHost *viewHost()
{
    return cameraViewHost();
}

void setDrawMode(int mode)
{
    if (CameraViewHost *host = viewHost())
        host->setDrawMode(mode);
}

}  // namespace

int CammerWidget::teachPosition() const
{
    return qBound(0, currentViewState().teachDetect, kDetectPositions - 1);
}

RoiShapeList &CammerWidget::editShapeList(int d)
{
    while (editParams->roiShapes.size() <= d)
        editParams->roiShapes.append(RoiShapeList());
    return editParams->roiShapes[d];
}

int CammerWidget::editRoiCount() const
{
    if (!editParams)
        return 0;
    const int d = teachPosition();
    return editParams->roiShapes.size() > d ? qMin(editParams->roiShapes[d].size(), kMaxRois) : 0;
}

ROIInterface *CammerWidget::editShape(int roi) const
{
    if (roi < 0 || roi >= editRoiCount())
        return nullptr;
    return editParams->roiShapes[teachPosition()][roi];
}

QPoint CammerWidget::framePoint(QPoint widgetPoint) const
{
    const CameraViewState state = currentViewState();
    const bool alone = state.shownCamera == cameraIndex;
    const double zoom = alone && state.zoom > 0 ? state.zoom : 1.0;
    const double panX = alone ? state.panX : 0;
    const double panY = alone ? state.panY : 0;
    const double sx = double(viewScaleX) * zoom;
    const double sy = double(viewScaleY) * zoom;
    if (sx <= 0 || sy <= 0)
        return QPoint();
    return QPoint(int((widgetPoint.x() - panX) / sx), int((widgetPoint.y() - panY) / sy));
}

void CammerWidget::ProbePixel(int x, int y)
{
    const CameraViewState state = currentViewState();
    if (DialogAreaWidth <= 0 || DialogAreaHeight <= 0 || state.zoom <= 0)
        return;
    const QPoint probe(int((x - state.panX) * frameWidth / (DialogAreaWidth * state.zoom)),
                       int((y - state.panY) * frameHeight / (DialogAreaHeight * state.zoom)));
    if (CameraViewHost *host = viewHost())
        host->setProbePoint(probe);
}

// --- mouse ---

void CammerWidget::mousePressEvent(QMouseEvent *event)
{
    const CameraViewState state = currentViewState();
    CameraViewHost *host = viewHost();
    if (state.shownCamera == cameraIndex && host) {
        host->setLastMousePoint(event->pos());
        ProbePixel(event->pos().x(), event->pos().y());
    }
    if (state.gridShown()) {
        emit click(cameraIndex);
        return;
    }
    if (ImageSource != SourceTemplate || !editParams) {
        setCursor(Qt::ArrowCursor);
        QWidget::mousePressEvent(event);
        return;
    }
    const QPoint p = framePoint(event->pos());
    editState = EditIdle;
    pressed = true;
    if (state.copyAreaArmed) {
        if (host)
            host->setCopyAreaArmed(false);
        SlotCopyArea(p);
        return;
    }
    pressOnTemplate(p);
    update();
    QWidget::mousePressEvent(event);
}

void CammerWidget::pressOnTemplate(QPoint p)
{
    const CameraViewState state = currentViewState();
    const int d = teachPosition();
    if (state.drawMode != DrawNone) {
        setCursor(Qt::CrossCursor);
        pressPoint = lastPoint = p;
        if (state.drawMode == DrawPolygon) {
            editState = EditDrawing;
            polygonEdit = true;
            if (state.freeHand)
                return;  // free-hand points come with the moves
            const bool temperature = DefaultToolType() == ToolTemperature;
            if (polygonPoints.size() >= kMaxOutlinePoints)
                warn(textRow(kPolygonFullRow));
            else if (temperature && polygonPoints.size() >= kMaxTemperaturePolygonPoints)
                warn(QString::fromUtf8(kTemperaturePointsText));
            else
                polygonPoints.append(p);
            return;
        }
        newShape.reset(createRoiShape(state.drawMode == DrawCircle ? RoiShapeCircle : RoiShapeRect));
        newShape->bounds = QRect(p, p);
        editState = EditPressed;
        shapeEdit = true;
        return;
    }

    if (FindSelectedRoi()) {
        ROIInterface *shape = editShape(selectedRoi);
        int handle = -1;
        const bool onHandle = shape->handleAt(p, &handle);
        if (onHandle || shape->hitTest(p)) {
            const bool polygon = shape->type() == RoiShapePolygon;
            activeHandle = handle;
            if (onHandle) {
                editState = EditResizing;
            } else {
                setCursor(Qt::SizeAllCursor);
                editState = EditMoving;
            }
            shapeEdit = !polygon;
            polygonEdit = polygon;
            pressPoint = p;
            return;
        }
        previousRoi = selectedRoi;
        selectedRoi = -1;
        shape->setSelected(false);
        setCursor(Qt::CrossCursor);
        pressPoint = lastPoint = p;
        return;
    }
    if (PickRoiAt(p)) {
        ROIInterface *shape = editShape(selectedRoi);
        setCursor(Qt::SizeAllCursor);
        shape->setSelected(true);
        sizePart = 0;
        editState = EditMoving;
        const bool polygon = shape->type() == RoiShapePolygon;
        shapeEdit = !polygon;
        polygonEdit = polygon;
        pressPoint = p;
    }
    Q_UNUSED(d);
}

void CammerWidget::mouseMoveEvent(QMouseEvent *event)
{
    const CameraViewState state = currentViewState();
    if (state.shownCamera == cameraIndex)
        ProbePixel(event->pos().x(), event->pos().y());
    const QPoint p = framePoint(event->pos());
    if (ImageSource != SourceTemplate || !editParams) {
        // Only a drag pans: the mouse is tracked for the probe, and a
        // passing pointer must not move the picture.
        CameraViewHost *host = viewHost();
        if (host && (event->buttons() & Qt::LeftButton))
            host->panImage(event->pos());
        return;
    }
    moveOnTemplate(p, event->pos());
    update();
}

void CammerWidget::moveOnTemplate(QPoint p, QPoint widgetPoint)
{
    const QPoint inside(qBound(0, p.x(), qMax(0, frameWidth - 1)), qBound(0, p.y(), qMax(0, frameHeight - 1)));
    if (shapeEdit) {
        if (editState == EditPressed || editState == EditDrawing) {
            if (newShape) {
                // Spanned from the press either way round, so that a circle
                // dragged towards the upper left shows as it will be kept.
                newShape->bounds = QRect(pressPoint, editState == EditPressed ? p : inside).normalized();
                newShape->updateBounds();
            }
            lastPoint = p;
            editState = EditDrawing;
            return;
        }
        ROIInterface *shape = editShape(selectedRoi);
        if (!shape || !pressed)
            return hoverCursor(p, widgetPoint);
        if (editState == EditMoving) {
            if (withinDeadZone(p, pressPoint))
                return;
            shape->move(p.x() - pressPoint.x(), p.y() - pressPoint.y(), frameWidth, frameHeight);
        } else if (editState == EditResizing) {
            shape->dragHandle(activeHandle, pressPoint, p);
        } else {
            return hoverCursor(p, widgetPoint);
        }
        clampRectToImage(shape->bounds, frameWidth, frameHeight, true);
        shape->updateBounds();
        pressPoint = p;
        return;
    }
    if (polygonEdit) {
        const CameraViewState state = currentViewState();
        if (editState == EditDrawing) {
            if (state.freeHand && pressed && polygonPoints.size() < kMaxOutlinePoints)
                polygonPoints.append(inside);
            return;
        }
        ROIInterface *shape = editShape(selectedRoi);
        if (!shape || !pressed)
            return hoverCursor(p, widgetPoint);
        if (editState == EditMoving) {
            if (withinDeadZone(p, pressPoint))
                return;
            const QRect moved = shape->bounds.translated(p - pressPoint);
            const bool keepsMargins = moved.left() > kPolygonNearMarginPx && moved.top() > kPolygonNearMarginPx
                && moved.x() + moved.width() <= frameWidth - kPolygonFarMarginPx
                && moved.y() + moved.height() <= frameHeight - kPolygonFarMarginPx;
            if (!keepsMargins)
                return;
            shape->move(p.x() - pressPoint.x(), p.y() - pressPoint.y(), frameWidth, frameHeight);
            shape->updateBounds();
            pressPoint = p;
        } else if (editState == EditResizing) {
            shape->dragHandle(activeHandle, pressPoint, p);
            shape->updateBounds();
            pressPoint = p;
        }
        return;
    }
    hoverCursor(p, widgetPoint);
}

void CammerWidget::hoverCursor(QPoint p, QPoint widgetPoint)
{
    if (pressed && editState != EditIdle)
        return;
    ROIInterface *selected = editShape(selectedRoi);
    int handle = -1;
    if (selected && selected->isSelected() && selected->handleAt(p, &handle)) {
        if (selected->type() == RoiShapePolygon) {
            setCursor(Qt::SizeFDiagCursor);
            return;
        }
        switch (handle) {
        case 0:
        case 7:
            setCursor(Qt::SizeFDiagCursor);
            return;
        case 2:
        case 5:
            setCursor(Qt::SizeBDiagCursor);
            return;
        case 3:
        case 4:
            setCursor(Qt::SizeHorCursor);
            return;
        default:
            setCursor(Qt::SizeVerCursor);
            return;
        }
    }
    for (int k = 0; k < editRoiCount(); ++k) {
        int ignored = -1;
        ROIInterface *shape = editShape(k);
        if (shape->hitTest(p) || shape->handleAt(p, &ignored)) {
            setCursor(Qt::SizeAllCursor);
            return;
        }
    }
    setCursor(Qt::ArrowCursor);
    if (pressed) {
        if (CameraViewHost *host = viewHost())
            host->panImage(widgetPoint);
    }
}

void CammerWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (ImageSource == SourceTemplate && editParams)
        releaseOnTemplate();
    QWidget::mouseReleaseEvent(event);
}

void CammerWidget::releaseOnTemplate()
{
    const CameraViewState state = currentViewState();
    if (shapeEdit) {
        if (editState == EditDrawing && (state.drawMode == DrawRect || state.drawMode == DrawCircle)) {
            setDrawMode(DrawNone);
            editState = EditIdle;
            // Measured from the press to the last point, either way round.
            const QPoint drag = lastPoint - pressPoint;
            const bool bigEnough = qAbs(drag.x()) >= kMinShapeSidePx && qAbs(drag.y()) >= kMinShapeSidePx;
            if (bigEnough && !refuseFullPosition())
                SaveNewROI();
            newShape.reset();
        } else if (editState == EditDrawing || editState == EditPressed) {
            setDrawMode(DrawNone);
            editState = EditIdle;
            newShape.reset();
        }
        shapeEdit = false;
    }
    if (editState == EditMoving || editState == EditResizing) {
        if (ROIInterface *shape = editShape(selectedRoi)) {
            shape->updateBounds();
            storeEditMask(teachPosition(), selectedRoi);
            panelPos = QPoint(shape->bounds.x(), shape->bounds.y() - kPanelAnchorLiftPx);
        }
        polygonEdit = false;
        shapeEdit = false;
        editState = EditIdle;
    }
    if (polygonEdit && editState == EditDrawing && state.freeHand) {
        if (polygonPoints.size() < kMinFreeHandPoints) {
            polygonEdit = false;
            editState = EditIdle;
            setDrawMode(DrawNone);
            polygonPoints.clear();
        } else {
            SavePolygon();
        }
    }
    LayoutRoiPanel();
    pressed = false;
    update();
}

void CammerWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    QWidget::mouseDoubleClickEvent(event);
}

// --- new, copied and deleted ROIs ---

bool CammerWidget::refuseFullPosition()
{
    if (editRoiCount() < kMaxRois)
        return false;
    warn(textRow(kPositionFullRow));
    return true;
}

int CammerWidget::toolForNewRoi(int k)
{
    const int tool = DefaultToolType();
    if (tool == ToolTemperature && !temperatureRoiMeasurable(teachPosition(), k)) {
        warn(temperatureLimitText());
        return -1;
    }
    return tool;
}

void CammerWidget::setNewRoiValues(int d, int k, int tool)
{
    CammerSingleton &rec = *editParams;
    if (k > 0) {
        rec.toolParam[d][k] = rec.toolParam[d][k - 1];
        rec.lowerLimit[d][k] = rec.lowerLimit[d][k - 1];
        rec.upperLimit[d][k] = rec.upperLimit[d][k - 1];
    } else {
        const RoiToolValues v = firstRoiDefaults(tool, viewSettings());
        rec.toolParam[d][k] = v.hasParam ? v.param : 0;
        rec.lowerLimit[d][k] = v.lower;
        rec.upperLimit[d][k] = v.hasUpper ? v.upper : 0;
    }
}

void CammerWidget::appendEditRoi(int d, ROIInterface *shape, int tool)
{
    CammerSingleton &rec = *editParams;
    RoiShapeList &list = editShapeList(d);
    const int k = list.size();
    rec.shapeType[d][k] = shape->type();
    rec.toolType[d][k] = tool;
    setNewRoiValues(d, k, tool);
    roiValue[d][k] = 0;
    if (d == 0)
        rec.outputIndex[k] = 0;
    shape->setSelected(true);
    list.append(shape);
    rec.roiCount[d] = list.size();
    selectedRoi = list.size() - 1;
    storeEditMask(d, k);
    placePanelAt(shape);
}

void CammerWidget::storeEditMask(int d, int k)
{
    ROIInterface *shape = d < editParams->roiShapes.size() && k < editParams->roiShapes[d].size()
        ? editParams->roiShapes[d][k]
        : nullptr;
    if (shape && k >= 0 && k < kMaxRois)
        editRoiMasks[static_cast<size_t>(d)][static_cast<size_t>(k)] = shape->mask();
}

void CammerWidget::placePanelAt(ROIInterface *shape)
{
    const QPoint anchor = shape->anchor();
    panelPos = QPoint(anchor.x(), anchor.y() - kPanelAnchorLiftPx);
}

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
    const QPoint last(qBound(0, lastPoint.x(), qMax(0, frameWidth - 1)), qBound(0, lastPoint.y(), qMax(0, frameHeight - 1)));
    newShape->bounds = QRect(pressPoint, last).normalized();
    newShape->updateBounds();
    appendEditRoi(d, newShape.release(), tool);
}

void CammerWidget::SavePolygon()
{
    const CameraViewState state = currentViewState();
    if (editState != EditDrawing || state.drawMode != DrawPolygon || !editParams)
        return;
    polygonEdit = false;
    editState = EditIdle;
    setDrawMode(DrawNone);
    if (refuseFullPosition())
        return;  // the points stay for another try
    if (polygonPoints.size() < 3) {
        polygonPoints.clear();
        return;
    }
    const int d = teachPosition();
    const int k = editRoiCount();
    const int tool = toolForNewRoi(k);
    if (tool >= 0) {
        const int n = qMin(polygonPoints.size(), kMaxOutlinePoints);
        auto *shape = new RePolygon(n, polygonPoints.constData());
        shape->updateBounds();
        appendEditRoi(d, shape, tool);
    }
    polygonPoints.clear();
    LayoutRoiPanel();
    update();
}

void CammerWidget::SlotCopyArea(QPoint p)
{
    if (!editParams || editRoiCount() == 0)
        return;
    if (!confirmed(textRow(kConfirmCopyRow)))
        return;
    if (refuseFullPosition())
        return;
    const int d = teachPosition();
    const int count = editRoiCount();
    int source = selectedRoi;
    if (source < 0 || source >= count) {
        source = previousRoi >= 0 && previousRoi < count ? previousRoi : count - 1;
        selectedRoi = source;
    }
    CammerSingleton &rec = *editParams;
    if (rec.toolType[d][source] == ToolTemperature && !temperatureRoiMeasurable(d, count)) {
        warn(temperatureLimitText());
        return;
    }
    ROIInterface *from = editShape(source);
    QJsonObject form;
    from->saveJson(form);
    ROIInterface *copy = createRoiShape(from->type());
    copy->loadJson(form);
    copy->updateBounds();
    const QPoint centre = from->bounds.center();
    copy->move(p.x() - centre.x(), p.y() - centre.y(), frameWidth, frameHeight);
    clampRectToImage(copy->bounds, frameWidth, frameHeight, true);
    copy->updateBounds();
    copy->setSelected(true);
    from->setSelected(false);

    const int k = count;
    editShapeList(d).append(copy);
    rec.shapeType[d][k] = rec.shapeType[d][source];
    rec.toolParam[d][k] = rec.toolParam[d][source];
    rec.lowerLimit[d][k] = rec.lowerLimit[d][source];
    rec.upperLimit[d][k] = rec.upperLimit[d][source];
    rec.toolType[d][k] = rec.toolType[d][source];
    if (d == 0)
        rec.outputIndex[k] = rec.outputIndex[source];
    roiValue[d][k] = 0;
    rec.roiCount[d] = editShapeList(d).size();
    selectedRoi = k;
    storeEditMask(d, k);
    placePanelAt(copy);
    LayoutRoiPanel();
    update();
}

void CammerWidget::DeleteSelectedRoi(int roi)
{
    if (!editParams || roi < 0 || roi >= editRoiCount())
        return;
    const int d = teachPosition();
    CammerSingleton &rec = *editParams;
    RoiShapeList &list = editShapeList(d);
    const int count = list.size();
    auto &masks = editRoiMasks[static_cast<size_t>(d)];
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
    if (!ignoreMaskEdited[static_cast<size_t>(d)]) {
        const cv::Mat &committed = ignoreMask[static_cast<size_t>(d)];
        edited = committed.empty() ? cv::Mat::zeros(frameHeight, frameWidth, CV_8UC1) : committed.clone();
        ignoreMaskEdited[static_cast<size_t>(d)] = true;
    }
    const cv::Rect r = cv::Rect(removed->bounds.x(), removed->bounds.y(), removed->bounds.width(),
                                removed->bounds.height())
        & cv::Rect(0, 0, edited.cols, edited.rows);
    if (!r.empty())
        edited(r).setTo(0);
    delete removed;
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
    editIgnoreMask[static_cast<size_t>(d)] = cv::Mat::zeros(frameHeight, frameWidth, CV_8UC1);
    ignoreMaskEdited[static_cast<size_t>(d)] = true;
}

const cv::Mat &CammerWidget::ShownIgnoreMask(int detect) const
{
    const size_t d = static_cast<size_t>(qBound(0, detect, kDetectPositions - 1));
    return ignoreMaskEdited[d] ? editIgnoreMask[d] : ignoreMask[d];
}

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

void CammerWidget::ResetRoiMasks()
{
    for (int d = 0; d < qMin(DetectCount, int(kDetectPositions)); ++d) {
        editRoiMasks[static_cast<size_t>(d)] = roiMasks[static_cast<size_t>(d)];
        editIgnoreMask[static_cast<size_t>(d)] = cv::Mat();
        ignoreMaskEdited[static_cast<size_t>(d)] = false;
    }
}

void CammerWidget::CommitRoiMasks()
{
    const SystemParam &s = viewSettings();
    const auto filledFromPartner = [&](int d) {
        if (s.cavitySameAsProduct == 0)
            return false;
        if (s.machineType == MachineStandard)
            return d % 2 == 1 && s.detectEnable[0] != 0;
        if (s.machineType == MachineTwoColour || s.machineType == MachineRotaryTable)
            return d == 2 || d == 3;
        return false;
    };
    for (int d = 0; d < qMin(DetectCount, int(kDetectPositions)); ++d) {
        if (!filledFromPartner(d))
            roiMasks[static_cast<size_t>(d)] = editRoiMasks[static_cast<size_t>(d)];
        if (ignoreMaskEdited[static_cast<size_t>(d)]) {
            ignoreMask[static_cast<size_t>(d)] = editIgnoreMask[static_cast<size_t>(d)];
            editIgnoreMask[static_cast<size_t>(d)] = cv::Mat();
            ignoreMaskEdited[static_cast<size_t>(d)] = false;
            SaveIgnoreMask(d);
        }
    }
}
