/*
 * The production statistics dialog wires three filter combos, a range field and search and export
 * buttons to the shared result store, and shows the store's figures on a statistics page with a
 * histogram. resetToToday puts the store in today mode with a whole-day query and computes from
 * what it holds in memory. searchClicked switches the store to search mode and starts its search
 * thread, whose readResFinished arrives here as finishSearch; the histogram's finishDraw then
 * closes the loading box. The store's export signals also reach the chart screen, so the
 * exportStarted flag decides whether a finish or failure belongs to this screen.
 */
#include "resultscreens/statisticswidget.h"

#include "resultscreens/camerastatisticswidget.h"
#include "base/wallclock.h"
#include "widgets/controls/colorbutton.h"
#include "widgets/controls/combobox.h"
#include "results/datathread.h"
#include "widgets/dates/fromtimetotime.h"
#include "resultscreens/histogram.h"
#include "results/resultexport.h"
#include "results/temperaturechartdata.h"
#include "widgets/dialogs/tipbox.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

constexpr int kComboWidthPx = 180;
constexpr int kComboFontPt = 15;
constexpr int kFilterBarHeightPx = 80;
constexpr int kFilterMarginPx = 20;
constexpr int kFilterGapPx = 30;
constexpr int kSearchButtonWidthPx = 120;
constexpr int kExportButtonWidthPx = 200;
constexpr int kButtonHeightPx = 50;
constexpr int kExportGapPx = 10;
constexpr int kPageWidthPx = 1760;
constexpr int kPageHeightPx = 800;
constexpr int kBottomMarginPx = 20;
constexpr int kOneButton = 1;

}  // namespace

StatisticsWidget *gpStatisticsWidget = nullptr;

