// What a camera view paints over its frame: defect and ignore pixels, ROI
// outlines with their labels, where location found the target, hot spots and
// the size references of teaching.
#include "views/cammerwidget.h"

#include "views/shownverdict.h"

#include "views/cameraviewhost.h"
#include "detection/tools/detecttool.h"
#include "detection/tools/roitools.h"
#include "stations/roilabels.h"
#include "params/systemparam.h"
#include "base/texttable.h"

#include <QPainter>
#include <QTimer>

#include <cmath>

namespace {

constexpr char kFontFamily[] = "SimHei";
constexpr int kFontWeight = 50;
constexpr int kLabelPixelSize = 30;
constexpr int kLabelGapPx = 10;
constexpr int kLabelPaddingPx = 3;
constexpr int kCrossHalfPx = 6;
constexpr int kCrossPenWidth = 2;
constexpr int kLegendTextWidthPx = 150;
constexpr int kLegendSquarePx = 25;
constexpr int kLegendSquareLeftPx = 160;
constexpr int kLegendLeftPx = 10;
constexpr int kLegendFirstFromBottomPx = 80;
constexpr int kLegendSecondFromBottomPx = 40;
constexpr int kFilterSizeRow = 22;  // "过滤尺寸"
constexpr int kAlarmAreaRow = 24;   // "报警面积"
const QColor kAlarmAreaColour(QStringLiteral("#E9967A"));
const QColor kLabelBackdrop(0, 0, 0, 150);
// Where location found the target: green, or yellow when it found none (no
// NG: the frame is then inspected unmoved).
const QColor kLocationFoundColour(Qt::green);
const QColor kLocationMissedColour(Qt::yellow);
// A ROI with no verdict shown: neither the green of OK nor the red of NG.
const QColor kUncheckedColour(QStringLiteral("#64B5F6"));
constexpr int kLocationPenWidth = 2;
constexpr int kLocationCrossHalfPx = 10;
// 0x00RRGGBB as blue, green, red, (opaque) in a frame's bytes.
const cv::Scalar kDefectPixel(0, 0, 255, 255);
const cv::Scalar kMaskPixel(255, 255, 0, 255);

// The tools whose value the teaching preview measures on the template;
// the others (learned models, the thermal camera, tools that measure
// nothing) get no value from it.
bool previewMeasures(int tool)
{
    return tool == ToolSpot || tool == ToolBlackSpotArea || tool == ToolWhiteSpotArea || tool == ToolWhiteSpotCount;
}

cv::Rect frameRect(const QRect &bounds, const cv::Mat &frame)
{
    const cv::Rect r(bounds.x(), bounds.y(), bounds.width(), bounds.height());
    return r & cv::Rect(0, 0, frame.cols, frame.rows);
}

}  // namespace

const CammerSingleton &CammerWidget::shownRecord(int source, int *detect) const
{
    const CameraViewState state = currentViewState();
    const bool teaching = source == SourceTemplate && editParams;
    *detect = qBound(0, teaching ? state.teachDetect : state.currentDetect, kDetectPositions - 1);
    return teaching ? *editParams : *params;
}

bool CammerWidget::pixelMarksDue(const CammerSingleton &record, int detect, int source, int screenMode) const
{
    const int count = drawableRois(record, detect);
    if (source == SourceTemplate)
        return true;
    if (shown.previewActive && selectedRoi >= 0 && selectedRoi < count)
        return true;
    return screenMode == CameraViewState::NgHold && source == SourceLive && alarmBlink == 1;
}

