// The mouse on the template source: drawing, selecting, moving and
// resizing ROIs, the pixel probe and panning. Every edit goes to the edit
// record of the teaching position; the teaching panel's save commits it.
#include "views/cammerwidget.h"

#include "views/cameraviewhost.h"
#include "detection/tools/detecttool.h"
#include "widgets/dialogs/dialogarea.h"
#include "detection/image/imagegeometry.h"
#include "widgets/dialogs/prompts.h"
#include "views/roiteach.h"
#include "base/texttable.h"

#include <QMouseEvent>

namespace {

// Row of the text table warned of when a click-drawn outline already holds kMaxOutlinePoints
// points.
constexpr int kPolygonFullRow = 35;  // "注意：多边形区域最多有20个顶点！"
// Only marked for translation here; the warning passes it through tr() in the CammerWidget context
// when a temperature outline already has kMaxTemperaturePolygonPoints corners.
constexpr char kTemperaturePointsText[] = QT_TRANSLATE_NOOP("CammerWidget", "注意：温度检测算法最多有10个顶点！");
// A move smaller than this in both directions is a shaking finger.
constexpr int kMoveDeadZonePx = 2;
// How close a polygon may come to the top and left, and to the right and
// bottom edges.
constexpr int kPolygonNearMarginPx = 2;
constexpr int kPolygonFarMarginPx = 4;

// Inclusive on both axes: a move of 2 by 2 pixels is ignored, while 3 pixels along either axis
// counts as a move.
bool withinDeadZone(QPoint a, QPoint b)
{
    return qAbs(a.x() - b.x()) <= kMoveDeadZonePx && qAbs(a.y() - b.y()) <= kMoveDeadZonePx;
}

// May return null, so every caller checks the host before using it.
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

// Pan and zoom apply only when this camera is shown alone; in the grid only the view scale is
// divided out. Example: viewScaleX 0.5, zoom 2, panX 100, widget x 300 gives (300 - 100) / 1 =
// frame x 200. A non-positive scale gives QPoint(0, 0).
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

// Maps through the dialog area size rather than viewScale, and always subtracts the pan, so the
// callers use it only while this camera is shown alone. Example: frameWidth 640, DialogAreaWidth
// 320, zoom 2, pan 0, x 100 gives 100 * 640 / 640 = 100.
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
    // The probe and the last mouse point are updated before the grid check. A press in the grid
    // only emits click and never starts an edit.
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
    if (state.imageSource != SourceTemplate || !editParams) {
        setCursor(Qt::ArrowCursor);
        QWidget::mousePressEvent(event);
        return;
    }
    const QPoint p = framePoint(event->pos());
    editState = EditIdle;
    pressed = true;
    // The copy mode is disarmed before the copy runs, so one armed press copies exactly once.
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

// A set draw mode starts a shape. Otherwise, a press on the selected ROI moves or resizes it, a
// press elsewhere deselects it, and a press on an unselected ROI selects it for moving.
void CammerWidget::pressOnTemplate(QPoint p)
{
    const CameraViewState state = currentViewState();
    if (state.drawMode != DrawNone) {
        setCursor(Qt::CrossCursor);
        pressPoint = lastPoint = p;
        // A click-drawn outline gains one point per press, clamped to neither count nor frame here
        // except by the two caps. A free-hand outline gains its points from the moves instead.
        if (state.drawMode == DrawPolygon) {
            editState = EditDrawing;
            polygonEdit = true;
            if (state.freeHand)
                return;  // free-hand points come with the moves
            const bool temperature = DefaultToolType() == ToolTemperature;
            if (polygonPoints.size() >= kMaxOutlinePoints)
                showWarning(textRow(kPolygonFullRow));
            else if (temperature && polygonPoints.size() >= kMaxTemperaturePolygonPoints)
                showWarning(tr(kTemperaturePointsText));
            else
                polygonPoints.append(p);
            return;
        }
        // The rectangle or circle starts with zero size at the press. It stays EditPressed until
        // the first move, so a click without a drag is dropped on release.
        newShape.reset(createRoiShape(state.drawMode == DrawCircle ? RoiShapeCircle : RoiShapeRect));
        newShape->bounds = QRect(p, p);
        editState = EditPressed;
        shapeEdit = true;
        return;
    }

    // Handles are tested before the body, so a press on a handle resizes even where the body also
    // covers it. activeHandle stays -1 for a body move.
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
        // The deselected ROI is kept in previousRoi for SlotCopyArea. editState stays EditIdle, so
        // dragging from here pans the picture through hoverCursor.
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
}

// p is computed even when no edit follows, because the probe and pan paths share this handler.
void CammerWidget::mouseMoveEvent(QMouseEvent *event)
{
    const CameraViewState state = currentViewState();
    if (state.shownCamera == cameraIndex)
        ProbePixel(event->pos().x(), event->pos().y());
    const QPoint p = framePoint(event->pos());
    if (state.imageSource != SourceTemplate || !editParams) {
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

// inside clamps the point into the frame, e.g. x = -5 becomes 0 and x = 700 in a 640-wide frame
// becomes 639.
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
        // Each applied move resets pressPoint to p, so the next delta is measured from the last
        // applied point and the dead zone applies between moves.
        if (editState == EditMoving) {
            if (withinDeadZone(p, pressPoint))
                return;
            shape->move(p.x() - pressPoint.x(), p.y() - pressPoint.y(), frameWidth, frameHeight);
        } else if (editState == EditResizing) {
            shape->dragHandle(activeHandle, pressPoint, p);
        } else {
            return hoverCursor(p, widgetPoint);
        }
        // After a move or resize, the rectangle is clamped back into the image before its derived
        // geometry is rebuilt.
        clampRectToImage(shape->bounds, frameWidth, frameHeight, true);
        shape->updateBounds();
        pressPoint = p;
        return;
    }
    // During drawing only free-hand points are added, already clamped. Click-drawn points come
    // from presses.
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
            // A polygon move is refused whole rather than clamped. Example: frame width 640,
            // polygon width 100: x 536 reaches 636 = 640 - 4 and is allowed, while x 537 is
            // refused. The left and top edges must stay above 2.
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

// The cursor is left alone during an active drag. Otherwise it shows what a press here would do:
// resize a handle of the selected ROI, move any ROI under it, or pan.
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
        // Handles 0 and 7 take one diagonal, 2 and 5 the other, and 3 and 4 are horizontal. Every
        // other index gets the vertical cursor. All polygon handles use the first diagonal.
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
    // A press that lands on no ROI pans the picture as the mouse moves.
    if (pressed) {
        if (CameraViewHost *host = viewHost())
            host->panImage(widgetPoint);
    }
}

void CammerWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (currentViewState().imageSource == SourceTemplate && editParams)
        releaseOnTemplate();
    QWidget::mouseReleaseEvent(event);
}

