#pragma once

// Target location as it was before its angle was refined between the pixel
// grid's steps and its frame was moved straight into the view's buffer, for
// the benchmarks only: they measure the current code beside this one on the
// same work.

#include "detection/align/shapematcher.h"

#include <opencv2/core.hpp>

namespace reference {

// The search with rotation whose angle is the best of the full-resolution
// level's angle steps, scored on the pixel grid.
ShapeMatch gridSearchRotated(const EdgeShapeModel &model, const cv::Mat &image, const MatchSearchParams &params);

// The shift and turn of a frame into a newly allocated destination.
void rotateShiftImage(cv::Mat source, cv::Mat &destination, cv::Point shift, cv::Point centre, double angleDeg);

}  // namespace reference
