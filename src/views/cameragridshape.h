#pragma once

#include <QList>

// How the enabled cameras stand in the grid: up to three in one row, four
// to six two per row, seven and eight three per row. The per-ROI result
// table stands beside a view when there is one camera or more than three,
// below it for two or three.
struct CameraGridShape {
    int perRow = 0;
    bool reportBeside = false;
    QList<int> rows;  // panels in each row, top to bottom
};

CameraGridShape cameraGridShape(int enabledCameras);
