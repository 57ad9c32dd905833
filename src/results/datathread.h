#pragma once

#include <QThread>

class TemperatureChartData;

// The result store's search thread: one search per start. A temperature
// search (chart mode 2) ends with readTempFinished, a statistics search
// (statistics mode 1) with readResFinished; both run, in that order, when
// both modes were set when the search started. The signals reach the
// screens as queued calls.
class dataThread : public QThread
{
    Q_OBJECT
public:
    explicit dataThread(TemperatureChartData *store, QObject *parent = nullptr);

signals:
    void readTempFinished();
    void readResFinished();

protected:
    void run() override;

private:
    TemperatureChartData *store;
};
