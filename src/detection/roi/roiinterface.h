#pragma once

#include <QJsonObject>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

#include <opencv2/core.hpp>

class QPainter;
class QTextStream;

// The stored shape type of a ROI. Any other stored value is created as a
// rectangle.
enum RoiShapeType {
    RoiShapeRect = 1,
    RoiShapePolygon = 2,
    RoiShapeCircle = 4,
};

// Handle and selection distances of the mouse editing, in image pixels.
constexpr int kHandleTolerance = 20;
constexpr int kHitMargin = 20;

// One region of interest drawn on a camera image. Coordinates are integer
// pixels, x to the right and y downward; every width and height argument is
// the size of the camera image. Shapes are plain objects used in the GUI
// thread only and owned by the detection record that lists them.
//
// Two serial forms: the text form stored in the detection record's rows
// (its first number, the point count, is read by the record loader and
// handed in as "pointCount" of the context, together with the image
// "width" and "height"), and a JSON object used to copy and compare shapes.
class ROIInterface
{
public:
    ROIInterface() = default;
    virtual ~ROIInterface() = default;
    ROIInterface(const ROIInterface &) = delete;
    ROIInterface &operator=(const ROIInterface &) = delete;

    virtual void loadJson(QJsonObject object) = 0;
    virtual void loadText(QTextStream &stream, QJsonObject context) = 0;
    virtual void saveJson(QJsonObject &object) = 0;
    virtual QString toText() = 0;
    // The pen is the painter's pen at width 3, magenta while selected; it
    // stays set on the painter afterwards.
    virtual void draw(QPainter *painter) = 0;
    virtual void drawScaled(QPainter *painter, float sx, float sy) = 0;
    virtual bool equals(ROIInterface *other) = 0;
    // false and -1 unless the shape is selected and p is on a handle.
    virtual bool handleAt(QPoint p, int *handle) = 0;
    virtual void setSelected(bool selected) = 0;
    virtual bool isSelected() = 0;
    virtual void updateBounds() = 0;
    virtual bool hitTest(QPoint p) = 0;
    // 8-bit, bounding-rectangle size, 255 inside the shape. Empty for a
    // shape without area.
    virtual cv::Mat mask() = 0;
    virtual void dragHandle(int handle, QPoint previous, QPoint current) = 0;
    // step: 0 "+10", 1 "+1", 2 "-1", 3 "-10" (see each shape for its meaning)
    virtual void nudge(int part, int step, int width, int height) = 0;
    virtual void move(int dx, int dy, int width, int height) = 0;
    virtual QPoint anchor() = 0;
    virtual QList<QPoint> corners() = 0;
    virtual int type() = 0;
    virtual QString displayName() = 0;
    virtual int partCount() = 0;

    QRect bounds = QRect(0, 0, 0, 0);
};

// A new, empty shape: 2 a polygon, 4 a circle, anything else a rectangle.
ROIInterface *createRoiShape(int type);

// Reads the next decimal integer of a stored row. Once a token is missing or
// not a number, this and every later read of the stream give 0.
int readRowNumber(QTextStream &stream);
