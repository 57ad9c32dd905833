/*
 * Models a rectangular ROI whose bounds is the whole shape, so every load, drag, nudge and move
 * edits bounds directly. Text and JSON both store the inclusive left, top, right and bottom edges,
 * and loading normalises what was read. The mask is a fully set image the size of bounds. Handle
 * numbers from handleAt() name the corners and edges that dragHandle() then shifts by each cursor
 * step.
 */
#include "detection/roi/clustomrect.h"

#include "detection/image/imagegeometry.h"
#include "detection/roi/roipen.h"
#include "base/texttable.h"

#include <QPainter>
#include <QTextStream>

namespace {
constexpr int kTextRowRectangle = 74;
constexpr int kEdgeToleranceDivisor = 4;
}

void ClustomRect::loadJson(QJsonObject object)
{
    // right and bottom are QRect's inclusive edges, so x 10 with right 19 restores a width of 10,
    // just as saveJson writes it.
    bounds.setLeft(object.value(QStringLiteral("x")).toInt());
    bounds.setTop(object.value(QStringLiteral("y")).toInt());
    bounds.setRight(object.value(QStringLiteral("right")).toInt());
    bounds.setBottom(object.value(QStringLiteral("bottom")).toInt());
    // Only a damaged source holds an inverted rectangle; turned round it still
    // covers what was meant and gives a usable mask.
    bounds = bounds.normalized();
}

void ClustomRect::loadText(QTextStream &stream, QJsonObject context)
{
    const int width = context.value(QStringLiteral("width")).toInt();
    const int height = context.value(QStringLiteral("height")).toInt();
    int x = readRowNumber(stream);
    int y = readRowNumber(stream);
    clampCoordinate(x, true, width, height);
    clampCoordinate(y, false, width, height);
    bounds.setTopLeft(QPoint(x, y));
    int right = readRowNumber(stream);
    int bottom = readRowNumber(stream);
    clampCoordinate(right, true, width, height);
    clampCoordinate(bottom, false, width, height);
    bounds.setBottomRight(QPoint(right, bottom));
    // Every coordinate was clamped to the image before being set, and normalized() swaps edges
    // that were read in reverse order.
    bounds = bounds.normalized();
}

void ClustomRect::saveJson(QJsonObject &object)
{
    object.insert(QStringLiteral("x"), bounds.left());
    object.insert(QStringLiteral("y"), bounds.top());
    object.insert(QStringLiteral("right"), bounds.right());
    object.insert(QStringLiteral("bottom"), bounds.bottom());
}

QString ClustomRect::toText()
{
    // The fields after the leading 0 are left, top, right and bottom, the same inclusive edges as
    // in the JSON form.
    return QStringLiteral("%1 %2 %3 %4 %5").arg(0).arg(bounds.left()).arg(bounds.top()).arg(bounds.right()).arg(bounds.bottom());
}

void ClustomRect::draw(QPainter *painter)
{
    applyRoiPen(painter, selected);
    painter->drawRect(bounds);
}

void ClustomRect::drawScaled(QPainter *painter, float sx, float sy)
{
    applyRoiPen(painter, selected);
    painter->drawRect(static_cast<int>(bounds.x() * sx), static_cast<int>(bounds.y() * sy),
                      static_cast<int>(bounds.width() * sx), static_cast<int>(bounds.height() * sy));
}

bool ClustomRect::equals(ROIInterface *other)
{
    // Compared through the saved JSON, so only the four edges count and selection plays no part.
    if (!other || other->type() != RoiShapeRect)
        return false;
    QJsonObject mine, theirs;
    saveJson(mine);
    other->saveJson(theirs);
    return mine == theirs;
}

