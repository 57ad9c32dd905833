#pragma once

#include <QObject>
#include <QTimer>

// The process-wide result store. (At this stage only what start-up needs:
// the database is opened and the regular-recording interval is kept.)
class TemperatureChartData : public QObject
{
    Q_OBJECT
public:
    static TemperatureChartData *GetInstance();

    void openDatabase();
    void setRegularInterval(int minutes);
    int regularInterval() const { return intervalMinutes; }

private:
    TemperatureChartData() = default;

    QTimer regularTimer;
    int intervalMinutes = 0;
};
