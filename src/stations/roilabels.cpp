#include "stations/roilabels.h"

#include "detection/tools/detecttool.h"

#include <QCoreApplication>
#include <QtGlobal>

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

int low16(int value)
{
    return static_cast<qint16>(value & 0xFFFF);
}

}  // namespace

QString roiLimitText(const RoiLabelInput &roi, bool showAlgoDetail, int alarmArea)
{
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
    return QStringLiteral("%1: %2 / %3 ").arg(roi.number).arg(roiLimitText(roi, showAlgoDetail, alarmArea), value);
}

QString resultImageLabel(const RoiLabelInput &roi, int roisInPosition, int roiLeft, int imageWidth,
                         bool showAlgoDetail, int alarmArea)
{
    const QString value = QString::number(roi.value);
    if (roisInPosition > kFewRoisMax || imageWidth - roiLeft < kShortLabelEdgePx)
        return QStringLiteral("%1:%2").arg(roi.number).arg(value);
    return QStringLiteral("%1:%2/%3").arg(roi.number).arg(roiLimitText(roi, showAlgoDetail, alarmArea), value);
}

QString holdNgLabel(const RoiLabelInput &roi, bool showAlgoDetail, int alarmArea)
{
    return QCoreApplication::translate("CammerWidget", "NG %1 %2：值 %3，限值 %4")
        .arg(QString::number(roi.number), detectToolName(roi.tool), QString::number(roi.value),
             roiLimitText(roi, showAlgoDetail, alarmArea));
}

namespace {

// r moved into area along one axis where it fits, else to area's start.
QRect inside(const QRect &r, const QRect &area)
{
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
// one above, two below and so on, within the area's height.
bool freeInColumn(const QRect &r, const QRect &area, const QVector<QRect> &placed, QRect *found)
{
    const int step = r.height() + kLabelSpacingPx;
    const int reach = step > 0 ? area.height() / step + 1 : 0;
    for (int i = 0; i <= reach; ++i) {
        for (int sign : {1, -1}) {
            if (i == 0 && sign < 0)
                continue;
            const QRect candidate = r.translated(0, sign * i * step);
            if (candidate.top() < area.top() || candidate.bottom() > area.bottom())
                continue;
            if (!meetsAny(candidate, placed)) {
                *found = candidate;
                return true;
            }
        }
    }
    return false;
}

}  // namespace

QVector<QRect> placeLabels(const QVector<QRect> &wanted, const QRect &area)
{
    QVector<QRect> placed;
    placed.reserve(wanted.size());
    for (const QRect &want : wanted) {
        const QRect start = inside(want, area);
        QRect found = start;
        bool free = freeInColumn(start, area, placed, &found);
        const int columnStep = start.width() + kLabelSpacingPx;
        for (int c = 1; !free && c <= kSideColumns; ++c) {
            for (int sign : {1, -1}) {
                const QRect column = start.translated(sign * c * columnStep, 0);
                if (column.left() < area.left() || column.right() > area.right())
                    continue;
                if ((free = freeInColumn(column, area, placed, &found)))
                    break;
            }
        }
        // A picture too full for every label keeps the last one where it
        // wanted to be.
        placed.append(free ? found : start);
    }
    return placed;
}

int labelTop(int anchorY)
{
    return anchorY < kLabelLiftFrom ? anchorY : anchorY - kLabelLiftPx;
}

QRect labelRectAt(int left, int anchorY, const QSize &size)
{
    return QRect(QPoint(left, labelTop(anchorY) + kLabelLineHeightPx / 2 - size.height() / 2), size);
}

int resultFontPointSize(int imageWidth)
{
    return imageWidth <= kSmallImageWidth ? kSmallPointSize : kLargePointSize;
}

int resultBaseLine(int imageWidth)
{
    return imageWidth <= kSmallImageWidth ? kSmallBaseLine : kLargeBaseLine;
}
