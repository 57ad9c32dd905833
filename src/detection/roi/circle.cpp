/*
 * Models a ring-shaped ROI from a centre and two radii and keeps its bounding square in step with
 * them. The loaders, dragHandle() and nudge() end in sync(), which clamps the radii to 0 <= rn <=
 * r and rebuilds bounds from the centre. fitToBounds() goes the other way and derives the centre
 * and radius from bounds. Text loading unpacks both radii from one number and then clips them to
 * the image.
 */
#include "detection/roi/circle.h"

#include "detection/image/imagegeometry.h"
#include "detection/roi/roipen.h"
#include "base/texttable.h"

#include <QPainter>
#include <QTextStream>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr int kTextRowCircle = 75;
constexpr uint32_t kRadiusBits = 0xFFFF;
constexpr int kInnerRadiusShift = 16;
constexpr int kNudgeSteps[4] = {10, 1, -1, -10};

// Keeps one radius inside the image around the centre, each test working on
// what the one before left.
int fitRadius(int radius, int xc, int yc, int width, int height)
{
    // Each test works on the radius the one before left: with width 100, xc 90 and radius 20 give
    // 110 > 100, so the radius becomes 9, and only then is 9 checked against the left edge and the
    // height.
    if (xc + radius > width)
        radius = width - xc - 1;
    if (xc - radius < 0)
        radius = xc - kImageMargin;
    if (yc + radius > height)
        radius = height - yc - 1;
    if (yc - radius < 0)
        radius = yc - kImageMargin;
    return radius;
}

}  // namespace

Circle::Circle()
{
    fitToBounds();
}

void Circle::sync()
{
    // r is clamped first, so copying it into rn below can never make rn negative; r = -3 and rn =
    // 5 end as r = 0 and rn = 0.
    if (r < 0)
        r = 0;
    if (r < rn)
        rn = r;
    else if (rn < 0)
        rn = 0;
    bounds = QRect(xc - r, yc - r, 2 * r, 2 * r);
}

void Circle::fitToBounds()
{
    // A non-square rectangle gives the circle in its top-left square: bounds 100 x 60 at (0, 0)
    // yields r = 30 and centre (30, 30), and sync() then shrinks bounds to 60 x 60.
    r = std::min(bounds.width() / 2, bounds.height() / 2);
    xc = bounds.x() + r;
    yc = bounds.y() + r;
    sync();
}

void Circle::fitIntoImage(int width, int height)
{
    // Each radius is clipped against the image on its own; sync() then pulls rn back under r if
    // the inner one came out larger.
    r = fitRadius(r, xc, yc, width, height);
    rn = fitRadius(rn, xc, yc, width, height);
    sync();
}

void Circle::loadJson(QJsonObject object)
{
    xc = object.value(QStringLiteral("xc")).toInt();
    yc = object.value(QStringLiteral("yc")).toInt();
    r = object.value(QStringLiteral("r")).toInt();
    rn = object.value(QStringLiteral("rn")).toInt();
    sync();
}

void Circle::loadText(QTextStream &stream, QJsonObject context)
{
    const int width = context.value(QStringLiteral("width")).toInt();
    const int height = context.value(QStringLiteral("height")).toInt();
    xc = readRowNumber(stream);
    yc = readRowNumber(stream);
    clampCoordinate(xc, true, width, height);
    clampCoordinate(yc, false, width, height);
    // The low 16 bits hold r and the next 16 hold rn: 327710 = 5 * 65536 + 30 gives r = 30 and rn
    // = 5.
    const uint32_t radii = static_cast<uint32_t>(readRowNumber(stream));
    r = static_cast<int>(radii & kRadiusBits);
    rn = static_cast<int>((radii >> kInnerRadiusShift) & kRadiusBits);
    fitIntoImage(width, height);
}

void Circle::saveJson(QJsonObject &object)
{
    object.insert(QStringLiteral("xc"), xc);
    object.insert(QStringLiteral("yc"), yc);
    object.insert(QStringLiteral("r"), r);
    object.insert(QStringLiteral("rn"), rn);
}

QString Circle::toText()
{
    // Packs the radii the way loadText unpacks them, so rn = 5 and r = 30 give 327710; the product
    // is formed in 64 bits before it is narrowed to int.
    const int64_t radii = static_cast<int64_t>(rn) * (int64_t(1) << kInnerRadiusShift) + r;
    return QStringLiteral("%1 %2 %3 %4").arg(0).arg(xc).arg(yc).arg(static_cast<int>(radii));
}

void Circle::draw(QPainter *painter)
{
    applyRoiPen(painter, selected);
    painter->drawEllipse(bounds);
    QPen pen = painter->pen();
    pen.setColor(Qt::yellow);
    painter->setPen(pen);
    painter->drawEllipse(QRect(xc - rn, yc - rn, 2 * rn, 2 * rn));
}

