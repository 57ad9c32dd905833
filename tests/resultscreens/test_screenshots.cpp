// Both screens with data, in Chinese and English. With MOULD_SCREENSHOT_DIR
// set the pictures are written there for a person to look at.
#include "screenfixture.h"

#include "resultscreens/camerastatisticswidget.h"
#include "widgets/dialogs/dialogarea.h"
#include "widgets/dialogs/filedialogs.h"
#include "widgets/dates/fromtimetotime.h"
#include "resultscreens/histogram.h"
#include "resultscreens/mcustomplot.h"
#include "resultscreens/screenparts.h"
#include "resultscreens/statisticswidget.h"
#include "params/systemparam.h"
#include "resultscreens/temperaturechartwidget.h"
#include "widgets/dialogs/tipbox.h"

#include <QDir>
#include <QFileDialog>

#include <qcustomplot.h>

#include <cmath>
#include <memory>

namespace {

// A working day: cycles every 10 minutes from 06:00 to 18:00 on two
// cameras, NG now and then (each released by an OK re-check), and three temperature ROIs on camera 0 read at
// every cycle over the last 15 minutes.
QList<RoundRecord> workingDay()
{
    QList<RoundRecord> rows;
    const QDate day = QDate::currentDate();
    for (int i = 0; i < 72; ++i) {
        const QDateTime start(day, QTime(6, 0).addSecs(i * 600));
        rows << roundOf(0, 1, start, start.addSecs(2), {1, 1});
        const bool ng = i % 9 == 4;
        rows << roundOf(1, 1, start, start.addSecs(3), {ng ? 0 : 1, 1});
        // The operator cleared the part; the door's re-check was OK.
        if (ng)
            rows << roundOf(1, 1, start, start.addSecs(40), {1, 1});
    }
    return rows;
}

void addLiveReadings(TemperatureChartData &store)
{
    const QDateTime now = QDateTime::currentDateTime();
    for (int s = 840; s >= 0; s -= 20) {
        RoundRecord r;
        r.camera = 0;
        r.detect = 0;
        r.roundStart = r.detectStart = now.addSecs(-s);
        r.result = 1;
        for (int roi = 0; roi < 3; ++roi) {
            r.roiDetail.append({9, int(45 + 10 * roi + 4 * std::sin((s + roi * 100) / 120.0)), 20, 80, 0});
            r.roiResult.append(1);
        }
        store.updateRealtimeSeries(r);
    }
}

// The chart screen, live, on the store; `record` outlives it.
std::unique_ptr<TemperatureChartWidget> showLiveChart(TemperatureChartData &store, SystemParam &record)
{
    ChartScreenSettings settings{2, 2, &record, {}};
    auto screen = std::make_unique<TemperatureChartWidget>(&store, settings);
    store.setChartMode(TemperatureChartData::ChartLive);
    screen->startRealTime();
    screen->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
    return screen;
}

class ResultScreenshots : public ResultScreenTest, public ::testing::WithParamInterface<int>
{
protected:
    void save(QWidget &screen, const QString &name)
    {
        const QString dir = qEnvironmentVariable("MOULD_SCREENSHOT_DIR");
        if (dir.isEmpty())
            return;
        QDir().mkpath(dir);
        const QString suffix = QLatin1String(GetParam() == LangEnglish ? "en" : "zh");
        EXPECT_TRUE(screen.grab().save(QDir(dir).filePath(QStringLiteral("%1-%2.png").arg(name, suffix))));
    }
};

TEST_P(ResultScreenshots, statisticsOfAWorkingDay)
{
    useLanguage(GetParam());
    openStore(workingDay());
    StatisticsWidget screen(store.get(), 2, 2);
    screen.resetToToday();
    screen.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
    EXPECT_EQ(screen.statisticsPage->histogram()->barCount(), 24);
    EXPECT_EQ(store->totalCount(), 72);
    EXPECT_EQ(store->ngCount(), 8) << "opened on today's figures, the released holds counted NG";
    save(screen, QStringLiteral("statistics"));
    screen.closeClicked();
}

TEST_P(ResultScreenshots, temperatureChartLive)
{
    useLanguage(GetParam());
    openStore({});
    addLiveReadings(*store);
    SystemParam record = makeDefaultSystemParam();
    const std::unique_ptr<TemperatureChartWidget> screen = showLiveChart(*store, record);
    EXPECT_EQ(screen->plot->graphCount, 3);
    save(*screen, QStringLiteral("temperaturechart"));
    screen->closeClicked();
}

// Both screens built in Chinese and then in English with the shipped
// translation file: no English text is left in Chinese, none is lost.
TEST_F(ResultScreenTest, theResultScreensSpeakEnglishFromTheShippedTranslation)
{
    openStore(workingDay());
    addLiveReadings(*store);
    TextWalk walk;
    // The plot shows a picture of its own buffer: its axes, legend and
    // labels are drawn again for the walk.
    walk.paintContent = [](QWidget *widget, QPaintDevice *device) {
        auto *plot = qobject_cast<QCustomPlot *>(widget);
        if (!plot)
            return false;
        QCPPainter painter(device);
        plot->toPainter(&painter, plot->width(), plot->height());
        return true;
    };
    ScreenTexts texts[2];
    for (const int language : {LangSimplifiedChinese, LangEnglish}) {
        useLanguage(language);
        {
            StatisticsWidget screen(store.get(), 2, 2);
            screen.resetToToday();
            screen.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
            collectTexts(&texts[language], QStringLiteral("statistics"), &screen, walk);
            screen.closeClicked();
        }
        SystemParam record = makeDefaultSystemParam();
        const std::unique_ptr<TemperatureChartWidget> chart = showLiveChart(*store, record);
        collectTexts(&texts[language], QStringLiteral("temperature chart"), chart.get(), walk);
        chart->closeClicked();
    }
    expectEnglishOnly(texts[LangEnglish]);
    expectNoneEmptied(texts[LangSimplifiedChinese], texts[LangEnglish]);
}

TEST_P(ResultScreenshots, temperatureChartWithoutData)
{
    useLanguage(GetParam());
    openStore({});
    SystemParam record = makeDefaultSystemParam();
    ChartScreenSettings settings{2, 2, &record, {}};
    TemperatureChartWidget screen(store.get(), settings);
    store->setChartMode(TemperatureChartData::ChartLive);
    screen.startRealTime();
    screen.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
    EXPECT_EQ(screen.plot->graphCount, 0);
    EXPECT_TRUE(screen.plot->noDataNote->visible());
    save(screen, QStringLiteral("temperaturechart-empty"));
    screen.closeClicked();
}

// The export's folder dialog at the panel's size, and the notice that ends
// the export.
TEST_P(ResultScreenshots, exportFolderDialogAndItsEnd)
{
    useLanguage(GetParam());
    for (const char *folder : {"usb/2026-12-11_17.02.44.118_result", "usb/2026-12-12_09.41.07.305_result", "exports"})
        ASSERT_TRUE(QDir().mkpath(path(QLatin1String(folder))));
    QFileDialog dialog(nullptr, QObject::tr("选择导出文件夹"), path("usb"));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    styleFileDialog(dialog);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.size(), QSize(DialogAreaWidth - 50, DialogAreaHeight - 100));
    save(dialog, QStringLiteral("exportfolder"));
    dialog.close();

    tipbox done(1);
    done.setText(exportDoneText(1234, path("usb/2026-12-12_09.41.07.305_result/result.csv")));
    done.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&done));
    save(done, QStringLiteral("exportdone"));
}

INSTANTIATE_TEST_SUITE_P(Languages, ResultScreenshots, ::testing::Values(int(LangSimplifiedChinese), int(LangEnglish)),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return std::string(info.param == LangEnglish ? "english" : "chinese");
                         });

}  // namespace
