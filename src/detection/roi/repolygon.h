#pragma once

#include "detection/roi/roiinterface.h"

#include <array>

// A polygon ROI of up to kMaxPolygonPoints points, kept in a fixed array so
// that editing a free-hand outline allocates nothing per point.
class RePolygon : public ROIInterface
{
public:
    static constexpr int kMaxPolygonPoints = 8096;

    // The count is set by the loadText or loadJson that every creator calls next.
    RePolygon() = default;
    // A free-hand outline; at most kMaxPolygonPoints points are taken. The
    // bounding rectangle is left for updateBounds.
    RePolygon(int n, const QPoint *points);

    void loadJson(QJsonObject object) override;
    void loadText(QTextStream &stream, QJsonObject context) override;
    void saveJson(QJsonObject &object) override;
    QString toText() override;
    void draw(QPainter *painter) override;
    void drawScaled(QPainter *painter, float sx, float sy) override;
    bool equals(ROIInterface *other) override;
    // Handle i is point i.
    bool handleAt(QPoint p, int *handle) override;
    void setSelected(bool selected) override { this->selected = selected; }
    bool isSelected() override { return selected; }
    // Spans the points: width and height are the coordinate differences (not
    // + 1); with fewer than two points the first point with size 0.
    void updateBounds() override;
    // Small outlines (grown box under 80 pixels) are hit anywhere in the
    // grown box, so that they stay easy to pick on a touch screen.
    bool hitTest(QPoint p) override;
    cv::Mat mask() override;
    void dragHandle(int handle, QPoint previous, QPoint current) override;
    // part is a point index; step 0 up, 1 left, 2 down, 3 right.
    void nudge(int part, int step, int width, int height) override;
    void move(int dx, int dy, int width, int height) override;
    QPoint anchor() override { return points[0]; }
    QList<QPoint> corners() override;
    int type() override { return RoiShapePolygon; }
    QString displayName() override;
    int partCount() override { return count; }

    int pointCount() const { return count; }
    QPoint point(int i) const { return points[static_cast<size_t>(i)]; }

private:
    std::array<QPoint, kMaxPolygonPoints> points{};
    int count = 0;
    bool selected = false;
};
