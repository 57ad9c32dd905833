#pragma once

#include <QtGlobal>

#include <atomic>

// How far a long job (a copy, a download) has come: the job counts on its
// worker thread, a progress bar reads on the interface thread. Units are
// the job's own (bytes); a total of 0 means the size is not known.
class JobProgress
{
public:
    static constexpr int kUnknown = -1;
    static constexpr int kWhole = 1000;

    void setTotal(qint64 units) { totalUnits.store(qMax<qint64>(units, 0), std::memory_order_relaxed); }
    void setDone(qint64 units) { doneUnits.store(units, std::memory_order_relaxed); }
    void add(qint64 units) { doneUnits.fetch_add(units, std::memory_order_relaxed); }

    qint64 total() const { return totalUnits.load(std::memory_order_relaxed); }
    qint64 done() const { return doneUnits.load(std::memory_order_relaxed); }

    // The share done in thousandths (0 to kWhole), or kUnknown without a
    // total.
    int share() const
    {
        const qint64 all = total();
        if (all <= 0)
            return kUnknown;
        return static_cast<int>(qBound<qint64>(0, done() * kWhole / all, kWhole));
    }

private:
    std::atomic<qint64> totalUnits{0};
    std::atomic<qint64> doneUnits{0};
};
