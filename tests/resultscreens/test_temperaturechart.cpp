// The temperature plot and the chart screen against a seeded result store:
// graphs per series, the live window and refresh, the filters, a search,
// the buttons, the point label, the refusals, the interval field and the
// export's prompts.
#include "screenfixture.h"

#include "widgets/controls/colorbutton.h"
#include "widgets/controls/combobox.h"
#include "widgets/controls/edit.h"
#include "widgets/dates/fromtimetotime.h"
#include "resultscreens/mcustomplot.h"
#include "params/parametermanager.h"
#include "resultscreens/temperaturechartwidget.h"
#include "widgets/dialogs/tipbox.h"
#include "widgets/keypads/numberkeypad.h"

#include <QCheckBox>
#include <QSignalSpy>

#include <qcustomplot.h>

namespace {

// Drives TemperatureChartWidget and its mCustomPlot over a seeded result store, and checks the
// graphs, the time window, the buttons, the point label, the prompts and the save-interval field.
// The fixture's open builds the screen from ChartScreenSettings, puts the store in live mode and
// starts the real-time refresh, so every test starts live. Readings reach the plot either when the
// screen opens or through updateRealtimeSeries followed by the next refresh tick. A search runs on
// the store's search thread and swaps its series in when it ends. Outside search mode the filters
// only hide and show existing graphs. The interval tests give the screen a ParameterManager
// record, which the screen edits and saves through the callback passed in.
constexpr int kCameras = 2;
constexpr int kPositions = 2;

// A temperature reading of ROI `roi` (among `rois` evaluated ones).
RoundRecord reading(int camera, int detect, int roi, int rois, const QDateTime &at, int degrees)
{
    QList<int> oks;
    QList<int> temps;
    for (int i = 0; i < rois; ++i) {
        oks << 1;
        temps << (i == roi ? degrees : -1);
    }
    return roundOf(camera, detect, at, at, oks, temps);
}

// Three series of today: camera 0 product ROI 0, camera 0 cavity ROI 1,
// camera 1 cavity ROI 0; five readings each from 00:00:10.
QList<RoundRecord> seriesOfToday()
{
    QList<RoundRecord> rows;
    const QDateTime start(QDate::currentDate(), QTime(0, 0, 10));
    for (int i = 0; i < 5; ++i) {
        const QDateTime t = start.addSecs(i * 60);
        rows << reading(0, 0, 0, 1, t, 40 + i);
        rows << reading(0, 1, 1, 2, t.addMSecs(10), 50 + i);
        rows << reading(1, 1, 0, 1, t.addMSecs(20), 60 + i);
    }
    return rows;
}

class TemperatureChart : public ResultScreenTest
{
protected:
    // The screen goes before the manager, since the screen may hold the manager's record through
    // its settings.
    void TearDown() override
    {
        screen.reset();
        manager.reset();
        ResultScreenTest::TearDown();
    }

    // With no record, the screen edits the fixture's default fallback, and save may be left empty.
    // Live mode is set on the store before startRealTime, so the refresh starts with the store
    // already live.
    TemperatureChartWidget &open(SystemParam *record = nullptr, std::function<bool(SystemParam *)> save = {})
    {
        ChartScreenSettings settings;
        settings.cameraCount = kCameras;
        settings.detectCount = kPositions;
        settings.record = record ? record : &fallback;
        settings.saveRecord = std::move(save);
        screen = std::make_unique<TemperatureChartWidget>(store.get(), settings);
        store->setChartMode(TemperatureChartData::ChartLive);
        screen->startRealTime();
        return *screen;
    }

    QStringList graphNames() const
    {
        QStringList names;
        // Names come in graph index order, so comparisons also check the order in which graphs
        // were made.
        for (int i = 0; i < screen->plot->plot->graphCount(); ++i)
            names << screen->plot->plot->graph(i)->name();
        return names;
    }
    QList<bool> visibility() const
    {
        QList<bool> shown;
        for (int i = 0; i < screen->plot->plot->graphCount(); ++i)
            shown << screen->plot->plot->graph(i)->visible();
        return shown;
    }

