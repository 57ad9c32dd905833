/*
 * Divides a time range into at most 24 buckets and counts OK and NG mould cycles into them. A
 * BucketSet gives CycleCounter the range start and bucket length, while countedBuckets, taken from
 * the query, fixes how many buckets it fills. add places each item by whole seconds since the
 * range start. Only consecutive items with the same round start fold into one cycle, so items must
 * come grouped by round start.
 */
#include "results/resultstatistics.h"

#include <cmath>
#include <limits>

namespace {

constexpr qint64 kSecondsPerHour = 3600;
constexpr int kMaxBuckets = 24;
constexpr char kLabelFormat[] = "MM-dd hh:mm:ss";
constexpr qint64 kMsPerSecond = 1000;

QString label(const QDateTime &t)
{
    return t.toString(QString::fromLatin1(kLabelFormat));
}

// Whole hours started by `seconds`.
qint64 startedHours(qint64 seconds)
{
    // Ceiling division: 3600 s gives 1 hour, 3601 s gives 2, and zero or a negative span gives 0.
    return seconds <= 0 ? 0 : (seconds + kSecondsPerHour - 1) / kSecondsPerHour;
}

// Whole seconds from `fromMs` to `toMs`, truncated toward zero as
// QDateTime::secsTo does.
qint64 wholeSeconds(qint64 fromMs, qint64 toMs)
{
    // C++ integer division truncates toward zero: -1500 ms gives 0, not -1, so such an item still
    // lands in bucket 0.
    return (toMs - fromMs) / kMsPerSecond;
}

}  // namespace

BucketSet bucketsForRange(const QDateTime &start, const QDateTime &end)
{
    BucketSet set;
    set.rangeStart = start;
    set.rangeEnd = end;
    const qint64 s = start.secsTo(end);
    const qint64 n = startedHours(s);
    qint64 inLoop = 0;
    // Example: 30 hours is 108000 s, so n = 30 > 24, lengthS = 4500 s and 23 buckets come from the
    // loop. 5 hours 10 minutes gives n = 6: hour buckets, 5 from the loop.
    if (n > kMaxBuckets) {
        set.lengthS = double(s) / kMaxBuckets;
        inLoop = kMaxBuckets - 1;
    } else {
        set.lengthS = kSecondsPerHour;
        inLoop = qMax<qint64>(0, n - 1);
    }
    // The step is truncated to whole seconds. The last end label is the range end itself, not the
    // start plus the step count.
    const qint64 step = qint64(set.lengthS);
    QDateTime t = start;
    for (qint64 i = 0; i < inLoop; ++i) {
        set.startLabels << label(t);
        set.endLabels << label(t.addSecs(step));
        t = t.addSecs(step);
    }
    // The last bucket is added outside the loop, so even a zero or negative range gets one bucket
    // from start to end.
    set.startLabels << label(t);
    set.endLabels << label(end);
    return set;
}

BucketSet bucketsForDay(const QDate &day)
{
    BucketSet set;
    set.rangeStart = QDateTime(day, QTime(0, 0));
    set.rangeEnd = QDateTime(day.addDays(1), QTime(0, 0));
    // A 25-hour day gives a step of 3750 s: start labels move by the step, while each end label
    // stays one hour after its start.
    const qint64 step = set.rangeStart.secsTo(set.rangeEnd) / kMaxBuckets;
    set.lengthS = double(step);
    QDateTime t = set.rangeStart;
    for (int i = 0; i < kMaxBuckets; ++i) {
        set.startLabels << label(t);
        set.endLabels << label(t.addSecs(kSecondsPerHour));
        t = t.addSecs(step);
    }
    return set;
}

int countedBuckets(const ResultQuery &query)
{
    if (!query.start.isValid() || !query.end.isValid())
        return 0;
    // Example: 10:00 to 12:30 is 9000 s, giving 3. The counter's bucket count follows the query's
    // range even when the buckets came from bucketsForDay.
    return int(qMin<qint64>(kMaxBuckets, startedHours(query.start.secsTo(query.end))));
}

CycleCounter::CycleCounter(const ResultQuery &query, const BucketSet &buckets)
    : filter(query)
    , rangeStartMs(buckets.rangeStart.toMSecsSinceEpoch())
    , bucketLengthS(buckets.lengthS)
    , bucketCount(countedBuckets(query))
{
    for (int i = 0; i < bucketCount; ++i) {
        counts.okCounts.append(0);
        counts.ngCounts.append(0);
    }
}

void CycleCounter::add(const ResultKey &key, const RoiResultItem &item)
{
    if ((filter.camera != -1 && filter.camera != key.camera) || (filter.detect != -1 && filter.detect != key.detect)
        || (filter.region != -1 && filter.region != key.roi))
        return;
    if (bucketLengthS <= 0)
        return;
    // Example: with lengthS 4500, an item 9000.9 s after the start has 9000 whole seconds, and
    // floor(2.0) puts it in bucket 2.
    const double f = std::floor(double(wholeSeconds(rangeStartMs, item.roundStartMs)) / bucketLengthS);
    if (f < 0 || f >= bucketCount)
        return;
    const int bucket = int(f);
    const bool ng = item.ok == 0;
    // A further item of the open cycle can only turn it from OK to NG. It moves the cycle's single
    // count from the OK bucket to the NG bucket and raises ng once; total is not raised again.
    if (groupOpen && item.roundStartMs == groupRoundStartMs) {
        if (ng && !groupNg) {
            --counts.okCounts[bucket];
            ++counts.ngCounts[bucket];
            groupNg = true;
            ++counts.ng;
        }
        return;
    }
    // A new round start opens a new cycle. A filtered-out or out-of-range item returns earlier and
    // does not close the open cycle.
    groupOpen = true;
    groupRoundStartMs = item.roundStartMs;
    ++counts.total;
    groupNg = ng;
    if (ng) {
        ++counts.ngCounts[bucket];
        ++counts.ng;
    } else {
        ++counts.okCounts[bucket];
    }
}

CycleStatistics CycleCounter::result() const
{
    CycleStatistics out = counts;
    // 3 NG out of 40 gives 7.5. With no cycles the rate is NaN rather than 0.
    out.ngRate = out.total > 0 ? out.ng * 100.0 / out.total : std::numeric_limits<double>::quiet_NaN();
    return out;
}
