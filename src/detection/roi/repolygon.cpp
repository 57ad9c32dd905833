/*
 * Models a polygon ROI of up to kMaxPolygonPoints vertices, held in a fixed array together with a
 * count of those in use. Loading and moving end in updateBounds(), which spans bounds over the
 * vertices without QRect's usual + 1. Dragging or nudging a single vertex leaves bounds as it was
 * until updateBounds() is next called. The mask fills the polygon in an image the size of bounds,
 * and hit tests fall back to the box for small outlines.
 */
#include "detection/roi/repolygon.h"

#include "detection/image/imagegeometry.h"
#include "detection/roi/roipen.h"
#include "base/texttable.h"

#include <QJsonArray>
#include <QPainter>
#include <QPolygon>
#include <QTextStream>
#include <QtGlobal>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <vector>

namespace {
constexpr int kTextRowPolygon = 76;
constexpr int kSmallOutline = 80;
}

RePolygon::RePolygon(int n, const QPoint *source)
{
    // A null source gives an empty polygon whatever n is; otherwise n is clamped to
    // 0..kMaxPolygonPoints before the copy.
    count = source ? std::clamp(n, 0, kMaxPolygonPoints) : 0;
    std::copy(source, source + count, points.begin());
}

void RePolygon::loadJson(QJsonObject object)
{
    const QJsonArray array = object.value(QStringLiteral("points")).toArray();
    if (array.size() > kMaxPolygonPoints)
        qWarning("polygon ROI with %d points: only the first %d are kept", static_cast<int>(array.size()),
                 kMaxPolygonPoints);
    // Points past the limit are dropped after the warning, and a point missing x or y reads it as
    // 0.
    count = 0;
    for (const QJsonValue &value : array) {
        if (count == kMaxPolygonPoints)
            break;
        const QJsonObject p = value.toObject();
        points[static_cast<size_t>(count++)] =
            QPoint(p.value(QStringLiteral("x")).toInt(), p.value(QStringLiteral("y")).toInt());
    }
    updateBounds();
}

void RePolygon::loadText(QTextStream &stream, QJsonObject context)
{
    const int width = context.value(QStringLiteral("width")).toInt();
    const int height = context.value(QStringLiteral("height")).toInt();
    // The point count comes from the context, not the stream, and a negative count reads no
    // points.
    const int stored = context.value(QStringLiteral("pointCount")).toInt();
    if (stored > kMaxPolygonPoints)
        qWarning("polygon ROI row with %d points: only the first %d are read", stored, kMaxPolygonPoints);
    count = std::clamp(stored, 0, kMaxPolygonPoints);
    for (int i = 0; i < count; ++i) {
        int x = readRowNumber(stream);
        int y = readRowNumber(stream);
        clampCoordinate(x, true, width, height);
        clampCoordinate(y, false, width, height);
        points[static_cast<size_t>(i)] = QPoint(x, y);
    }
    updateBounds();
}

void RePolygon::saveJson(QJsonObject &object)
{
    QJsonArray array;
    for (int i = 0; i < count; ++i) {
        const QPoint &p = points[static_cast<size_t>(i)];
        array.append(QJsonObject{{QStringLiteral("x"), p.x()}, {QStringLiteral("y"), p.y()}});
    }
    object.insert(QStringLiteral("points"), array);
}

QString RePolygon::toText()
{
    // The count comes first, then x y pairs, each followed by a space: three points give "3 10 20
    // 30 40 50 60 ".
    QString text = QStringLiteral("%1 ").arg(count);
    for (int i = 0; i < count; ++i) {
        const QPoint &p = points[static_cast<size_t>(i)];
        text += QStringLiteral("%1 %2 ").arg(p.x()).arg(p.y());
    }
    return text;
}

void RePolygon::draw(QPainter *painter)
{
    applyRoiPen(painter, selected);
    painter->drawPolygon(points.data(), count, Qt::OddEvenFill);
}

void RePolygon::drawScaled(QPainter *painter, float sx, float sy)
{
    applyRoiPen(painter, selected);
    QPolygon scaled(count);
    for (int i = 0; i < count; ++i) {
        const QPoint &p = points[static_cast<size_t>(i)];
        scaled[i] = QPoint(static_cast<int>(p.x() * sx), static_cast<int>(p.y() * sy));
    }
    painter->drawPolygon(scaled, Qt::OddEvenFill);
}

bool RePolygon::equals(ROIInterface *other)
{
    if (!other || other->type() != RoiShapePolygon)
        return false;
    QJsonObject mine, theirs;
    saveJson(mine);
    other->saveJson(theirs);
    return mine == theirs;
}