    SystemParam fallback = makeDefaultSystemParam();
    std::unique_ptr<ParameterManager> manager;
    std::unique_ptr<TemperatureChartWidget> screen;
};

TEST_F(TemperatureChart, buildsOneGraphPerSeriesInKeyOrderWithTheTableColoursAndLegendNames)
{
    openStore(seriesOfToday());
    TemperatureChartWidget &s = open();
    mCustomPlot &plot = *s.plot;

    // Graphs follow key order, so C:1_D:1_F:0 is graph 2. Labels number cameras and regions from
    // 1, and the three pens take the first three colours of the table.
    ASSERT_EQ(plot.plot->graphCount(), 3);
    EXPECT_EQ(graphNames(), QStringList({"相机:1_成品检测_区域:1", "相机:1_模腔检测_区域:2", "相机:2_模腔检测_区域:1"}));
    EXPECT_EQ(plot.plot->graph(0)->pen().color(), QColor(255, 0, 0));
    EXPECT_EQ(plot.plot->graph(1)->pen().color(), QColor(0, 255, 0));
    EXPECT_EQ(plot.plot->graph(2)->pen().color(), QColor(0, 0, 255));
    EXPECT_EQ(plot.plot->graph(1)->dataCount(), 5);
    EXPECT_EQ(plot.graphIndex.value("C:1_D:1_F:0"), 2);
    EXPECT_EQ(plot.shownGraphs, QList<int>({0, 1, 2}));
    EXPECT_TRUE(plot.plot->legend->visible());
}

TEST(TemperaturePlotLooks, seriesColoursAndNamesFollowTheirTable)
{
    const QList<QColor> fixed = {{255, 0, 0},   {0, 255, 0},   {0, 0, 255},  {255, 255, 0}, {255, 0, 255},
                                 {0, 255, 255}, {255, 69, 0},  {128, 0, 128}, {165, 42, 42}, {255, 128, 193}};
    for (int i = 0; i < fixed.size(); ++i)
        EXPECT_EQ(mCustomPlot::seriesColor(i), fixed.at(i)) << i;
    // Past the ten fixed colours, only a valid, opaque colour is required.
    const QColor eleventh = mCustomPlot::seriesColor(10);
    EXPECT_TRUE(eleventh.isValid());
    EXPECT_EQ(eleventh.alpha(), 255);
    // D:2 gets the same detection name as D:1, while camera 1 and region 3 are shown as 2 and 4.
    EXPECT_EQ(mCustomPlot::seriesLabel("C:1_D:2_F:3"), "相机:2_模腔检测_区域:4");
    EXPECT_EQ(mCustomPlot::seriesLabel("C:0_D:0_F:0"), "相机:1_成品检测_区域:1");
}

TEST_F(TemperatureChart, theLiveWindowIsTheLastFifteenMinutesAndNewPointsArriveWithTheNextTick)
{
    openStore(seriesOfToday());
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    TemperatureChartWidget &s = open();
    const qint64 after = QDateTime::currentSecsSinceEpoch();
    mCustomPlot &plot = *s.plot;
    const QCPRange range = plot.plot->xAxis->range();
    // The window starts kWindowBeforeS before the moment open ran, which lies between before and
    // after. It spans kWindowBeforeS + kWindowAfterS.
    EXPECT_GE(range.lower, double(before - mCustomPlot::kWindowBeforeS));
    EXPECT_LE(range.lower, double(after - mCustomPlot::kWindowBeforeS));
    EXPECT_DOUBLE_EQ(range.upper - range.lower, double(mCustomPlot::kWindowBeforeS + mCustomPlot::kWindowAfterS));
    EXPECT_TRUE(plot.refreshTimer->isActive());
    EXPECT_EQ(plot.refreshTimer->interval(), 1000);

    // A reading of a known series and the first of a new one.
    const QDateTime now = QDateTime::currentDateTime();
    store->updateRealtimeSeries(reading(0, 0, 0, 1, now, 47));
    // ROI 2 of three on camera 1, D:0, is a new key. It becomes graph 3 with the fourth colour,
    // while graph 0 grows from 5 to 6 points.
    store->updateRealtimeSeries(reading(1, 0, 2, 3, now, 33));
    ASSERT_TRUE(QTest::qWaitFor([&] { return plot.plot->graphCount() == 4; }, kWaitMs));
    EXPECT_EQ(plot.plot->graph(0)->dataCount(), 6);
    EXPECT_EQ(plot.graphIndex.value("C:1_D:0_F:2"), 3);
    EXPECT_EQ(plot.plot->graph(3)->pen().color(), QColor(255, 255, 0));
    // The tick takes the pending points out of the store, which is why a later tick cannot add
    // them twice.
    EXPECT_TRUE(store->newPoints().isEmpty());
    EXPECT_GT(plot.plot->xAxis->range().upper, double(now.toSecsSinceEpoch()));

    // Closing and opening again draws each point once.
    s.closeClicked();
    // A reading that arrives while the screen is closed is drawn when it opens again. The extra
    // realTimeDataSlot call shows the reading is not added a second time: the count stays at 7.
    store->updateRealtimeSeries(reading(0, 0, 0, 1, now.addSecs(1), 48));
    open();
    EXPECT_EQ(screen->plot->plot->graph(0)->dataCount(), 7);
    screen->plot->realTimeDataSlot();
    EXPECT_EQ(screen->plot->plot->graph(0)->dataCount(), 7);
}

TEST_F(TemperatureChart, aRangeWithoutDataKeepsTheWholePlotAndSaysThereIsNone)
{
    openStore(seriesOfToday());
    TemperatureChartWidget &s = open();
    s.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&s));
    // Replotting lays out the axis rect, so its height is measured at full size before the search.
    s.plot->plot->replot();
    const int fullHeight = s.plot->plot->axisRect()->rect().height();
    EXPECT_GT(fullHeight, mCustomPlot::kPlotHeightPx / 2);
    EXPECT_FALSE(s.plot->noDataNote->visible());

    SearchDone done(store->searchThread());
    const QDate lastWeek = QDate::currentDate().addDays(-7);
    s.rangeField->setStartTime(QDateTime(lastWeek, QTime(8, 0)));
    s.rangeField->setEndTime(QDateTime(lastWeek, QTime(10, 0)));
    s.searchClicked();
    // A range a week back has no readings. The graphs are removed, but the axis rect keeps its
    // height and the note shows instead.
    ASSERT_TRUE(done.waitTemperatures());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !s.loadingBox->isVisible(); }, kWaitMs));
    EXPECT_EQ(s.plot->plot->graphCount(), 0);
    EXPECT_EQ(s.plot->plot->axisRect()->rect().height(), fullHeight) << "the axes keep the whole plot";
    EXPECT_TRUE(s.plot->noDataNote->visible());
    EXPECT_EQ(s.plot->noDataNote->text(), "该时间范围内没有温度数据");

    // A filter that hides every graph says so too.
    s.plot->toggleRealTime();
    EXPECT_FALSE(s.plot->noDataNote->visible());
    // Camera 1 has only region 0, so region index 5 (region 4) matches no graph, and the note
    // shows again.
    s.cameraCombo->setCurrentIndex(2);
    s.regionCombo->setCurrentIndex(5);
    EXPECT_TRUE(s.plot->noDataNote->visible());
}

