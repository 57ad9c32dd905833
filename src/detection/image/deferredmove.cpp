#include "detection/image/deferredmove.h"

#include "detection/image/imagegeometry.h"

namespace {

bool separateFrames(const cv::Mat &source, const cv::Mat &target)
{
    if (source.empty() || target.size() != source.size() || target.type() != source.type())
        return false;
    return target.dataend <= source.datastart || source.dataend <= target.datastart;
}

}  // namespace

void DeferredMove::startShift(const cv::Mat &from, cv::Mat into, cv::Point by)
{
    drop();
    if (!separateFrames(from, into))
        return;
    source = from;
    target = into;
    shift = by;
}

void DeferredMove::startShiftTurn(const cv::Mat &from, cv::Mat into, cv::Point by, cv::Point about, double deg)
{
    startShift(from, into, by);
    centre = about;
    angleDeg = deg;
    turn = pending();
}

void DeferredMove::moveArea(cv::Rect area) const
{
    if (!pending())
        return;
    cv::Mat into = target;
    if (turn)
        rotateShiftImageRegion(source, into, shift, centre, angleDeg, area);
    else
        shiftImageRegion(source, into, shift, area);
}

void DeferredMove::complete()
{
    if (!pending())
        return;
    cv::Mat into = target;
    if (turn)
        rotateShiftImage(source, into, shift, centre, angleDeg);
    else
        shiftImage(source, into, shift.x, shift.y);
    drop();
}

void DeferredMove::drop()
{
    source.release();
    target.release();
    turn = false;
    angleDeg = 0.0;
    shift = cv::Point();
    centre = cv::Point();
}
