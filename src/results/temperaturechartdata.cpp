#include "temperaturechartdata.h"

#include <limits>

namespace {
constexpr qint64 kMsPerMinute = 60000;
// QTimer takes its period in an int of milliseconds.
constexpr qint64 kLongestTimerMs = std::numeric_limits<int>::max();
constexpr int kLongestIntervalMinutes = int(kLongestTimerMs / kMsPerMinute);
}  // namespace

TemperatureChartData *TemperatureChartData::GetInstance()
{
    static TemperatureChartData *instance = nullptr;
    if (!instance)
        instance = new TemperatureChartData;
    return instance;
}

void TemperatureChartData::openDatabase()
{
}

void TemperatureChartData::setRegularInterval(int minutes)
{
    intervalMinutes = minutes;
    if (minutes <= 0) {
        regularTimer.stop();
        return;
    }
    // Computed in 64 bits: minutes x 60000 overflows an int from 35792
    // minutes on, which would stop the timer or make it fire every few
    // seconds.
    qint64 periodMs = qint64(minutes) * kMsPerMinute;
    if (minutes > kLongestIntervalMinutes) {
        qWarning("regular recording every %d minutes is longer than the timer holds; recording every %d minutes",
                 minutes, kLongestIntervalMinutes);
        periodMs = qint64(kLongestIntervalMinutes) * kMsPerMinute;
    }
    regularTimer.setInterval(int(periodMs));
    regularTimer.start();
}