TEST_F(TemperatureChart, theFiltersHideAndShowGraphsOutsideSearchMode)
{
    openStore(seriesOfToday());
    TemperatureChartWidget &s = open();

    s.cameraCombo->setCurrentIndex(1);  // camera 0
    // Combo index 0 means every value, and index n selects value n − 1. Camera 0 owns graphs 0 and
    // 1. Region 0 then leaves only graph 0. Every camera with region 0 shows graphs 0 and 2.
    // Detection index 2 (D:1) shows graphs 1 and 2.
    EXPECT_EQ(visibility(), QList<bool>({true, true, false}));
    EXPECT_EQ(s.plot->shownGraphs, QList<int>({0, 1}));
    s.regionCombo->setCurrentIndex(1);  // region index 0
    EXPECT_EQ(visibility(), QList<bool>({true, false, false}));
    s.cameraCombo->setCurrentIndex(0);
    EXPECT_EQ(visibility(), QList<bool>({true, false, true}));
    s.regionCombo->setCurrentIndex(0);
    s.detectCombo->setCurrentIndex(2);  // cavity
    EXPECT_EQ(visibility(), QList<bool>({false, true, true}));
}

TEST_F(TemperatureChart, aSearchShowsTheLoadingBoxThenSwapsInTheSearchedSeries)
{
    const QDate yesterday = QDate::currentDate().addDays(-1);
    // Two readings of camera 1 ROI 3, D:0, and one of camera 0. The camera 1 filter is set before
    // the search and limits its result to the single series with 2 points.
    seedDay(yesterday, {reading(1, 0, 3, 4, QDateTime(yesterday, QTime(9, 0)), 70),
                        reading(1, 0, 3, 4, QDateTime(yesterday, QTime(9, 1)), 71),
                        reading(0, 1, 0, 1, QDateTime(yesterday, QTime(9, 2)), 72)});
    openStore(seriesOfToday());
    TemperatureChartWidget &s = open();
    SearchDone done(store->searchThread());
    s.cameraCombo->setCurrentIndex(2);  // camera 1
    s.rangeField->setStartTime(QDateTime(yesterday, QTime(8, 0)));
    s.rangeField->setEndTime(QDateTime(yesterday, QTime(10, 0)));

    s.searchClicked();
    EXPECT_TRUE(s.loadingBox->isVisible());
    // Starting a search stops the refresh and leaves the mode button unchecked, in its paused
    // state.
    EXPECT_FALSE(s.plot->refreshTimer->isActive());
    EXPECT_EQ(store->chartMode(), TemperatureChartData::ChartSearch);
    EXPECT_EQ(s.plot->modeButton->text(), "暂停");
    EXPECT_FALSE(s.plot->modeButton->isChecked());
    ASSERT_TRUE(done.waitTemperatures());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !s.loadingBox->isVisible(); }, kWaitMs));
    EXPECT_EQ(graphNames(), QStringList({"相机:2_成品检测_区域:4"}));
    EXPECT_EQ(s.plot->plot->graph(0)->dataCount(), 2);
    // The x axis starts at the search's own start, not at the live window.
    EXPECT_DOUBLE_EQ(s.plot->plot->xAxis->range().lower, double(QDateTime(yesterday, QTime(8, 0)).toSecsSinceEpoch()));
    EXPECT_TRUE(s.plot->plot->legend->visible());

    // In search mode a filter waits for the next search.
    s.cameraCombo->setCurrentIndex(1);
    // A filter chosen while a search is shown waits for the next search, so the one graph stays
    // visible.
    EXPECT_EQ(visibility(), QList<bool>({true}));

    // 实时 goes back to today's series.
    s.plot->toggleRealTime();
    EXPECT_EQ(store->chartMode(), TemperatureChartData::ChartLive);
    EXPECT_EQ(s.plot->plot->graphCount(), 3);
    EXPECT_TRUE(s.plot->refreshTimer->isActive());
}

