/*
 * Shared helpers of the ROI shapes: createRoiShape turns a stored type into a new, empty shape,
 * readRowNumber pulls the integers of a stored row one at a time, and applyRoiPen sets the pen
 * every shape draws with.
 */
#include "detection/roi/roiinterface.h"

#include "detection/roi/circle.h"
#include "detection/roi/clustomrect.h"
#include "detection/roi/repolygon.h"
#include "detection/roi/roipen.h"

#include <QPainter>
#include <QPen>
#include <QTextStream>

namespace {
constexpr int kRoiPenWidth = 3;
}

ROIInterface *createRoiShape(int type)
{
    switch (type) {
    case RoiShapePolygon:
        return new RePolygon();
    case RoiShapeCircle:
        return new Circle();
    default:
        return new ClustomRect();
    }
}

int readRowNumber(QTextStream &stream)
{
    if (stream.status() != QTextStream::Ok)
        return 0;
    int value = 0;
    stream >> value;
    return stream.status() == QTextStream::Ok ? value : 0;
}

void applyRoiPen(QPainter *painter, bool selected)
{
    QPen pen = painter->pen();
    pen.setWidth(kRoiPenWidth);
    // An unselected shape keeps the painter's current colour.
    if (selected)
        pen.setColor(Qt::magenta);
    painter->setPen(pen);
}
