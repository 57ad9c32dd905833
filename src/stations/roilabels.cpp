/*
 * Builds the texts drawn beside ROIs and decides where those labels go. The limit text and the
 * typed limits are both derived per tool in the same way. The short or long form of each label
 * depends on how many ROIs a position has and, in result images, on the room to the right edge.
 * placeLabels places labels one by one against those already placed, searching columns through
 * freePlace and freeInColumn.
 */
#include "stations/roilabels.h"

#include "detection/align/targetlocate.h"
#include "detection/tools/detecttool.h"

#include <QCoreApplication>
#include <QtGlobal>

#include <limits>

namespace {

constexpr int kFewRoisMax = 10;
constexpr int kShortLabelEdgePx = 165;
constexpr int kLabelLiftPx = 26;
constexpr int kLabelLiftFrom = 27;
constexpr int kSmallImageWidth = 640;
constexpr int kSmallPointSize = 16;
constexpr int kLargePointSize = 26;
constexpr int kSmallBaseLine = 25;
constexpr int kLargeBaseLine = 80;
// The line a label is centred on, below labelTop.
constexpr int kLabelLineHeightPx = 25;
// Space kept between two labels moved apart.
constexpr int kLabelSpacingPx = 2;
// Columns tried on each side when a label's own column is full.
constexpr int kSideColumns = 3;
// Label heights a label may move from its ROI to keep clear of other ROIs.
constexpr int kClearReachSteps = 3;

int low16(int value)
{
    // Keeps the low 16 bits and reads them as signed: 65535 gives −1, 70000 gives 4464.
    return static_cast<qint16>(value & 0xFFFF);
}

}  // namespace

QString roiLimitText(const RoiLabelInput &roi, bool showAlgoDetail, int alarmArea)
{
    // A defect ROI shows the global alarm area before the tool switch is reached, whatever its own
    // limits are.
    if (!showAlgoDetail && roi.tool == ToolDefect)
        return QString::number(alarmArea);
    switch (roi.tool) {
    case ToolSimilarity:
        return QString::number(roi.lower);
    case ToolSpot:
        return QStringLiteral("%1--%2").arg(roi.lower).arg(roi.upper);
    case ToolTemperature:
        return QStringLiteral("%1--%2").arg(low16(roi.lower)).arg(low16(roi.upper));
    default:
        return QString::number(roi.upper);
    }
}

QString overlayLabel(const RoiLabelInput &roi, int roisInPosition, bool showAlgoDetail, int alarmArea)
{
    const QString value = QString::number(roi.value);
    if (roisInPosition > kFewRoisMax)
        return QStringLiteral("%1: %2").arg(roi.number).arg(value);
    // The two-string arg fills %2 with the limit and %3 with the value. ROI 3 of spot type with
    // limits 10 and 20 and value 15 gives "3: 10--20 / 15 ", trailing space included.
    return QStringLiteral("%1: %2 / %3 ").arg(roi.number).arg(roiLimitText(roi, showAlgoDetail, alarmArea), value);
}

QString uncheckedLabel(const RoiLabelInput &roi, int roisInPosition, bool showAlgoDetail, int alarmArea)
{
    if (roisInPosition > kFewRoisMax)
        return QString::number(roi.number);
    return QStringLiteral("%1: %2").arg(roi.number).arg(roiLimitText(roi, showAlgoDetail, alarmArea));
}

QString resultImageLabel(const RoiLabelInput &roi, int roisInPosition, int roiLeft, int imageWidth,
                         bool showAlgoDetail, int alarmArea)
{
    const QString value = QString::number(roi.value);
    // With a 1280-pixel image and a ROI starting at x 1200, the 80 pixels left are under 165, so
    // the short form is used.
    if (roisInPosition > kFewRoisMax || imageWidth - roiLeft < kShortLabelEdgePx)
        return QStringLiteral("%1:%2").arg(roi.number).arg(value);
    return QStringLiteral("%1:%2/%3").arg(roi.number).arg(roiLimitText(roi, showAlgoDetail, alarmArea), value);
}