TEST_F(TemperatureChart, theButtonsShowTheirStateInTextAndCheck)
{
    openStore(seriesOfToday());
    mCustomPlot &plot = *open().plot;
    struct Expect {
        const char *text;
        bool checked;
    };
    auto check = [](const QPushButton *button, Expect e) {
        EXPECT_EQ(button->text(), QString::fromUtf8(e.text));
        EXPECT_EQ(button->isChecked(), e.checked) << e.text;
    };
    check(plot.modeButton, {"实时", true});
    check(plot.dragZoomButton, {"区域移动", true});
    check(plot.labelButton, {"显示标签", true});
    EXPECT_EQ(plot.restoreButton->text(), "还原");

    // Each button's text and checked state change together. The mode button moves the store to
    // paused and back, stopping and restarting the refresh.
    plot.modeButton->click();
    check(plot.modeButton, {"暂停", false});
    EXPECT_EQ(store->chartMode(), TemperatureChartData::ChartPaused);
    EXPECT_FALSE(plot.refreshTimer->isActive());
    plot.modeButton->click();
    check(plot.modeButton, {"实时", true});
    EXPECT_TRUE(plot.refreshTimer->isActive());

    // Checked means drag to move. Unchecked turns on rectangle zoom.
    plot.dragZoomButton->click();
    check(plot.dragZoomButton, {"区域放大", false});
    EXPECT_EQ(plot.plot->selectionRectMode(), QCP::srmZoom);
    plot.dragZoomButton->click();
    check(plot.dragZoomButton, {"区域移动", true});
    EXPECT_EQ(plot.plot->selectionRectMode(), QCP::srmNone);

    plot.labelButton->click();
    check(plot.labelButton, {"隐藏标签", false});
    EXPECT_FALSE(plot.pointLabel->visible());
    plot.labelButton->click();
    check(plot.labelButton, {"显示标签", true});
}