// Ends whatever the press started. A new shape is saved or dropped, a moved or resized ROI is
// written to the edit mask, and a free-hand outline is saved or dropped. A click-drawn outline
// stays in EditDrawing for the next press.
void CammerWidget::releaseOnTemplate()
{
    const CameraViewState state = currentViewState();
    if (shapeEdit) {
        // Rectangle and circle modes are one-shot, so the draw mode is cleared whether or not the
        // shape is kept.
        if (editState == EditDrawing && (state.drawMode == DrawRect || state.drawMode == DrawCircle)) {
            setDrawMode(DrawNone);
            editState = EditIdle;
            // Measured from the press to the last point, either way round,
            // against a size on screen: a frame of a few dozen pixels (a
            // thermal camera) shown large takes ROIs of a few pixels.
            const QPoint drag = lastPoint - pressPoint;
            const double zoom = state.shownCamera == cameraIndex && state.zoom > 0 ? state.zoom : 1.0;
            const bool bigEnough = qAbs(drag.x()) >= minShapeSideFramePx(viewScaleX * zoom, kMinShapeSidePx)
                && qAbs(drag.y()) >= minShapeSideFramePx(viewScaleY * zoom, kMinShapeSidePx);
            if (!bigEnough)
                showWarning(shapeTooSmallText());
            else if (!refuseFullPosition())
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
            // The parameter panel goes kPanelAnchorLiftPx above the ROI's top-left corner.
            panelPos = QPoint(shape->bounds.x(), shape->bounds.y() - kPanelAnchorLiftPx);
        }
        polygonEdit = false;
        shapeEdit = false;
        editState = EditIdle;
    }
    if (polygonEdit && editState == EditDrawing && state.freeHand) {
        // An outline of fewer than kMinFreeHandPoints points is dropped without a warning and the
        // draw mode is cleared.
        if (polygonPoints.size() < kMinFreeHandPoints) {
            polygonEdit = false;
            editState = EditIdle;
            setDrawMode(DrawNone);
            polygonPoints.clear();
        } else {
            SavePolygon();
        }
    }
    // Runs after every release, so the panel follows the selection and position that the release
    // just settled.
    LayoutRoiPanel();
    pressed = false;
    update();
}

void CammerWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Double-clicks do nothing special on this view.
    QWidget::mouseDoubleClickEvent(event);
}