StatisticsWidget::StatisticsWidget(TemperatureChartData *store, int cameraCount, int detectCount, QWidget *parent)
    : QDialog(parent)
    , store(store)
{
    // The title bar and the filter bar are given the same kWidthPx, so both span the whole dialog.
    setFixedSize(kWidthPx, kHeightPx);
    const QFont comboFont(QStringLiteral("SimHei"), kComboFontPt);

    const TitleBar title = makeTitleBar(this, kWidthPx, QStringLiteral(":/Statistics.png"), tr("生产统计"));
    connect(title.closeButton, &QPushButton::clicked, this, &StatisticsWidget::closeClicked);

    auto *filterBar = new QWidget(this);
    filterBar->setFixedSize(kWidthPx, kFilterBarHeightPx);
    auto *filters = new QHBoxLayout(filterBar);
    filters->setContentsMargins(kFilterMarginPx, 0, kFilterMarginPx, 0);
    // Each combo's item 0 is "全部", value -1; camera and position counts come from the caller,
    // regions are fixed at kFilterRegions.
    cameraCombo = makeFilterCombo(filterBar, FilterKind::Camera, cameraCount, tr("全部"), kComboWidthPx, comboFont);
    detectCombo = makeFilterCombo(filterBar, FilterKind::Detect, detectCount, tr("全部"), kComboWidthPx, comboFont);
    regionCombo = makeFilterCombo(filterBar, FilterKind::Region, kFilterRegions, tr("全部"), kComboWidthPx, comboFont);
    rangeField = new FromTimeToTime(filterBar);
    auto *searchButton = new ColorButton(tr("确定"), filterBar, ColorButton::kBlue);
    searchButton->setObjectName(QStringLiteral("pBtnSearch"));
    searchButton->setFixedSize(kSearchButtonWidthPx, kButtonHeightPx);
    auto *exportButton = new ColorButton(tr("导出数据"), filterBar, ColorButton::kBlue);
    exportButton->setObjectName(QStringLiteral("pBtnExport"));
    exportButton->setFixedSize(kExportButtonWidthPx, kButtonHeightPx);
    filters->addWidget(new QLabel(tr("相机号"), filterBar));
    filters->addWidget(cameraCombo);
    filters->addSpacing(kFilterGapPx);
    filters->addWidget(new QLabel(tr("检测号"), filterBar));
    filters->addWidget(detectCombo);
    filters->addSpacing(kFilterGapPx);
    filters->addWidget(new QLabel(tr("区域号"), filterBar));
    filters->addWidget(regionCombo);
    filters->addSpacing(kFilterGapPx);
    filters->addWidget(new QLabel(tr("日期时间"), filterBar));
    filters->addWidget(rangeField);
    filters->addSpacing(kFilterGapPx);
    filters->addWidget(searchButton);
    filters->addStretch();
    filters->addWidget(exportButton);
    filters->addSpacing(kExportGapPx);
    // All three combos share one slot, which ignores the index and reads every combo again.
    for (ComboBox *combo : {cameraCombo, detectCombo, regionCombo})
        connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &StatisticsWidget::comboxChange);
    connect(searchButton, &QPushButton::clicked, this, &StatisticsWidget::searchClicked);
    connect(exportButton, &QPushButton::clicked, this, &StatisticsWidget::exportClicked);
    // Emitted on the search thread, run here.
    connect(store, &TemperatureChartData::exportFailed, this, &StatisticsWidget::exportFailed);
    connect(store, &TemperatureChartData::exportFinish, this, &StatisticsWidget::exportFinished);
    // Queued, so finishSearch runs on this dialog's thread and never on the search thread that
    // emits the signal.
    connect(store->searchThread(), &dataThread::readResFinished, this, &StatisticsWidget::finishSearch,
            Qt::QueuedConnection);

    pStackedWidget = new QStackedWidget(this);
    pStackedWidget->setObjectName(QStringLiteral("pStackedWidget"));
    pStackedWidget->setFixedSize(kPageWidthPx, kPageHeightPx);
    // The page starts from whatever figures the store holds now; resetToToday refreshes them
    // before each opening.
    statisticsPage = new CameraStatisticsWidget(store->bucketLabels(), store->bucketCounts(), store->totalCount(),
                                                store->ngCount(), store->ngRate(), pStackedWidget);
    pStackedWidget->addWidget(statisticsPage);
    // The loading box closes only when the histogram reports it has finished drawing, not when the
    // search itself ends.
    connect(statisticsPage->histogram(), &Histogram::finishDraw, this, &StatisticsWidget::drawFinished);

    loadingBox = std::make_unique<tipbox>(kOneButton);
    loadingBox->setText(tr("数据加载中"));

    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, kBottomMarginPx);
    main->setSpacing(0);
    main->addWidget(title.bar);
    main->addWidget(filterBar);
    // The page is centred horizontally, and the stretch below keeps the three rows at the top.
    main->addWidget(pStackedWidget, 0, Qt::AlignHCenter);
    main->addStretch();

    // Frameless, so the bar from makeTitleBar, with its close button, stands in for the system
    // frame.
    setWindowFlags(Qt::FramelessWindowHint | Qt::CustomizeWindowHint);
    setObjectName(QStringLiteral("statisticswidget"));
    setStyleSheet(QStringLiteral("QWidget#statisticswidget{background-color: #1E1E1E;}"
                                 "QStackedWidget#pStackedWidget{background-color: #262E34;border: 1px solid #707070;}"
                                 "QLabel{color: white;font-size: 20px;}"));
}

StatisticsWidget::~StatisticsWidget() = default;

void StatisticsWidget::resetToToday()
{
    const QDate today = wallClockToday();
    for (ComboBox *combo : {cameraCombo, detectCombo, regionCombo}) {
        // Blocked, so setting index 0 does not call comboxChange, which would recompute with the
        // previous query before the today query is set.
        const QSignalBlocker quiet(combo);
        combo->setCurrentIndex(0);
    }
    // The today query is built below in code, not taken from the range field, which is left empty.
    rangeField->clear();
    store->setStatisticsMode(TemperatureChartData::StatisticsToday);
    ResultQuery q;
    q.start = QDateTime(today, QTime(0, 0));
    // The end is the day's last millisecond, so every record of today falls inside the range.
    q.end = QDateTime(today, QTime(23, 59, 59, 999));
    store->setQuery(q);
    // Buckets first, then the statistics, the same order finishSearch uses when it goes back to
    // today.
    store->buildTodayBuckets();
    store->computeStatistics();
    showFigures();
}

