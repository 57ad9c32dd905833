#pragma once

// The move of a region of a frame as it was before 8-bit frames were
// resampled straight from the warp's fixed-point positions: those positions
// written into maps and handed to cv::remap. For the benchmarks only, to
// measure the current move beside it on the same work.

#include <opencv2/core.hpp>

namespace reference {

// The part `region` of the frame shifted by `shift`, then turned by
// angleDeg about `centre`, written into `destination` (a frame of the
// source's size and type) with exactly warpAffine's pixels.
void rotateShiftImageRegionByMaps(const cv::Mat &source, cv::Mat &destination, cv::Point shift, cv::Point centre,
                                  double angleDeg, cv::Rect region);

}  // namespace reference