bool RePolygon::handleAt(QPoint p, int *handle)
{
    int found = -1;
    if (selected) {
        for (int i = 0; i < count; ++i) {
            // The lowest-numbered vertex within tolerance wins when vertices lie close together.
            if (nearPoint(points[static_cast<size_t>(i)], p, kHandleTolerance)) {
                found = i;
                break;
            }
        }
    }
    if (handle)
        *handle = found;
    return found >= 0;
}

void RePolygon::updateBounds()
{
    // Fewer than two points give a zero-size box at the first array entry.
    if (count < 2) {
        bounds = QRect(points[0], QSize(0, 0));
        return;
    }
    int minX = points[0].x(), maxX = minX, minY = points[0].y(), maxY = minY;
    for (int i = 1; i < count; ++i) {
        const QPoint &p = points[static_cast<size_t>(i)];
        minX = std::min(minX, p.x());
        maxX = std::max(maxX, p.x());
        minY = std::min(minY, p.y());
        maxY = std::max(maxY, p.y());
    }
    // Spans without + 1: points (10, 20), (50, 25) and (30, 60) give QRect(10, 20, 40, 40).
    bounds = QRect(minX, minY, maxX - minX, maxY - minY);
}

bool RePolygon::hitTest(QPoint p)
{
    const QRect box(bounds.x() - kHitMargin, bounds.y() - kHitMargin, bounds.width() + kHitMargin,
                    bounds.height() + kHitMargin);
    // Outlines under kSmallOutline on either side are tested by the box alone; larger ones need
    // the point strictly inside, since pointPolygonTest returns 0 on an edge and -1 outside.
    if (box.width() < kSmallOutline || box.height() < kSmallOutline)
        return box.contains(p);
    if (count < 1)
        return false;
    std::vector<cv::Point> outline;
    outline.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        outline.emplace_back(points[static_cast<size_t>(i)].x(), points[static_cast<size_t>(i)].y());
    return cv::pointPolygonTest(outline, cv::Point2f(static_cast<float>(p.x()), static_cast<float>(p.y())),
                                false) > 0;
}

cv::Mat RePolygon::mask()
{
    if (bounds.width() <= 0 || bounds.height() <= 0 || count < 1)
        return cv::Mat();
    cv::Mat m = cv::Mat::zeros(bounds.height(), bounds.width(), CV_8UC1);
    std::vector<cv::Point> outline;
    outline.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        // Vertices are shifted by the top-left of bounds, so the mask's pixel (0, 0) is that
        // corner.
        const QPoint p = points[static_cast<size_t>(i)] - bounds.topLeft();
        outline.emplace_back(p.x(), p.y());
    }
    const cv::Point *first = outline.data();
    const int n = count;
    cv::fillPoly(m, &first, &n, 1, cv::Scalar(255), cv::LINE_8);
    return m;
}

void RePolygon::dragHandle(int handle, QPoint previous, QPoint current)
{
    // Only the chosen vertex moves, by the cursor step; bounds is left for updateBounds() to
    // derive again.
    if (handle >= 0 && handle < count)
        points[static_cast<size_t>(handle)] += current - previous;
}

void RePolygon::nudge(int part, int step, int width, int height)
{
    // part is a vertex index here, so a nudge moves one vertex by one pixel and then clamps it to
    // the image.
    if (part < 0 || part >= count)
        return;
    QPoint &p = points[static_cast<size_t>(part)];
    switch (step) {
    case 0: p.ry() -= 1; break;
    case 1: p.rx() -= 1; break;
    case 2: p.ry() += 1; break;
    case 3: p.rx() += 1; break;
    default: break;
    }
    clampCoordinate(p.rx(), true, width, height);
    clampCoordinate(p.ry(), false, width, height);
}

void RePolygon::move(int dx, int dy, int width, int height)
{
    // The polygon's box spans its points without the usual + 1, so its
    // farthest point lies at x + width, not at QRect::right().
    const int farX = bounds.x() + bounds.width();
    const int farY = bounds.y() + bounds.height();
    // dx and dy are cut back so the whole box stays inside the image: with x 5, a dx of -10
    // becomes -5; with farX 90 in a width of 100, a dx of 15 becomes 9, leaving the far point at
    // 99.
    if (bounds.x() + dx < 0)
        dx = -bounds.x();
    if (bounds.y() + dy < 0)
        dy = -bounds.y();
    if (farX + dx >= width)
        dx = width - farX - 1;
    if (farY + dy >= height)
        dy = height - farY - 1;
    for (int i = 0; i < count; ++i)
        points[static_cast<size_t>(i)] += QPoint(dx, dy);
    updateBounds();
}

QList<QPoint> RePolygon::corners()
{
    QList<QPoint> list;
    list.reserve(count);
    // All vertices are listed, in their stored order.
    for (int i = 0; i < count; ++i)
        list.append(points[static_cast<size_t>(i)]);
    return list;
}

QString RePolygon::displayName()
{
    return textRow(kTextRowPolygon);
}
