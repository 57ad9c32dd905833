#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

// The production counters: cycles and NG cycles, per camera and overall.
// OK counts are always total minus NG. They survive restarts in
// "count.txt": the 18 numbers camera 1 total, camera 1 NG, ..., camera 8
// NG, overall total, overall NG, each followed by one space, no line end.
struct ProductionCounters {
    static constexpr int kCameras = 8;
    static constexpr int kValues = 2 * kCameras + 2;
    // A camera count outside 0..kMaxCameraCount in the file is corrupt.
    static constexpr int32_t kMaxCameraCount = 100000000;

    int32_t cameraTotal[kCameras];
    int32_t cameraNg[kCameras];
    int32_t total;
    int32_t ng;

    QByteArray toText() const;
    // Missing or unreadable numbers and corrupt camera counts read as 0; the
    // overall counts are taken as they stand.
    static ProductionCounters fromText(const QByteArray &text);
    // Why `text` is no whole set of counters (not 18 numbers, a number out
    // of its range); empty when it is one.
    static QString problemOf(const QByteArray &text);
};

// One more counted cycle; a count at its largest stays there rather than
// wrapping to a negative one.
void countUp(int32_t &count);

constexpr char kCountFile[] = "count.txt";

// All 0 when the file cannot be read.
ProductionCounters readCountFile(const QString &path = QString::fromLatin1(kCountFile));
// The counters the program starts with. A damaged file (garbage, empty,
// cut) is never counted on and never overwritten: it is kept aside under
// its time, the operator is told, and counting starts again from 0. A
// missing file is a first start.
ProductionCounters takeCountFile(const QString &path = QString::fromLatin1(kCountFile));
// Where the counters go while "count.txt" at `path` cannot be written (a
// read-only or full working folder): a file outside the working folder, in
// the program's own data folder, named after the file's absolute path; empty
// when there is no such folder.
QString spareCountFile(const QString &path = QString::fromLatin1(kCountFile));
// Replaces the file in one step; false (file unchanged) on failure.
bool writeCountFile(const ProductionCounters &counters, const QString &path = QString::fromLatin1(kCountFile));
