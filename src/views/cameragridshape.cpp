/*
 * Works out how many camera panels stand in each grid row, and whether the result table stands
 * beside a panel.
 */
#include "views/cameragridshape.h"

#include <cmath>

namespace {

constexpr int kOneRowMax = 3;
constexpr int kTwoPerRowMax = 6;

}  // namespace

CameraGridShape cameraGridShape(int enabledCameras)
{
    CameraGridShape shape;
    const int n = qMax(0, enabledCameras);
    if (n == 0)
        return shape;
    // Five cameras: floor(sqrt(5)) = 2 per row, so the rows are 2, 2, 1. Seven: ceil(sqrt(7)) = 3,
    // so the rows are 3, 3, 1.
    if (n <= kOneRowMax)
        shape.perRow = n;
    else if (n <= kTwoPerRowMax)
        shape.perRow = static_cast<int>(std::floor(std::sqrt(double(n))));
    else
        shape.perRow = static_cast<int>(std::ceil(std::sqrt(double(n))));
    shape.reportBeside = n == 1 || n > kOneRowMax;
    for (int left = n; left > 0; left -= shape.perRow)
        shape.rows << qMin(left, shape.perRow);
    return shape;
}