void Circle::drawScaled(QPainter *painter, float sx, float sy)
{
    applyRoiPen(painter, selected);
    painter->drawEllipse(static_cast<int>(bounds.x() * sx), static_cast<int>(bounds.y() * sy),
                         static_cast<int>(bounds.width() * sx), static_cast<int>(bounds.height() * sy));
    QPen pen = painter->pen();
    pen.setColor(Qt::yellow);
    painter->setPen(pen);
    painter->drawEllipse(static_cast<int>((xc - rn) * sx), static_cast<int>((yc - rn) * sy),
                         static_cast<int>(2 * rn * sx), static_cast<int>(2 * rn * sy));
}

bool Circle::equals(ROIInterface *other)
{
    // Equality goes by the saved JSON, so the centre and both radii must match, and the selection
    // state plays no part.
    if (!other || other->type() != RoiShapeCircle)
        return false;
    QJsonObject mine, theirs;
    saveJson(mine);
    other->saveJson(theirs);
    return mine == theirs;
}

bool Circle::handleAt(QPoint p, int *handle)
{
    int found = -1;
    if (selected) {
        const int dx = p.x() - xc;
        const int dy = p.y() - yc;
        const int64_t d2 = int64_t(dx) * dx + int64_t(dy) * dy;
        const int64_t t = kHandleTolerance;
        // These are (r - t)^2 and (r + t)^2 written out: with r = 50 and t = 5 the accepted
        // squared distances run from 2025 to 3025, so only points within t of the outer circle
        // match, with no square root needed.
        const int64_t inner = int64_t(r) * (r - 2 * t) + t * t;
        const int64_t outer = int64_t(r) * (r + 2 * t) + t * t;
        if (inner <= d2 && d2 <= outer) {
            // Near an axis a point takes a side handle (1 below, 6 above, 3 left, 4 right, with y
            // growing downwards); otherwise its quadrant picks a corner handle.
            if (std::abs(dx) < kHandleTolerance)
                found = p.y() > yc ? 1 : 6;
            else if (std::abs(dy) < kHandleTolerance)
                found = p.x() < xc ? 3 : 4;
            else if (p.x() < xc && p.y() > yc)
                found = 0;
            else if (p.x() > xc && p.y() > yc)
                found = 2;
            else if (p.x() < xc && p.y() < yc)
                found = 5;
            else if (p.x() > xc && p.y() < yc)
                found = 7;
        }
    }
    if (handle)
        *handle = found;
    return found >= 0;
}

void Circle::updateBounds()
{
    fitToBounds();
}

bool Circle::hitTest(QPoint p)
{
    // Tests the bounding square plus a margin, not the disc, so points in the square's corners
    // also hit.
    return bounds.adjusted(-kHitMargin, -kHitMargin, kHitMargin, kHitMargin).contains(p);
}

cv::Mat Circle::mask()
{
    if (r <= 0)
        return cv::Mat();
    // The disc is centred at (r, r) in a 2r x 2r image, so the mask lines up with the top-left of
    // bounds.
    cv::Mat m = cv::Mat::zeros(2 * r, 2 * r, CV_8UC1);
    cv::circle(m, cv::Point(r, r), r, cv::Scalar(255), cv::FILLED, cv::LINE_8);
    // OpenCV paints a single pixel for radius 0; a full disc has no hole.
    if (rn > 0)
        cv::circle(m, cv::Point(r, r), rn, cv::Scalar(0), cv::FILLED, cv::LINE_8);
    return m;
}

void Circle::dragHandle(int, QPoint, QPoint current)
{
    const float dx = static_cast<float>(current.x() - xc);
    const float dy = static_cast<float>(current.y() - yc);
    // Any handle sets r to the cursor's distance from the centre, truncated: centre (100, 100) and
    // cursor (130, 140) give r = 50, and sync() then lowers rn if it exceeds r.
    r = static_cast<int>(std::sqrt(dx * dx + dy * dy));
    sync();
}

void Circle::nudge(int part, int step, int width, int height)
{
    if (step >= 0 && step < 4) {
        if (part == 0) {
            rn += kNudgeSteps[step];
        } else if (part == 1) {
            r += kNudgeSteps[step];
        } else {
            static const QPoint kDirection[4] = {QPoint(0, -1), QPoint(-1, 0), QPoint(0, 1), QPoint(1, 0)};
            xc += kDirection[step].x();
            yc += kDirection[step].y();
        }
    }
    // sync() runs first, so bounds reflects the new radius or centre before it is clamped to the
    // image.
    sync();
    clampRectToImage(bounds, width, height, false);
}

void Circle::move(int dx, int dy, int, int)
{
    // Only bounds moves, and the image size is not used; xc and yc follow once updateBounds()
    // derives them again.
    bounds.translate(dx, dy);
}

QList<QPoint> Circle::corners()
{
    // The four points form a square of side r about the centre, inside the circle: r = 40 gives
    // offsets of ±20.
    const int h = r / 2;
    return {QPoint(xc - h, yc - h), QPoint(xc + h, yc - h), QPoint(xc + h, yc + h), QPoint(xc - h, yc + h)};
}

QString Circle::displayName()
{
    return textRow(kTextRowCircle);
}
