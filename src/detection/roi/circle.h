#pragma once

#include "detection/roi/roiinterface.h"

// A ring-shaped ROI between the inner radius rn and the outer radius r about
// (xc, yc); rn = 0 makes it a full disc. In the text form both radii share one
// number (rn * 65536 + r), so each must stay within 0..65535.
class Circle : public ROIInterface
{
public:
    Circle();

    void loadJson(QJsonObject object) override;
    void loadText(QTextStream &stream, QJsonObject context) override;
    void saveJson(QJsonObject &object) override;
    QString toText() override;
    void draw(QPainter *painter) override;
    void drawScaled(QPainter *painter, float sx, float sy) override;
    bool equals(ROIInterface *other) override;
    // Only points near the outer circle match. Handles 0, 1, 2 lie below the
    // centre and 5, 6, 7 above it; the drag does not depend on the handle.
    bool handleAt(QPoint p, int *handle) override;
    void setSelected(bool selected) override { this->selected = selected; }
    bool isSelected() override { return selected; }
    // Fits the circle to the bounding rectangle (after a move).
    void updateBounds() override;
    bool hitTest(QPoint p) override;
    cv::Mat mask() override;
    void dragHandle(int handle, QPoint previous, QPoint current) override;
    // part 0 changes rn, part 1 changes r (by +10, +1, -1, -10 for steps 0..3);
    // any other part moves the centre (step 0 up, 1 left, 2 down, 3 right).
    void nudge(int part, int step, int width, int height) override;
    void move(int dx, int dy, int width, int height) override;
    QPoint anchor() override { return bounds.topLeft(); }
    QList<QPoint> corners() override;
    int type() override { return RoiShapeCircle; }
    QString displayName() override;
    int partCount() override { return 3; }

    int xc = 0;
    int yc = 0;
    int r = 0;
    int rn = 0;

private:
    void sync();
    void fitToBounds();
    void fitIntoImage(int width, int height);

    bool selected = false;
};