RoiLimits roiLimits(const RoiLabelInput &roi, bool showAlgoDetail, int alarmArea)
{
    RoiLimits limits;
    if (!showAlgoDetail && roi.tool == ToolDefect) {
        limits.upper = alarmArea;
        return limits;
    }
    switch (roi.tool) {
    case ToolSimilarity:
        limits.lower = roi.lower;
        break;
    case ToolSpot:
        limits.lower = roi.lower;
        limits.upper = roi.upper;
        break;
    case ToolTemperature:
        limits.lower = low16(roi.lower);
        limits.upper = low16(roi.upper);
        break;
    default:
        limits.upper = roi.upper;
        break;
    }
    return limits;
}

QString valueWithLimits(int value, const RoiLimits &limits)
{
    const QString shown = QString::number(value);
    // These checks test whether a limit is set, not its value, so a limit of 0 is still shown.
    if (limits.lower && limits.upper) {
        return QCoreApplication::translate("CammerWidget", "值 %1（%2..%3）")
            .arg(shown, QString::number(*limits.lower), QString::number(*limits.upper));
    }
    if (limits.lower)
        return QCoreApplication::translate("CammerWidget", "值 %1（下限 %2）").arg(shown, QString::number(*limits.lower));
    if (limits.upper)
        return QCoreApplication::translate("CammerWidget", "值 %1（上限 %2）").arg(shown, QString::number(*limits.upper));
    return QCoreApplication::translate("CammerWidget", "值 %1").arg(shown);
}

QString holdNgLabel(const RoiLabelInput &roi, bool showAlgoDetail, int alarmArea)
{
    return QCoreApplication::translate("CammerWidget", "NG %1 %2：%3")
        .arg(QString::number(roi.number), detectToolName(roi.tool),
             valueWithLimits(roi.value, roiLimits(roi, showAlgoDetail, alarmArea)));
}

int locationLowerLimitPercent()
{
    // Rounds rather than truncates the model's minimum score, so the shown limit is the nearest
    // whole percent.
    return qRound(LocateModel::kMinScore * 100.0f);
}

QString locationLabel(int number, const LocateResult &result)
{
    const QString score = QString::number(result.scorePercent);
    const QString limit = QString::number(locationLowerLimitPercent());
    if (!result.found)
        return QCoreApplication::translate("CammerWidget", "%1: 未找到目标 %2（下限 %3）").arg(QString::number(number), score, limit);
    QString text = QCoreApplication::translate("CammerWidget", "%1: 定位 %2（下限 %3）").arg(QString::number(number), score, limit);
    // The turn is added only when the angle is exactly nonzero, with one decimal.
    if (result.angle != 0.0)
        text += QStringLiteral(" %1°").arg(result.angle, 0, 'f', 1);
    return text;
}

