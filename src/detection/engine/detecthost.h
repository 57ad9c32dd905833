#pragma once

#include "detecttool.h"
#include "temperatureprobe.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

// One camera's detection of one position as handed to the publishing link:
// the link wraps it into its session entry (time, result, operator, break
// method and picture path stay unset there).
struct DetectEntry {
    int camera = 0;
    int detect = 0;
    QMap<QString, RoiResult> results;  // key "%1;%2;%3": camera, position, ROI
};

// What a detection adds to the result store's pending result row. The main
// window has set the row's camera and cycle start before the run; the store
// keeps those and its description.
struct DetectRound {
    int detect = 0;
    QDateTime detectStart;
    int result = 1;  // 1 OK, 0 NG
    QList<RoiDetailRow> roiDetails;
    QList<int> roiResults;  // per evaluated ROI: 1 OK, 0 NG
};

// Everything the detection engine asks of the rest of the system during a
// run, so that the engine is built and tested without the camera view, the
// main window, the publishing link or the result store. The camera view
// implements it by forwarding: the temperature query to its camera, the
// operation log and the register list to the main window, the entry to the
// publishing manager and the row to the result store.
//
// A run calls, in this order: for each temperature ROI queryTemperature and
// (with a reading) appendRegisterValue; insertRecord for each ROI that could
// not be evaluated or read; then updateEntry once; then, when the position
// has a ROI to evaluate or the camera could not be inspected (an NG row),
// setRoundRecord, updateRealtimeSeries and insertRoundRecord.
class DetectHost : public TemperatureProbe
{
public:
    // A line of the operation log.
    virtual void insertRecord(const QString &text) = 0;
    // A temperature value for the Modbus register list of this detection.
    virtual void appendRegisterValue(int value) = 0;
    // Publishes one camera's detection under the key "%1;%2" (camera, position).
    virtual void updateEntry(const QString &key, const DetectEntry &entry) = 0;
    // Result store: the pending row takes the detection's part, then the
    // temperature series are updated and the row is queued for writing.
    virtual void setRoundRecord(const DetectRound &round) = 0;
    virtual void updateRealtimeSeries() = 0;
    virtual void insertRoundRecord() = 0;
    // The teaching preview changed the view's values and defect map.
    virtual void repaintView() = 0;
};
