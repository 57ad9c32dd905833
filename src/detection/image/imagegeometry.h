#pragma once

#include <QPoint>
#include <QRect>

#include <opencv2/core.hpp>

#include <vector>

// Geometry shared by the ROI shapes, the detection engine and the camera
// views. Every ROI keeps a 3-pixel margin inside the image: the outermost
// pixels are where lens shading and sensor edges make grey values unreliable.
constexpr int kImageMargin = 3;

// Pick tolerances are kept within 3..50 pixels so that a handle stays
// reachable on tiny shapes and does not swallow neighbours on large ones.
constexpr int kMinPickTolerance = 3;
constexpr int kMaxPickTolerance = 50;

// v at most 2 becomes 3; otherwise v is limited to (width if isX, else
// height) minus 3.
void clampCoordinate(int &v, bool isX, int width, int height);
void clampCoordinate(int *v, bool isX, int width, int height);

// Brings the rectangle (normalised first) inside the image with the 3-pixel
// margin. shift = true moves it keeping its size; a rectangle too large for
// the image is then cut as well, so the result always lies in the image.
// shift = false cuts each edge.
void clampRectToImage(QRect &rect, int width, int height, bool shift);
void clampRectToImage(QRect *rect, int width, int height, bool shift);

// |a - b| below the tolerance (limited to 3..50).
bool isNear(int a, int b, int tolerance);
// isNear(a, b) and lo <= c <= hi.
bool nearEdge(int a, int b, int c, int lo, int hi, int tolerance);
// Both the x and the y distance below the tolerance (limited to 3..50).
bool nearPoint(QPoint p, QPoint q, int tolerance);

// The part of rect that lies in an image of the given size, as an OpenCV
// rectangle; empty when nothing does (also for inverted rectangles). Every
// cut-out of a frame goes through here, so a damaged ROI never makes
// OpenCV throw.
cv::Rect rectInsideImage(const QRect &rect, int width, int height);
cv::Rect rectInsideImage(const cv::Rect &rect, int width, int height);

// destination(x, y) := source(x - dx, y - dy), 0 where that lies outside.
// A destination of the source's size and type that shares no pixels with it
// is written in its own buffer; any other is allocated anew.
void shiftImage(cv::Mat source, cv::Mat &destination, int dx, int dy);

// Shifts the source by `shift`, then turns it by angleDeg (counter-clockwise
// on screen for a positive angle) about `centre`, on a padded canvas so that
// corners are not lost during the turn; the destination gets the source size
// and is written as shiftImage writes it.
void rotateShiftImage(cv::Mat source, cv::Mat &destination, cv::Point shift, cv::Point centre,
                      double angleDeg);

// Only the part `region` (cut to the frame) of what shiftImage and
// rotateShiftImage write, with exactly the pixels they give it: a reader
// that needs a few areas of a moved frame moves only those. The destination
// must already be a frame of the source's size and type that shares no
// pixels with it; anything else is left as it is.
void shiftImageRegion(const cv::Mat &source, cv::Mat &destination, cv::Point shift, cv::Rect region);
void rotateShiftImageRegion(const cv::Mat &source, cv::Mat &destination, cv::Point shift, cv::Point centre,
                            double angleDeg, cv::Rect region);

// Rectangles, none overlapping another, that cover every pixel of the
// `included` rectangles that no `excluded` one covers: areas of a frame
// that overlap are then worked on once, and what was done before is left
// out. Cut in bands of rows; neighbouring bands of the same columns are one
// rectangle.
std::vector<cv::Rect> disjointParts(const std::vector<cv::Rect> &included, const std::vector<cv::Rect> &excluded);
