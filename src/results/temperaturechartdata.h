#pragma once

#include <QObject>
#include <QTimer>

// The process-wide result store. At this stage only what start-up needs:
// the regular-recording interval is kept and its timer run; the result
// database itself comes with the result store.
class TemperatureChartData : public QObject
{
    Q_OBJECT
public:
    static TemperatureChartData *GetInstance();

    // Start-up calls it before the main window exists. Until the result
    // store lands it opens nothing and does nothing.
    void openDatabase();

    // Keeps `minutes` and (re)starts the regular-recording timer with that
    // period; 0 or less stops it. A period longer than the timer can hold
    // (about 24 days) runs at that longest period.
    void setRegularInterval(int minutes);
    int regularInterval() const { return intervalMinutes; }
    bool regularTimerActive() const { return regularTimer.isActive(); }
    int regularTimerMs() const { return regularTimer.interval(); }

private:
    TemperatureChartData() = default;

    QTimer regularTimer;
    int intervalMinutes = 0;
};
