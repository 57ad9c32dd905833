#pragma once

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QVector>

// One evaluated ROI of a stored row, laid out by the detection engine: the
// tool type first, then the tool's numbers (empty for the area tools).
using RoiDetailRow = QList<int>;

// The result row of one camera's detection, assembled by the cycle (camera,
// cycle start) and the detection (position, time, verdicts).
struct RoundRecord {
    int camera = 0;
    int detect = 0;
    QDateTime roundStart;
    QDateTime detectStart;
    int result = 0;                 // 1 camera OK, 0 NG
    QList<RoiDetailRow> roiDetail;  // one per evaluated ROI
    QList<int> roiResult;           // one OK flag (1/0) per evaluated ROI
    QString description;
};

// Whether a row counts in the hourly counters of the file it goes into
// (the production statistics are on).
enum class HourlyCount { Skip, Count };

// Filter and range of searches, statistics and export; -1 means all.
struct ResultQuery {
    int camera = -1;
    int detect = -1;
    int region = -1;  // ROI index among the evaluated ROIs
    bool flag = true;
    QString timeText;
    QDateTime start;
    QDateTime end;
};

// A temperature reading: detection time in whole seconds since the epoch.
struct TemperaturePoint {
    double key = 0;
    double value = 0;
};
using TemperatureSeries = QVector<TemperaturePoint>;
// Series by key "C:<camera>_D:<position>_F:<ROI index>".
using SeriesMap = QMap<QString, TemperatureSeries>;

// The verdict of one evaluated ROI. Times in milliseconds since the epoch:
// a search holds a day of these at once, and a QDateTime costs a time-zone
// conversion each.
struct RoiResultItem {
    qint64 detectStartMs = 0;
    qint64 roundStartMs = 0;
    int ok = 1;  // 1 OK, 0 NG

    QDateTime detectStart() const { return QDateTime::fromMSecsSinceEpoch(detectStartMs); }
    QDateTime roundStart() const { return QDateTime::fromMSecsSinceEpoch(roundStartMs); }
};

// Key of a per-ROI result: the detection time, camera, position and ROI
// index. Ordered by time first, so the items of one mould cycle are
// adjacent (a cycle's detections lie between its start and the next
// cycle's), and every detection of a cycle is kept, re-checks too.
// Written out it is "T:<yyyy-MM-dd hh:mm:ss.zzz>_C:<c>_D:<d>_F:<i>".
struct ResultKey {
    qint64 timeMs = 0;
    int camera = 0;
    int detect = 0;
    int roi = 0;

    bool operator<(const ResultKey &o) const;
    bool operator==(const ResultKey &o) const;
};
using RoiResultMap = QMap<ResultKey, RoiResultItem>;
