#pragma once

#include <QString>
#include <QtGlobal>

// Where the cycle's events go besides the screen: the operation log, the
// publishing link (a cycle begins, ends, is counted) and the result store
// (the day changes). The results themselves reach the store and its hourly
// counters as rows, from the camera stations.
class CycleRecords
{
public:
    virtual ~CycleRecords() = default;

    // A line of the operation log (also published).
    virtual void record(const QString &line) = 0;

    // A business cycle begins (its start in seconds since the epoch) or
    // detection stops.
    virtual void cycleBegan(qint64 startSecs) = 0;
    virtual void cycleEnded() = 0;
    // A cycle was counted: the publishing link sends its result.
    virtual void cycleCounted() = 0;
    // The result store rolls over to a new day when one began.
    virtual void checkResultDate() = 0;
};
