// The temperature plot's live refresh with a day of points: 10 temperature
// ROIs, one reading each every 20 s (4320 points per curve). One tick moves
// the window, rescales the temperature axis, adds the ROIs' new readings
// and replots; the goal is under 50 ms per tick on the panel.
// Run:  QT_QPA_PLATFORM=offscreen build/bench/bench_temperatureplot
#include "resultscreens/mcustomplot.h"
#include "results/temperaturechartdata.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <qcustomplot.h>

#include <memory>

namespace {

constexpr int kRois = 10;
constexpr int kReadingEveryS = 20;
constexpr int kDayS = 24 * 3600;

// One detection reading all ROIs at `at`, each a little warmer than the last.
void addReadings(TemperatureChartData &store, const QDateTime &at, int step)
{
    RoundRecord record;
    record.camera = 0;
    record.detect = 1;
    record.roundStart = at;
    record.detectStart = at;
    record.result = 1;
    for (int i = 0; i < kRois; ++i) {
        record.roiDetail.append({9, 40 + (step + i) % 30, 20, 80, 0});
        record.roiResult.append(1);
    }
    store.updateRealtimeSeries(record);
}

void LiveTick(benchmark::State &state)
{
    QTemporaryDir folder;
    TemperatureChartData store{ResultFiles(folder.path())};
    store.setChartMode(TemperatureChartData::ChartLive);
    const QDateTime now = QDateTime::currentDateTime();
    int step = 0;
    for (int s = kDayS; s > 0; s -= kReadingEveryS)
        addReadings(store, now.addSecs(-s), step++);

    mCustomPlot plot(&store);
    plot.show();
    plot.resetLiveWindow();
    plot.clearGraphs();
    plot.buildGraphs();
    plot.updateLegend();
    plot.applyTimeRange();

    QDateTime next = now;
    for (auto _ : state) {
        state.PauseTiming();
        next = next.addSecs(1);
        addReadings(store, next, step++);
        state.ResumeTiming();
        plot.realTimeDataSlot();
    }
    state.counters["points"] = double(plot.plot->graph(0)->dataCount() * kRois);
}
BENCHMARK(LiveTick)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
