#include "results/datathread.h"

#include "results/temperaturechartdata.h"

dataThread::dataThread(TemperatureChartData *store, QObject *parent)
    : QThread(parent)
    , store(store)
{
}

void dataThread::run()
{
    const TemperatureChartData::SearchJob job = store->searchJob();
    const bool temperatures = job.chartMode == TemperatureChartData::ChartSearch;
    const bool statistics = job.statisticsMode == TemperatureChartData::StatisticsSearch;
    // The search ends before its last signal, so a screen may start the
    // next one from that signal.
    if (temperatures) {
        store->searchTemperatures(job.query, job.today);
        if (!statistics)
            store->endSearch();
        emit readTempFinished();
    }
    if (statistics) {
        store->searchResults(job.query, job.today);
        store->endSearch();
        emit readResFinished();
    }
    if (!temperatures && !statistics)
        store->endSearch();
}