void CammerWidget::markPixels(const CammerSingleton &record, int detect, int source, int screenMode)
{
    const int count = drawableRois(record, detect);
    const bool blinkOn = screenMode == CameraViewState::NgHold && source == SourceLive && alarmBlink == 1;
    const size_t d = static_cast<size_t>(detect);
    const cv::Mat &ignore = ignoreMaskEdited[d] ? editIgnoreMask[d] : pixelsOf(shown.ignoreMask[d]);
    const bool showIgnore = source == SourceTemplate && ignore.size() == rgbFrame.size();
    const bool showPreview = shown.previewActive && selectedRoi >= 0 && selectedRoi < count;
    const cv::Mat &defectMap = pixelsOf(shown.defectMap);
    const bool defectsFit = defectMap.size() == rgbFrame.size();
    for (int k = 0; k < count; ++k) {
        const cv::Rect r = frameRect(record.roiShapes[detect][k]->bounds, rgbFrame);
        if (r.empty())
            continue;
        cv::Mat target = rgbFrame(r);
        if (blinkOn && !shown.roiOk[detect][k] && defectsFit)
            target.setTo(kDefectPixel, defectMap(r));
        if (showIgnore)
            target.setTo(kMaskPixel, ignore(r));
        if (showPreview && k == selectedRoi && defectsFit)
            target.setTo(kMaskPixel, defectMap(r));
    }
}

void CammerWidget::PaintOverlay(QPainter &painter)
{
    const CameraViewState state = currentViewState();
    const int source = state.imageSource;
    int detect = 0;
    const CammerSingleton &record = shownRecord(source, &detect);

    painter.save();
    if (state.shownCamera == cameraIndex) {
        painter.translate(state.panX, state.panY);
        painter.scale(state.zoom, state.zoom);
    }
    QFont font(QString::fromLatin1(kFontFamily));
    font.setWeight(kFontWeight);
    painter.setFont(font);

    // A live colour frame without marks is painted straight from its buffer;
    // everything else goes through the 32-bit copy the marks are drawn into.
    const bool live = source == SourceNone || source == SourceLive;
    if (colorFrames && live && shown.frameIsRaw && !pixelMarksDue(record, detect, source, state.screenMode)) {
        painter.drawImage(QRect(0, 0, width(), height()), frameImage());
    } else {
        toRgbFrame(displayFrame);
        markPixels(record, detect, source, state.screenMode);
        painter.drawImage(QRect(0, 0, width(), height()), rgbImage);
    }

    const bool outlines = state.screenMode == CameraViewState::ShowResult
        || (state.screenMode == CameraViewState::Normal && cameraStation.systemSettings().showRoiLive != 0)
        || source == SourceTemplate
        || (state.screenMode == CameraViewState::NgHold && source == SourceLive);
    if (outlines)
        drawRoiOutlines(painter, record, detect, source, state.screenMode);
    if (source == SourceTemplate)
        drawShapeInProgress(painter);
    painter.restore();

    if (source == SourceTemplate)
        drawTemplateLegend(painter);
}

QFont CammerWidget::overlayLabelFont()
{
    QFont font(QString::fromLatin1(kFontFamily));
    font.setWeight(kFontWeight);
    font.setPixelSize(kLabelPixelSize);
    return font;
}

bool CammerWidget::roiDrawn(const CammerSingleton &record, int detect, int roi, int source, int screenMode) const
{
    const int count = drawableRois(record, detect);
    const bool teaching = source == SourceTemplate;
    // While teaching, a selected ROI is drawn alone (all of them while they
    // move together).
    const bool selected = teaching && selectedRoi >= 0 && selectedRoi < count;
    // The location ROI is no check of its own: outside teaching it is shown
    // only with what location found.
    if (record.toolType[detect][roi] == ToolTargetLocation && !teaching
        && !locationShown(detect, source, screenMode))
        return false;
    return !(selected && panelMoveMode != 2 && roi != selectedRoi);
}

bool CammerWidget::locationShown(int detect, int source, int screenMode) const
{
    if (detect < 0 || detect >= kDetectPositions || source == SourceTemplate)
        return false;
    const bool resultShown = screenMode == CameraViewState::ShowResult || screenMode == CameraViewState::NgHold;
    return resultShown && shown.located[static_cast<size_t>(detect)].searched;
}

