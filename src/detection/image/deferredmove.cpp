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

void DeferredMove::movePart(cv::Rect part)
{
    cv::Mat into = target;
    if (turn)
        rotateShiftImageRegion(source, into, shift, centre, angleDeg, part);
    else
        shiftImageRegion(source, into, shift, part);
}

void DeferredMove::moveAreas(const std::vector<cv::Rect> &areas)
{
    if (!pending())
        return;
    std::vector<cv::Rect> inside;
    inside.reserve(areas.size());
    for (const cv::Rect &area : areas)
        inside.push_back(rectInsideImage(area, target.cols, target.rows));
    // Areas of tools that overlap, or that were moved for a reader before,
    // are moved once.
    const std::vector<cv::Rect> parts = disjointParts(inside, moved);
    for (const cv::Rect &part : parts)
        movePart(part);
    moved.insert(moved.end(), parts.begin(), parts.end());
}

void DeferredMove::complete()
{
    if (!pending())
        return;
    if (moved.empty()) {
        cv::Mat into = target;
        if (turn)
            rotateShiftImage(source, into, shift, centre, angleDeg);
        else
            shiftImage(source, into, shift.x, shift.y);
    } else {
        for (const cv::Rect &part : disjointParts({cv::Rect(cv::Point(), target.size())}, moved))
            movePart(part);
    }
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
    moved.clear();
}