TEST_F(TemperatureChart, aPressLabelsTheSelectedGraphWithDateAndTemperature)
{
    openStore(seriesOfToday());
    TemperatureChartWidget &s = open();
    s.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&s));
    mCustomPlot &plot = *s.plot;
    // Without stopping the refresh, a live tick would move the x range and the pixel of the third
    // reading.
    plot.stopRefreshTimer();  // a live tick would move the window
    const QDateTime third(QDate::currentDate(), QTime(0, 2, 10));
    // A ±300 s range around 00:02:10 puts the third reading of each series on screen, so x can be
    // computed from it.
    plot.plot->xAxis->setRange(double(third.toSecsSinceEpoch() - 300), double(third.toSecsSinceEpoch() + 300));
    plot.plot->replot();
    const int x = int(plot.plot->xAxis->coordToPixel(double(third.toSecsSinceEpoch())));

    // No selection yet: graph 0, the first made, labelled where the press
    // meets it.
    QTest::mousePress(plot.plot, Qt::LeftButton, Qt::NoModifier, QPoint(x, 300));
    EXPECT_TRUE(plot.pointLabel->visible());
    const double key = plot.tracer->position->key();
    const double value = plot.tracer->position->value();
    EXPECT_NEAR(key, double(third.toSecsSinceEpoch()), 1.0);
    // Graph 0 reads 42 at 00:02:10. The tracer's key lies within 1 s of that time, and its value
    // is checked to within 0.1.
    EXPECT_NEAR(value, 42.0, 0.1) << "between the readings 41 and 43";
    const QString date = QDateTime::fromSecsSinceEpoch(qint64(key)).toString("yyyy-MM-dd hh:mm:ss");
    EXPECT_EQ(plot.pointLabel->text().toStdString(),
              QStringLiteral("日期:%1\n温度:%2").arg(date).arg(value, 0, 'g', 6).toStdString());

    // Graph 2 hidden by the filter: no label.
    plot.selectedGraph = 2;
    // With a camera-0 filter, graph 2 (camera 1) is hidden. A press with a hidden graph selected
    // hides both the label and the tracer.
    plot.setFilter(0, -1, -1, QDateTime(), QDateTime());
    plot.applyFilter();
    QTest::mousePress(plot.plot, Qt::LeftButton, Qt::NoModifier, QPoint(x, 300));
    EXPECT_FALSE(plot.pointLabel->visible());
    EXPECT_FALSE(plot.tracer->visible());
}