void CammerWidget::drawLocationMark(QPainter &painter, int detect)
{
    const LocateResult &located = shown.located[static_cast<size_t>(detect)];
    // A picture location moved back (a simulated camera shows the frame as
    // inspected) has the target on its taught centre.
    const cv::Point centre = shown.frameIsRaw ? located.foundCentre : located.taughtCentre;
    const QPointF at(centre.x * viewScaleX, centre.y * viewScaleY);
    const QSizeF size(located.size.width * viewScaleX, located.size.height * viewScaleY);
    painter.save();
    painter.setPen(QPen(located.found ? kLocationFoundColour : kLocationMissedColour, kLocationPenWidth,
                        located.found ? Qt::SolidLine : Qt::DashLine));
    painter.setBrush(Qt::NoBrush);
    painter.translate(at);
    if (located.found && shown.frameIsRaw)
        painter.rotate(located.angle);
    painter.drawRect(QRectF(QPointF(-size.width() / 2, -size.height() / 2), size));
    painter.drawLine(QPointF(0, -kLocationCrossHalfPx), QPointF(0, kLocationCrossHalfPx));
    painter.drawLine(QPointF(-kLocationCrossHalfPx, 0), QPointF(kLocationCrossHalfPx, 0));
    painter.restore();
}

bool CammerWidget::roiShownNg(int detect, int roi, int tool) const
{
    // The one rule the badge, the table and the title follow too.
    return ::roiShownNg(shown.roiOk[detect][roi], shown.resultOk, tool, !inspectable());
}

CammerWidget::RoiShade CammerWidget::roiShade(const CammerSingleton &record, int detect, int roi, int source) const
{
    const int tool = record.toolType[detect][roi];
    if (source == SourceTemplate) {
        // The template shows what was taught, no past check's values: only
        // the ROI the operator tunes has a value, the one the preview
        // measured on this template, judged against its limits now.
        if (!shown.previewActive || roi != selectedRoi || !previewMeasures(tool))
            return RoiShade::Unjudged;
        const RoiTool judged{tool, record.toolParam[detect][roi], record.lowerLimit[detect][roi],
                             record.upperLimit[detect][roi]};
        RoiMeasurement measured;
        measured.value = shown.roiValue[detect][roi];
        const SystemParam &settings = cameraStation.systemSettings();
        return judgeRoi(judged, measured, toolSettingsFrom(&settings)).ok ? RoiShade::Ok : RoiShade::Ng;
    }
    if (inspectable() && roiUnchecked(detect, roi))
        return RoiShade::Unjudged;
    return roiShownNg(detect, roi, tool) ? RoiShade::Ng : RoiShade::Ok;
}

QVector<OverlayLabel> CammerWidget::overlayLabels(const CammerSingleton &record, int detect, int source,
                                                  int screenMode, const QFontMetrics &metrics) const
{
    const SystemParam &settings = cameraStation.systemSettings();
    const int count = drawableRois(record, detect);
    const bool selected = source == SourceTemplate && selectedRoi >= 0 && selectedRoi < count;
    QVector<OverlayLabel> labels;
    QVector<QRect> wanted;
    QVector<QRect> rois;  // each label's own ROI, on the view
    for (int k = 0; k < count; ++k) {
        // A selected ROI's label alone is shown, beside its ROI as any other.
        if (!roiDrawn(record, detect, k, source, screenMode) || (selected && k != selectedRoi))
            continue;
        const int tool = record.toolType[detect][k];
        const RoiLabelInput input{k + 1, tool, record.lowerLimit[detect][k], record.upperLimit[detect][k],
                                  shown.roiValue[detect][k]};
        OverlayLabel label;
        label.roi = k;
        const RoiShade shade = roiShade(record, detect, k, source);
        label.ng = shade == RoiShade::Ng;
        label.checked = shade != RoiShade::Unjudged;
        if (tool == ToolTargetLocation && locationShown(detect, source, screenMode)) {
            const LocateResult &located = shown.located[static_cast<size_t>(detect)];
            label.ng = !located.found;
            label.checked = true;
            label.text = locationLabel(k + 1, located);
        } else if (!label.checked) {
            label.text = uncheckedLabel(input, count, settings.showAlgoDetail != 0, settings.alarmArea);
        } else {
            label.text = screenMode == CameraViewState::NgHold && label.ng
                ? holdNgLabel(input, settings.showAlgoDetail != 0, settings.alarmArea)
                : overlayLabel(input, count, settings.showAlgoDetail != 0, settings.alarmArea);
        }
        // What the painter needs for the text, with a little room around it
        // for the backdrop; a text longer than the view is wide (a long
        // translation, a narrow view of the grid) is broken into lines
        // rather than cut.
        const int room = qMax(1, width() - 2 * kLabelPaddingPx);
        QSize size = metrics.boundingRect(QRect(0, 0, room, 0), label.flags, label.text).size();
        if (size.width() > room) {
            label.flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap;
            size = metrics.boundingRect(QRect(0, 0, room, 0), label.flags, label.text).size();
        }
        size += QSize(2 * kLabelPaddingPx, 0);
        const QPoint anchor = record.roiShapes[detect][k]->anchor();
        const int ax = int(anchor.x() * viewScaleX);
        const int ay = int(anchor.y() * viewScaleY);
        label.rect = labelRectAt(ax + kLabelGapPx, ay, size);
        const QRect bounds = record.roiShapes[detect][k]->bounds;
        rois << QRect(QPoint(int(bounds.left() * viewScaleX), int(bounds.top() * viewScaleY)),
                      QPoint(int(bounds.right() * viewScaleX), int(bounds.bottom() * viewScaleY)));
        wanted << label.rect;
        labels << label;
    }
    const QVector<QRect> placed = placeLabels(wanted, rect(), rois);
    for (int i = 0; i < labels.size(); ++i)
        labels[i].rect = placed.at(i);
    return labels;
}

