#pragma once

#include <opencv2/core.hpp>

#include <vector>

// A move of one frame into another (a whole-pixel shift, or that shift and
// then a turn about a centre, as shiftImage and rotateShiftImage do it),
// carried out piecewise: first the areas a reader needs, the rest only when
// the whole frame is wanted. Each area gets exactly the pixels the move of
// the whole frame gives it, and each pixel is moved once. Both frames are
// held (shared, not copied) until the move is completed or dropped; whoever
// writes either of them otherwise drops the move first.
class DeferredMove
{
public:
    // The move of `source` into `target`, a frame of the source's size and
    // type that shares no pixels with it (else nothing is pending).
    void startShift(const cv::Mat &source, cv::Mat target, cv::Point shift);
    void startShiftTurn(const cv::Mat &source, cv::Mat target, cv::Point shift, cv::Point centre,
                        double angleDeg);

    bool pending() const { return !source.empty(); }
    // True when the move writes into `frame`'s pixels.
    bool writesInto(const cv::Mat &frame) const { return pending() && frame.data == target.data; }

    // The areas (cut to the frame) of the target, moved: where they overlap
    // each other or what was moved before, once. The move stays pending for
    // the rest.
    void moveAreas(const std::vector<cv::Rect> &areas);
    // The whole target, moved; nothing is pending afterwards.
    void complete();
    void drop();

private:
    cv::Mat source;
    cv::Mat target;
    cv::Point shift;
    cv::Point centre;
    double angleDeg = 0.0;
    bool turn = false;
    // Parts of the target already moved, none overlapping another.
    std::vector<cv::Rect> moved;

    void movePart(cv::Rect part);
};
