#pragma once

#include <QList>
#include <QString>

// Hourly OK and NG counts of one row of table resstatistics: index h counts
// the results recorded during clock hour h.
struct CounterRecord {
    QList<int> value1;  // OK, 24 entries
    QList<int> value2;  // NG, 24 entries
};

// One camera's counts: its own row (all positions, row name D8) and one
// row per detection position.
struct CameraCounters {
    CounterRecord total;
    QList<CounterRecord> positions;  // 8
};

// All cameras' counts and the all-cameras counters (row name C8).
struct CounterSet {
    CameraCounters allCameras;
    QList<CameraCounters> cameras;  // 8

    // The row of camera c (8: all cameras) and position p (8: the camera's
    // own row).
    CounterRecord &row(int camera, int position);
    const CounterRecord &row(int camera, int position) const;
};

constexpr int kCounterHours = 24;
constexpr int kCounterCameras = 8;
constexpr int kCounterPositions = 8;
constexpr int kAllIndex = 8;  // "all cameras" / "all positions" in row names

// Every row of 24 zeros, for all 8 cameras and positions.
void clearCounters(CounterSet &set);
// Each camera's own row becomes the sum of its position rows, each
// all-cameras position row the sum over the cameras, and the all-cameras
// own row the sum of its position rows.
void sumCounters(CounterSet &set);

// Row name 'C<c>_D<p>'.
QString counterRowName(int camera, int position);
// The rows a store with `cameras` cameras and `positions` positions in use
// reads and writes, in their order: for each camera and then camera 8, its
// positions and then position 8.
QList<QPair<int, int>> counterRowsInUse(int cameras, int positions);

// "n n n ... " with one space after each of the 24 numbers.
QString counterText(const QList<int> &values);
// Up to 24 numbers from the front of the text; the rest stay 0.
QList<int> countersFromText(const QString &text);