TEST_F(TemperatureChart, selectingALegendEntryMakesItsGraphTheLabelledOne)
{
    openStore(seriesOfToday());
    mCustomPlot &plot = *open().plot;
    QCPPlottableLegendItem *item = plot.plot->legend->itemWithPlottable(plot.plot->graph(1));
    ASSERT_NE(item, nullptr);
    // Selecting the legend item alone is not enough: selectedShow reads it, makes graph 1 the
    // labelled graph and colours the graph and its legend text (255, 215, 0).
    item->setSelected(true);
    plot.selectedShow();
    EXPECT_EQ(plot.selectedGraph, 1);
    EXPECT_TRUE(plot.plot->graph(1)->selected());
    EXPECT_EQ(plot.plot->graph(1)->selectionDecorator()->pen().color(), QColor(255, 215, 0));
    EXPECT_EQ(item->selectedTextColor(), QColor(255, 215, 0));
}

TEST_F(TemperatureChart, refusesASearchWithoutRangeAndAnExportWhileOneRuns)
{
    installWaitingTool();
    openStore(seriesOfToday());
    TemperatureChartWidget &s = open();
    // Showing the screen sets the range, so the export can use it without a search.
    s.show();  // the range becomes the last day
    ASSERT_TRUE(s.rangeField->startTime.isValid());
    const QString folder = path("usb");
    s.setDirectoryChooser([&](QWidget *) { return folder; });

    s.exportClicked();
    ASSERT_TRUE(store->exportRunning());
    s.exportClicked();
    // An invalid start makes the search fail its range check. It warns and leaves the chart live
    // and refreshing.
    s.rangeField->startTime = QDateTime();
    s.searchClicked();
    EXPECT_EQ(boxTexts(), QStringList({"确定是否导出", "上一个导出任务未完成", "时间检索不能为空"}));
    EXPECT_EQ(boxes.last().kind, "Warnbox");
    EXPECT_EQ(store->chartMode(), TemperatureChartData::ChartLive);
    EXPECT_TRUE(s.plot->refreshTimer->isActive());

    releaseTool();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !store->exportRunning(); }, kWaitMs));
    // The end is told without blocking.
    EXPECT_FALSE(shownNotice(QStringLiteral("数据导出完成，共 %1 行\n").arg(kToolRows)).isEmpty());
    s.close();
}

TEST_F(TemperatureChart, theExportPromptsInOrderAndPassesTheRegularRecordingChoice)
{
    installWaitingTool();
    openStore(seriesOfToday());
    TemperatureChartWidget &s = open();
    s.show();
    QString folder;
    s.setDirectoryChooser([&](QWidget *) { return folder; });

    // Click 1 has no folder. Click 2's confirmation takes the queued cancel. Click 3, with regular
    // recording checked, is confirmed and starts the export.
    s.exportClicked();
    folder = path("usb");
    answers = {ModalHook::kAnswerCancel};
    s.exportClicked();
    EXPECT_FALSE(store->exportRunning());
    s.regularCheck->setChecked(true);
    s.exportClicked();
    EXPECT_TRUE(store->exportRunning());
    EXPECT_EQ(boxTexts(), QStringList({"请先选择导出路径", "确定是否导出", "确定是否导出"}));
    releaseTool();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !store->exportRunning(); }, kWaitMs));
    s.close();
}

