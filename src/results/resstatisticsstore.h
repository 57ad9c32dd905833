#pragma once

// The hourly result counters kept in "ResStatistics.db". (At this stage
// only the object the main window creates: the day check and the counting
// do nothing yet.)
class ResStatisticsStore
{
public:
    // Day roll-over of the hourly counters.
    void CheckDate() {}
    // One result of a camera and position in a clock hour.
    void AddResult(int /*hour*/, bool /*ok*/, int /*camera*/, int /*detect*/) {}
};

// The one instance, created by the main window after the image folders.
extern ResStatisticsStore *gpResStatisticsStore;