bool ClustomRect::handleAt(QPoint p, int *handle)
{
    int found = -1;
    if (selected) {
        // Edge zones reach a quarter of the size: a 200 x 80 box gives 50 for the left and right
        // edges and 20 for the top and bottom.
        const int edgeX = bounds.width() / kEdgeToleranceDivisor;
        const int edgeY = bounds.height() / kEdgeToleranceDivisor;
        const int left = bounds.left(), right = bounds.right();
        const int top = bounds.top(), bottom = bounds.bottom();
        // Corners are tried before edges, and left/right before top/bottom, so where zones overlap
        // the first match wins.
        if (nearPoint(p, QPoint(left, top), kHandleTolerance))
            found = 0;
        else if (nearPoint(p, QPoint(right, top), kHandleTolerance))
            found = 2;
        else if (nearPoint(p, QPoint(left, bottom), kHandleTolerance))
            found = 5;
        else if (nearPoint(p, QPoint(right, bottom), kHandleTolerance))
            found = 7;
        else if (nearEdge(p.x(), left, p.y(), top, bottom, edgeX))
            found = 3;
        else if (nearEdge(p.x(), right, p.y(), top, bottom, edgeX))
            found = 4;
        else if (nearEdge(p.y(), top, p.x(), left, right, edgeY))
            found = 1;
        else if (nearEdge(p.y(), bottom, p.x(), left, right, edgeY))
            found = 6;
    }
    if (handle)
        *handle = found;
    return found >= 0;
}

bool ClustomRect::hitTest(QPoint p)
{
    return bounds.adjusted(-kHitMargin, -kHitMargin, kHitMargin, kHitMargin).contains(p);
}

cv::Mat ClustomRect::mask()
{
    // An empty or inverted rectangle yields an empty Mat; otherwise every pixel of the rectangle
    // belongs to the mask.
    if (bounds.width() <= 0 || bounds.height() <= 0)
        return cv::Mat();
    return cv::Mat(bounds.height(), bounds.width(), CV_8UC1, cv::Scalar(255));
}

void ClustomRect::dragHandle(int handle, QPoint previous, QPoint current)
{
    // Only the movement since the previous call is applied, so each call shifts the handle's edges
    // by the cursor step rather than setting them to the cursor; an unknown handle changes
    // nothing.
    const QPoint d = current - previous;
    switch (handle) {
    case 0:
        bounds.setTopLeft(bounds.topLeft() + d);
        break;
    case 1:
        bounds.setTop(bounds.top() + d.y());
        break;
    case 2:
        bounds.setTop(bounds.top() + d.y());
        bounds.setRight(bounds.right() + d.x());
        break;
    case 3:
        bounds.setLeft(bounds.left() + d.x());
        break;
    case 4:
        bounds.setRight(bounds.right() + d.x());
        break;
    case 5:
        bounds.setLeft(bounds.left() + d.x());
        bounds.setBottom(bounds.bottom() + d.y());
        break;
    case 6:
        bounds.setBottom(bounds.bottom() + d.y());
        break;
    case 7:
        bounds.setBottomRight(bounds.bottomRight() + d);
        break;
    default:
        break;
    }
}

void ClustomRect::nudge(int part, int step, int width, int height)
{
    static const QPoint kDirection[4] = {QPoint(0, -1), QPoint(-1, 0), QPoint(0, 1), QPoint(1, 0)};
    // A step outside 0..3 moves nothing, but the rectangle is still clamped to the image.
    if (step >= 0 && step < 4) {
        if (part == 0)
            bounds.setTopLeft(bounds.topLeft() + kDirection[step]);
        else
            bounds.setBottomRight(bounds.bottomRight() + kDirection[step]);
    }
    clampRectToImage(bounds, width, height, false);
}

void ClustomRect::move(int dx, int dy, int, int)
{
    // The image size is ignored here: the rectangle is translated without clamping.
    bounds.translate(dx, dy);
}

QList<QPoint> ClustomRect::corners()
{
    // Listed clockwise from the top-left corner.
    return {bounds.topLeft(), QPoint(bounds.right(), bounds.top()), bounds.bottomRight(),
            QPoint(bounds.left(), bounds.bottom())};
}

QString ClustomRect::displayName()
{
    return textRow(kTextRowRectangle);
}
