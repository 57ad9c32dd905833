#pragma once

#include <opencv2/core.hpp>

// Grey pictures of a mould as a simulated camera sees it, drawn from
// nothing: the moving half's steel plate with guide pillars, screws, the
// sprue and runner and one cavity with its ejector pins; and the same mould
// with a moulded part left in the cavity.
struct DemoMould {
    cv::Mat empty;     // CV_8UC1, kDemoFrame
    cv::Mat partLeft;  // the same with a part in the cavity
    cv::Rect cavity;   // the cavity's bounding rectangle in the frame
};

// The simulated cameras' frame size.
const cv::Size kDemoFrame(1920, 1080);

// Each camera sees the mould a little differently (position of the cavity,
// lighting), so the two views are told apart.
DemoMould drawDemoMould(int camera);
