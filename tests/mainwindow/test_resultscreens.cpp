// The menu's statistics and temperature chart entries: refused while
// switched off, and opening on the loaded result store.
#include "mainwindowfixture.h"

#include "resultscreens/mcustomplot.h"
#include "resultscreens/statisticswidget.h"
#include "results/temperaturechartdata.h"
#include "resultscreens/temperaturechartwidget.h"

#include <QTest>
#include <QTimer>

namespace {

// Opening the result store can be slow on a loaded machine; each wait still ends as soon as its
// condition holds.
constexpr int kWaitMs = 20000;

using ResultScreensTest = MainWindowTest;

TEST_F(ResultScreensTest, bothScreensAreRefusedWhileSwitchedOff)
{
    MoJuWizard &main = build();
    prompts.clear();  // the construction's question about the missing cameras
    // With both switches off, each slot only posts its warning and leaves its global screen
    // pointer null.
    gpSystemParam->resultStatistics = 0;
    gpSystemParam->tempChart = 0;
    main.SlotShowStatisticsWidget();
    main.SlotTemperatureChart();
    // Each entry is the box's kind and its text, in the order of the two calls.
    EXPECT_EQ(prompts, QStringList({"Warnbox: 生产统计未启用\n请前往高级参数设置",
                                    "Warnbox: 温度波形图未启用\n请前往高级参数设置"}));
    EXPECT_EQ(gpStatisticsWidget, nullptr);
    EXPECT_EQ(gpTemperatureChartWidget, nullptr);
}

TEST_F(ResultScreensTest, bothScreensOpenOnTheLoadedResultStore)
{
    MoJuWizard &main = build();
    prompts.clear();  // the construction's question about the missing cameras
    gpSystemParam->resultStatistics = 1;
    gpSystemParam->tempChart = 1;
    TemperatureChartData *store = TemperatureChartData::GetInstance();
    store->openDatabase();
    // The screens are opened only once the store reports ready.
    ASSERT_TRUE(QTest::qWaitFor([&] { return store->isReady(); }, kWaitMs));

    // The statistics run modally: closed from the event loop once shown.
    bool shown = false;
    QTimer closer;
    // The timer fires inside the modal loop that SlotShowStatisticsWidget runs, and closeClicked
    // ends that loop so the slot returns.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (gpStatisticsWidget && gpStatisticsWidget->isVisible()) {
            shown = true;
            gpStatisticsWidget->closeClicked();
        }
    });
    closer.start(10);
    main.SlotShowStatisticsWidget();
    // Stopped right away so that no later tick reaches the widget again.
    closer.stop();
    EXPECT_TRUE(shown);
    EXPECT_EQ(store->statisticsMode(), TemperatureChartData::StatisticsToday);

    main.SlotTemperatureChart();
    ASSERT_NE(gpTemperatureChartWidget, nullptr);
    EXPECT_TRUE(gpTemperatureChartWidget->isVisible());
    EXPECT_EQ(store->chartMode(), TemperatureChartData::ChartLive);
    EXPECT_TRUE(gpTemperatureChartWidget->plot->refreshTimer->isActive());
    TemperatureChartWidget *first = gpTemperatureChartWidget;
    gpTemperatureChartWidget->closeClicked();
    main.SlotTemperatureChart();
    EXPECT_EQ(gpTemperatureChartWidget, first) << "one screen, shown again";
    gpTemperatureChartWidget->closeClicked();
    // The enabled path may post no warning; the joined prompts are printed on failure.
    EXPECT_TRUE(prompts.isEmpty()) << prompts.join('|').toStdString();
}

}  // namespace
