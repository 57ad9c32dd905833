#pragma once

#include "results/resultrecords.h"

#include <QDateTime>
#include <QList>
#include <QStringList>

// The division of a time range into at most 24 buckets, with the start and
// end label of each ("MM-dd hh:mm:ss"). A time t is in bucket
// floor((t - rangeStart, whole seconds) / lengthS).
struct BucketSet {
    double lengthS = 3600;
    QDateTime rangeStart;
    QDateTime rangeEnd;
    QStringList startLabels;
    QStringList endLabels;
};

// One bucket per started hour up to 24 hours; beyond, 24 equal buckets.
// The last bucket always ends at the range end.
BucketSet bucketsForRange(const QDateTime &start, const QDateTime &end);
// The 24 hours of a day (a day of 23 or 25 hours gets buckets of its
// length / 24, still labelled an hour long).
BucketSet bucketsForDay(const QDate &day);

// OK and NG mould cycles per bucket, their totals and the NG rate in
// percent (not a number when no cycle was counted).
struct CycleStatistics {
    QList<int> okCounts;
    QList<int> ngCounts;
    int total = 0;
    int ng = 0;
    double ngRate = 0;
};

// Counts mould cycles from per-ROI results given in key order. Items of one
// round start are one cycle; it counts NG when any of its items passing the
// filter is NG. Items whose camera, position or ROI index the query filters
// out, or whose round start falls outside the buckets, are skipped.
class CycleCounter
{
public:
    CycleCounter(const ResultQuery &query, const BucketSet &buckets);

    void add(const ResultKey &key, const RoiResultItem &item);
    CycleStatistics result() const;

private:
    ResultQuery filter;
    qint64 rangeStartMs = 0;
    double bucketLengthS = 0;
    int bucketCount = 0;
    CycleStatistics counts;
    bool groupOpen = false;
    qint64 groupRoundStartMs = 0;
    bool groupNg = false;
};

// The number of buckets the counts of a query's range have: one per started
// hour, at most 24.
int countedBuckets(const ResultQuery &query);
