#pragma once

#include <opencv2/core.hpp>

// Where target location found a position's target in the latest check, in
// pixels of the frame it searched (the angle-corrected one). Location moves
// the frame by taughtCentre - foundCentre before the ROIs are inspected.
struct LocateResult {
    bool searched = false;   // location ran: on, trained, on a usable frame
    bool found = false;      // the target agreed with the model well enough
    cv::Point taughtCentre;  // where the target was taught
    cv::Point foundCentre;   // where it is now (the taught centre when not found)
    cv::Size size;           // of the taught target region
    double angle = 0.0;      // its turn in degrees, clockwise on screen; 0 without rotation search
    int scorePercent = 0;    // agreement of the best place with the model, 0..100
};