QVector<OverlayLabel> CammerWidget::overlayLabels()
{
    refreshShown();
    int detect = 0;
    const CameraViewState state = currentViewState();
    const CammerSingleton &record = shownRecord(state.imageSource, &detect);
    return overlayLabels(record, detect, state.imageSource, state.screenMode,
                         QFontMetrics(overlayLabelFont()));
}

void CammerWidget::drawRoiOutlines(QPainter &painter, const CammerSingleton &record, int detect, int source,
                                   int screenMode)
{
    painter.setFont(overlayLabelFont());
    const int count = drawableRois(record, detect);
    const bool teaching = source == SourceTemplate;
    const bool selected = teaching && selectedRoi >= 0 && selectedRoi < count;
    const auto pen = [&](RoiShade shade) {
        if (screenMode == CameraViewState::Normal)
            return QColor(Qt::darkBlue);
        if (shade == RoiShade::Unjudged)
            return kUncheckedColour;
        return QColor(shade == RoiShade::Ng ? Qt::red : Qt::green);
    };
    const bool locationOn = locationShown(detect, source, screenMode);
    const bool locationFound = locationOn && shown.located[static_cast<size_t>(detect)].found;
    for (int k = 0; k < count; ++k) {
        if (!roiDrawn(record, detect, k, source, screenMode))
            continue;
        const int tool = record.toolType[detect][k];
        const bool location = tool == ToolTargetLocation && locationOn;
        painter.setPen(location ? (locationFound ? kLocationFoundColour : kLocationMissedColour)
                                : pen(roiShade(record, detect, k, source)));
        record.roiShapes[detect][k]->drawScaled(&painter, viewScaleX, viewScaleY);

        const bool resultShown = screenMode == CameraViewState::ShowResult || screenMode == CameraViewState::NgHold;
        const NgBoxCell &spot = shown.spot[detect][k];
        if (tool == ToolTemperature && resultShown && spot[0] > 0 && spot[1] > 0) {
            const QPoint centre(int(spot[0] * viewScaleX), int(spot[1] * viewScaleY));
            painter.save();
            painter.setPen(QPen(Qt::red, kCrossPenWidth, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
            painter.drawLine(centre - QPoint(0, kCrossHalfPx), centre + QPoint(0, kCrossHalfPx));
            painter.drawLine(centre - QPoint(kCrossHalfPx, 0), centre + QPoint(kCrossHalfPx, 0));
            painter.restore();
        }
        if (teaching && tool == ToolDefect && (!selected || k == selectedRoi))
            drawDefectSizes(painter, record, detect, k);
    }
    if (locationOn)
        drawLocationMark(painter, detect);
    // The labels after every outline, so that no outline crosses a label
    // placed away from its own ROI.
    // An NG label of the hold on a dark backdrop: red on the red marks of
    // the defects it may lie on would not be read.
    for (const OverlayLabel &label : overlayLabels(record, detect, source, screenMode, painter.fontMetrics())) {
        const bool location = locationOn && record.toolType[detect][label.roi] == ToolTargetLocation;
        // The location's label lies on the outline of the target it found.
        if ((screenMode == CameraViewState::NgHold && label.ng) || location)
            painter.fillRect(label.rect, kLabelBackdrop);
        const RoiShade shade = !label.checked ? RoiShade::Unjudged : label.ng ? RoiShade::Ng : RoiShade::Ok;
        painter.setPen(location ? (locationFound ? kLocationFoundColour : kLocationMissedColour) : pen(shade));
        painter.drawText(label.rect.adjusted(kLabelPaddingPx, 0, -kLabelPaddingPx, 0), label.flags, label.text);
    }
}

// Two squares that show the defect tool's filter size and alarm area at the
// picture's own scale, so the operator sees how large a flaw must be.
void CammerWidget::drawDefectSizes(QPainter &painter, const CammerSingleton &record, int detect, int roi)
{
    const SystemParam &settings = cameraStation.systemSettings();
    const bool own = settings.showAlgoDetail != 0;
    const int filterSize = own ? record.toolParam[detect][roi] : settings.filterSize;
    const int alarmArea = own ? record.upperLimit[detect][roi] : settings.alarmArea;
    const int areaSide = int(std::sqrt(double(qMax(0, alarmArea))));
    const QRect bounds = record.roiShapes[detect][roi]->bounds;
    const double middleY = (bounds.top() + bounds.height() / 2.0) * viewScaleY;
    const double centreX = bounds.left() + bounds.width() / 2.0;
    const double quarter = bounds.width() / 4.0;
    auto square = [&](double frameX, int side, const QColor &colour) {
        painter.save();
        painter.setPen(colour);
        painter.setBrush(Qt::NoBrush);
        const QPointF centre(frameX * viewScaleX, middleY);
        painter.drawRect(QRectF(centre.x() - side / 2.0, centre.y() - side / 2.0, side, side));
        painter.restore();
    };
    square(centreX - quarter, filterSize, Qt::blue);
    square(centreX + quarter, areaSide, kAlarmAreaColour);
}

// The rectangle or circle being dragged open and the outline being captured.
void CammerWidget::drawShapeInProgress(QPainter &painter)
{
    painter.save();
    painter.setPen(QPen(Qt::magenta, kCrossPenWidth));
    painter.setBrush(Qt::NoBrush);
    if (newShape && editState == EditDrawing)
        newShape->drawScaled(&painter, viewScaleX, viewScaleY);
    if (polygonEdit && editState == EditDrawing && !polygonPoints.isEmpty()) {
        QPolygonF outline;
        for (const QPoint &p : qAsConst(polygonPoints))
            outline << QPointF(p.x() * viewScaleX, p.y() * viewScaleY);
        painter.drawPolyline(outline);
        for (const QPointF &p : qAsConst(outline))
            painter.drawEllipse(p, kCrossHalfPx / 2.0, kCrossHalfPx / 2.0);
    }
    painter.restore();
}

void CammerWidget::drawTemplateLegend(QPainter &painter)
{
    QFont font(QString::fromLatin1(kFontFamily));
    font.setWeight(kFontWeight);
    font.setPixelSize(kLabelPixelSize);
    painter.setFont(font);
    const auto entry = [&](int fromBottom, int row, const QColor &colour) {
        const int top = height() - fromBottom;
        painter.setPen(colour);
        painter.drawText(QRect(kLegendLeftPx, top, kLegendTextWidthPx, kLegendSquarePx), Qt::AlignLeft | Qt::AlignVCenter,
                         QStringLiteral("%1 :").arg(textRow(row)));
        painter.fillRect(QRect(kLegendSquareLeftPx, top, kLegendSquarePx, kLegendSquarePx), colour);
    };
    entry(kLegendFirstFromBottomPx, kFilterSizeRow, Qt::blue);
    entry(kLegendSecondFromBottomPx, kAlarmAreaRow, kAlarmAreaColour);
}

void CammerWidget::TimerShowAlarm()
{
    refreshShown();
    if (shown.resultOk) {
        alarmBlink = 0;
        alarmTimer->stop();
    } else {
        alarmBlink = alarmBlink == 0 ? 1 : 0;
    }
    update();
}