namespace {

// r moved into area along one axis where it fits, else to area's start.
QRect inside(const QRect &r, const QRect &area)
{
    // Right is fixed before left, so a rectangle wider than area ends with its left on area's left
    // and overhangs on the right; the vertical checks work the same way with top.
    QRect out = r;
    if (out.right() > area.right())
        out.moveRight(area.right());
    if (out.left() < area.left())
        out.moveLeft(area.left());
    if (out.bottom() > area.bottom())
        out.moveBottom(area.bottom());
    if (out.top() < area.top())
        out.moveTop(area.top());
    return out;
}

bool meetsAny(const QRect &r, const QVector<QRect> &placed)
{
    for (const QRect &p : placed) {
        if (p.intersects(r))
            return true;
    }
    return false;
}

// The free place nearest to r in its column: r, one label height below,
// one above, two below and so on, within the area's height and `reach`
// steps; free of the labels placed and of `clear`.
bool freeInColumn(const QRect &r, const QRect &area, const QVector<QRect> &placed, const QVector<QRect> &clear,
                  int reach, QRect *found)
{
    // With height 20 and an area 100 high, step is 22 and steps is min(reach, 5). The offsets
    // tried are 0, +22, −22 and so on up to ±110, and any offset leaving the area is skipped. A
    // non-positive step tries only r itself.
    const int step = r.height() + kLabelSpacingPx;
    const int steps = step > 0 ? qMin(reach, area.height() / step + 1) : 0;
    for (int i = 0; i <= steps; ++i) {
        for (int sign : {1, -1}) {
            // Offset zero is the same rectangle for both signs, so it is tested once.
            if (i == 0 && sign < 0)
                continue;
            const QRect candidate = r.translated(0, sign * i * step);
            if (candidate.top() < area.top() || candidate.bottom() > area.bottom())
                continue;
            if (!meetsAny(candidate, placed) && !meetsAny(candidate, clear)) {
                *found = candidate;
                return true;
            }
        }
    }
    return false;
}

// The free place nearest to `start`: its own column first, then the columns
// beside it.
bool freePlace(const QRect &start, const QRect &area, const QVector<QRect> &placed, const QVector<QRect> &clear,
               int reach, QRect *found)
{
    if (freeInColumn(start, area, placed, clear, reach, found))
        return true;
    // Side columns lie whole label widths plus spacing away, right before left, up to three on
    // each side. A column crossing the area's left or right edge is skipped, not clipped.
    const int columnStep = start.width() + kLabelSpacingPx;
    for (int c = 1; c <= kSideColumns; ++c) {
        for (int sign : {1, -1}) {
            const QRect column = start.translated(sign * c * columnStep, 0);
            if (column.left() < area.left() || column.right() > area.right())
                continue;
            if (freeInColumn(column, area, placed, clear, reach, found))
                return true;
        }
    }
    return false;
}

}  // namespace

QVector<QRect> placeLabels(const QVector<QRect> &wanted, const QRect &area, const QVector<QRect> &rois)
{
    QVector<QRect> placed;
    placed.reserve(wanted.size());
    for (int i = 0; i < wanted.size(); ++i) {
        // Label i belongs to rois[i]; every other ROI is one to keep clear of.
        const QRect start = inside(wanted.at(i), area);
        // The other ROIs' outlines and marks stay readable where a place
        // near the label's own ROI leaves them clear; else only the labels
        // keep apart.
        QVector<QRect> others;
        for (int j = 0; j < rois.size(); ++j) {
            if (j != i)
                others << rois.at(j);
        }
        QRect found = start;
        // The first attempt stays in the label's own column within kClearReachSteps steps and
        // avoids both placed labels and other ROIs. The fallback searches the whole area height
        // and the side columns, avoiding labels only. Because placed is only ever appended to,
        // earlier labels never move.
        const bool free = (!others.isEmpty() && freeInColumn(start, area, placed, others, kClearReachSteps, &found))
                          || freePlace(start, area, placed, {}, std::numeric_limits<int>::max(), &found);
        // A picture too full for every label keeps the last one where it
        // wanted to be.
        placed.append(free ? found : start);
    }
    return placed;
}

int labelTop(int anchorY)
{
    // Anchor 26 keeps its top at 26, anchor 27 gives 1, and anchor 100 gives 74.
    return anchorY < kLabelLiftFrom ? anchorY : anchorY - kLabelLiftPx;
}

QRect labelRectAt(int left, int anchorY, const QSize &size)
{
    // A label 20 high at anchor 100 gets top 74 + 12 − 10 = 76; the halves use integer division.
    return QRect(QPoint(left, labelTop(anchorY) + kLabelLineHeightPx / 2 - size.height() / 2), size);
}

int resultFontPointSize(int imageWidth)
{
    // Width 640 itself still counts as small.
    return imageWidth <= kSmallImageWidth ? kSmallPointSize : kLargePointSize;
}

int resultBaseLine(int imageWidth)
{
    return imageWidth <= kSmallImageWidth ? kSmallBaseLine : kLargeBaseLine;
}
