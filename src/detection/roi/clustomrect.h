#pragma once

#include "detection/roi/roiinterface.h"

// A rectangular ROI: the bounding rectangle is the shape.
// Handles: 0 top-left, 1 top, 2 top-right, 3 left, 4 right, 5 bottom-left,
// 6 bottom, 7 bottom-right.
class ClustomRect : public ROIInterface
{
public:
    ClustomRect() = default;

    void loadJson(QJsonObject object) override;
    void loadText(QTextStream &stream, QJsonObject context) override;
    void saveJson(QJsonObject &object) override;
    QString toText() override;
    void draw(QPainter *painter) override;
    void drawScaled(QPainter *painter, float sx, float sy) override;
    bool equals(ROIInterface *other) override;
    bool handleAt(QPoint p, int *handle) override;
    void setSelected(bool selected) override { this->selected = selected; }
    bool isSelected() override { return selected; }
    void updateBounds() override {}
    bool hitTest(QPoint p) override;
    cv::Mat mask() override;
    void dragHandle(int handle, QPoint previous, QPoint current) override;
    // part 0 moves the top-left corner, any other the bottom-right corner,
    // one pixel: step 0 up, 1 left, 2 down, 3 right.
    void nudge(int part, int step, int width, int height) override;
    void move(int dx, int dy, int width, int height) override;
    QPoint anchor() override { return bounds.topLeft(); }
    QList<QPoint> corners() override;
    int type() override { return RoiShapeRect; }
    QString displayName() override;
    int partCount() override { return 2; }

private:
    bool selected = false;
};