void StatisticsWidget::searchClicked()
{
    const ResultQuery q = filterQuery(cameraCombo, detectCombo, regionCombo, rangeField);
    // rangeGiven shows its own message; with a missing end, the mode, the query and the figures
    // all stay as they were.
    if (!rangeGiven(q))
        return;
    // Shown before the search starts; drawFinished or closeClicked closes it.
    loadingBox->show();
    // Search mode makes comboxChange ignore later filter changes until the next search.
    store->setStatisticsMode(TemperatureChartData::StatisticsSearch);
    store->setQuery(q);
    // Refused while the previous search still runs: its end closes the
    // loading box, and the operator searches again.
    store->startSearch();
}

void StatisticsWidget::finishSearch()
{
    // A search that ends after the screen went back to today (closed and
    // opened again) has replaced the store's figures with its own.
    if (store->statisticsMode() != TemperatureChartData::StatisticsSearch) {
        store->buildTodayBuckets();
        store->computeStatistics();
    }
    // Runs in both branches; the histogram redraw that follows emits finishDraw, which closes the
    // loading box.
    showFigures();
}

void StatisticsWidget::showFigures()
{
    changeLeftInfo();
    Histogram *histogram = statisticsPage->histogram();
    histogram->setLabels(store->bucketLabels());
    const QList<QList<int>> counts = store->bucketCounts();
    // QList::value gives an empty list for a missing row, so a store with no counts draws empty
    // series instead of reading out of range.
    histogram->setCounts(counts.value(0), counts.value(1));
}

void StatisticsWidget::drawFinished()
{
    loadingBox->close();
}

void StatisticsWidget::comboxChange(int)
{
    if (store->statisticsMode() == TemperatureChartData::StatisticsSearch)
        return;  // the new filter applies at the next search
    // Keeps the stored range (today's) and replaces only the three filter values.
    ResultQuery q = store->currentQuery();
    q.camera = filterValue(cameraCombo);
    q.detect = filterValue(detectCombo);
    q.region = filterValue(regionCombo);
    store->setQuery(q);
    store->computeStatistics();
    changeLeftInfo();
    const QList<QList<int>> counts = store->bucketCounts();
    // Only the counts change; the bucket labels stay as they were, and no loading box is shown
    // because nothing runs on the search thread.
    statisticsPage->histogram()->setCounts(counts.value(0), counts.value(1));
}

void StatisticsWidget::changeLeftInfo()
{
    statisticsPage->setTotals(store->totalCount(), store->ngCount(), store->ngRate());
}

void StatisticsWidget::exportClicked()
{
    // The query comes from the widgets as they stand, not from the store, so an export can cover a
    // range that was never searched; startExport sets exportStarted through the reference.
    startExport(this, *store, filterQuery(cameraCombo, detectCombo, regionCombo, rangeField), ExportAllRows,
                chooseDirectory, exportStarted);
}

void StatisticsWidget::exportFinished(int rows, const QString &file)
{
    if (!exportStarted)
        return;  // another screen's export
    // Cleared before the notice, so a new export is accepted as soon as this one has reported.
    exportStarted = false;
    showNotice(exportDoneText(rows, file));
}

void StatisticsWidget::exportFailed(const QString &reason)
{
    if (!exportStarted)
        return;  // another screen's export
    exportStarted = false;
    qWarning("statistics export failed: %s", qUtf8Printable(reason));
    showNotice(tr("数据导出失败"));
}

void StatisticsWidget::closeClicked()
{
    // Closing does not stop a running search; setting today mode afterwards makes finishSearch
    // rebuild today's figures when that search ends.
    loadingBox->close();
    close();
    closePickers(rangeField);
    store->setStatisticsMode(TemperatureChartData::StatisticsToday);
}

bool StatisticsWidget::event(QEvent *event)
{
    // The press goes to the pickers first and then to QDialog as usual, so the event's handling is
    // unchanged.
    if (event->type() == QEvent::MouseButtonPress)
        dismissPickersOnPress(rangeField);
    return QDialog::event(event);
}
