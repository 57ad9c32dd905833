#include "detection/image/imagegeometry.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace {

// A destination that already has the source's geometry is written in its
// own buffer, so whoever holds that buffer sees the result and no frame is
// allocated; never one that shares pixels with the source.
bool writableInto(const cv::Mat &destination, const cv::Mat &source)
{
    if (destination.size() != source.size() || destination.type() != source.type())
        return false;
    const bool overlap = destination.datastart < source.dataend && source.datastart < destination.dataend;
    return !overlap;
}

int limitTolerance(int tolerance)
{
    return std::clamp(tolerance, kMinPickTolerance, kMaxPickTolerance);
}

int cutInto(int v, int upper)
{
    if (v <= kImageMargin - 1)
        return kImageMargin;
    return v > upper ? upper : v;
}

}  // namespace

void clampCoordinate(int &v, bool isX, int width, int height)
{
    if (v <= kImageMargin - 1) {
        v = kImageMargin;
        return;
    }
    const int upper = (isX ? width : height) - kImageMargin;
    if (v > upper)
        v = upper;
}

void clampCoordinate(int *v, bool isX, int width, int height)
{
    if (v)
        clampCoordinate(*v, isX, width, height);
}

void clampRectToImage(QRect &rect, int width, int height, bool shift)
{
    int left = rect.left(), right = rect.right();
    int top = rect.top(), bottom = rect.bottom();
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
    const int a = width - kImageMargin;
    const int b = height - kImageMargin;

    if (shift) {
        if (left < kImageMargin) {
            right += kImageMargin - left;
            left = kImageMargin;
        }
        if (top < kImageMargin) {
            bottom += kImageMargin - top;
            top = kImageMargin;
        }
        if (right > a) {
            left += a - right;
            right = a;
        }
        if (bottom > b) {
            top += b - bottom;
            bottom = b;
        }
        // A rectangle larger than the image would now stick out on the left
        // or top; cut it there rather than hand a frame-leaving ROI on.
        left = std::max(left, kImageMargin);
        top = std::max(top, kImageMargin);
    } else {
        left = cutInto(left, a);
        right = cutInto(right, a);
        top = cutInto(top, b);
        bottom = cutInto(bottom, b);
    }
    rect.setTopLeft(QPoint(left, top));
    rect.setBottomRight(QPoint(right, bottom));
}

void clampRectToImage(QRect *rect, int width, int height, bool shift)
{
    if (rect)
        clampRectToImage(*rect, width, height, shift);
}

bool isNear(int a, int b, int tolerance)
{
    return std::abs(a - b) < limitTolerance(tolerance);
}

bool nearEdge(int a, int b, int c, int lo, int hi, int tolerance)
{
    return isNear(a, b, tolerance) && lo <= c && c <= hi;
}

bool nearPoint(QPoint p, QPoint q, int tolerance)
{
    const int t = limitTolerance(tolerance);
    return std::abs(p.x() - q.x()) < t && std::abs(p.y() - q.y()) < t;
}

cv::Rect rectInsideImage(const cv::Rect &rect, int width, int height)
{
    if (rect.width <= 0 || rect.height <= 0 || width <= 0 || height <= 0)
        return cv::Rect();
    const cv::Rect inside = rect & cv::Rect(0, 0, width, height);
    return inside.width > 0 && inside.height > 0 ? inside : cv::Rect();
}

cv::Rect rectInsideImage(const QRect &rect, int width, int height)
{
    return rectInsideImage(cv::Rect(rect.x(), rect.y(), rect.width(), rect.height()), width, height);
}

void shiftImage(cv::Mat source, cv::Mat &destination, int dx, int dy)
{
    if (!writableInto(destination, source))
        destination = cv::Mat(source.size(), source.type());
    destination.setTo(0);
    const cv::Rect from = rectInsideImage(cv::Rect(-dx, -dy, source.cols, source.rows), source.cols,
                                          source.rows);
    if (!from.empty())
        source(from).copyTo(destination(from + cv::Point(dx, dy)));
}

void rotateShiftImage(cv::Mat source, cv::Mat &destination, cv::Point shift, cv::Point centre,
                      double angleDeg)
{
    if (source.empty()) {
        destination = cv::Mat();
        return;
    }
    // Shift, then turn about `centre`, as one warp of the frame itself: the
    // same pixels as shifting and turning a canvas padded by the diagonal
    // and cutting the frame back out, without the work on the padding.
    cv::Mat move = cv::getRotationMatrix2D(
        cv::Point2f(static_cast<float>(centre.x), static_cast<float>(centre.y)), angleDeg, 1.0);
    move.at<double>(0, 2) += move.at<double>(0, 0) * shift.x + move.at<double>(0, 1) * shift.y;
    move.at<double>(1, 2) += move.at<double>(1, 0) * shift.x + move.at<double>(1, 1) * shift.y;
    if (!writableInto(destination, source))
        destination = cv::Mat(source.size(), source.type());
    cv::warpAffine(source, destination, move, source.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                   cv::Scalar(0));
}
