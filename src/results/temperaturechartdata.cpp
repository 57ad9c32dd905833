#include "temperaturechartdata.h"

namespace {
constexpr int kMsPerMinute = 60000;
}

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
    if (minutes > 0) {
        regularTimer.setInterval(minutes * kMsPerMinute);
        regularTimer.start();
    } else {
        regularTimer.stop();
    }
}