TEST_F(TemperatureChart, theMinutesFieldIsSavedToTheParametersAndRestartsTheRegularTimer)
{
    prepareWorkFolder();
    manager = std::make_unique<ParameterManager>();
    manager->Init();
    SystemParam *record = manager->activeRecord();
    openStore(seriesOfToday());
    TemperatureChartWidget &s = open(record, [this](SystemParam *r) {
        return SystemParam::SaveToDb(r, manager->paramQuery());
    });
    // The field starts from the record's interval.
    EXPECT_EQ(s.minutesField->text(), QString::number(record->tempSaveInterval));

    s.minutesField->setText("7");
    // An edit of 7 minutes is written to the record, the store and the saved parameters, and it
    // restarts the regular timer at 7 × 60000 ms.
    s.regularTimeEdited();
    EXPECT_EQ(record->tempSaveInterval, 7);
    EXPECT_EQ(store->regularInterval(), 7);
    EXPECT_TRUE(store->regularTimerActive());
    EXPECT_EQ(store->regularTimerMs(), 7 * 60000);
    SystemParam stored = makeDefaultSystemParam();
    SystemParam::LoadFromDb(&stored, manager->paramQuery());
    EXPECT_EQ(stored.tempSaveInterval, 7);

    // An empty field saves nothing and is refilled with the last value, 7.
    s.minutesField->clear();
    s.regularTimeEdited();
    EXPECT_EQ(s.minutesField->text(), "7");

    s.minutesField->setText("250");
    EXPECT_EQ(s.minutesField->text(), "100") << "the field keeps within 0 to 100";
}

// The panel has no keyboard: a touch on the minutes field opens its keypad,
// on which every interval from 0 to 100 can be entered and is kept when the
// keypad's OK ends the entry. In Chinese and in English.
class TemperatureChartTouch : public TemperatureChart, public ::testing::WithParamInterface<int>
{
};

// For each language, clicking the field opens its keypad inside the screen. The keys are typed and
// HideUpdate ends the entry, which must set the field, the record and the store. The entries cover
// both ends of the range and one- and two-digit values, with 100 needing three keys.
TEST_P(TemperatureChartTouch, aTouchOnTheMinutesFieldOpensAKeypadThatEntersEveryMinuteOfItsRange)
{
    useLanguage(GetParam());
    prepareWorkFolder();
    manager = std::make_unique<ParameterManager>();
    manager->Init();
    SystemParam *record = manager->activeRecord();
    openStore({});
    TemperatureChartWidget &s = open(record, [this](SystemParam *r) {
        return SystemParam::SaveToDb(r, manager->paramQuery());
    });
    // Opened over the main window, which keeps the activation (a panel
    // without a window manager activates no window that is shown).
    QWidget mainWindow;
    mainWindow.resize(1920, 1080);
    mainWindow.show();
    s.show();
    // The main window is made active before any click, so the keypad opens while another window
    // holds the activation.
    QApplication::setActiveWindow(&mainWindow);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&mainWindow, kWaitMs));

    struct Entry {
        QList<int> keys;
        int minutes;
    };
    const Entry entries[] = {{{1, 0, 0}, 100}, {{0}, 0}, {{7}, 7}, {{4, 5}, 45}, {{9, 9}, 99}};
    for (const Entry &entry : entries) {
        SCOPED_TRACE(entry.minutes);
        QTest::mouseClick(s.minutesField, Qt::LeftButton, Qt::NoModifier, s.minutesField->rect().center());
        NumberKeyPad *pad = s.minutesField->keypad;
        ASSERT_NE(pad, nullptr) << "a touch opens the field's keypad";
        ASSERT_TRUE(pad->isVisible());
        EXPECT_TRUE(s.rect().contains(QRect(pad->mapTo(&s, QPoint(0, 0)), pad->size())))
            << "the keypad lies on the screen";
        for (int key : entry.keys)
            pad->setContent(key);
        pad->HideUpdate();
        EXPECT_FALSE(pad->isVisible());
        EXPECT_EQ(s.minutesField->text(), QString::number(entry.minutes));
        EXPECT_EQ(record->tempSaveInterval, entry.minutes) << "kept when the entry ends";
        EXPECT_EQ(store->regularInterval(), entry.minutes);
    }
}

// Runs the touch test once per language and names each run after it.
INSTANTIATE_TEST_SUITE_P(Languages, TemperatureChartTouch, ::testing::Values(int(LangSimplifiedChinese), int(LangEnglish)),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return info.param == LangEnglish ? std::string("English") : std::string("Chinese");
                         });

}  // namespace
