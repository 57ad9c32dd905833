/*
 * The temperature curve dialog builds a filter row, the regular-recording controls and an
 * mCustomPlot bound to the store, then switches the plot between live and search modes.
 * startRealTime puts the plot in live mode with its refresh timer running. searchClicked stops the
 * timer, sets the store to chart search mode and starts the search thread; its readTempFinished,
 * queued onto this thread, lets finishSearch build the graphs and close the loading box. Combo
 * changes refilter the plot only outside search mode. The minutes field writes the interval into
 * the settings record when it loses focus, and exportStarted separates this screen's exports from
 * the statistics screen's, since both listen to the same store signals.
 */
#include "resultscreens/temperaturechartwidget.h"
#include "base/wallclock.h"

#include "widgets/controls/colorbutton.h"
#include "widgets/controls/combobox.h"
#include "results/datathread.h"
#include "widgets/controls/edit.h"
#include "widgets/dates/fromtimetotime.h"
#include "resultscreens/mcustomplot.h"
#include "results/resultexport.h"
#include "params/systemparam.h"
#include "results/temperaturechartdata.h"
#include "widgets/dialogs/tipbox.h"

#include <QCheckBox>
#include <QDebug>
#include <QEvent>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QThread>
#include <QVBoxLayout>

namespace {

constexpr int kComboWidthPx = 120;
constexpr int kComboFontPt = 15;
constexpr int kFilterRowHeightPx = 80;
constexpr int kFilterMarginPx = 20;
constexpr int kRowItemHeightPx = 40;
constexpr int kSearchButtonWidthPx = 120;
constexpr int kExportButtonWidthPx = 200;
constexpr int kButtonHeightPx = 50;
constexpr int kMinutesWidthPx = 80;
constexpr int kMinutesMax = 100;
constexpr int kBottomMarginPx = 20;
constexpr int kOneButton = 1;
// One day in seconds; the span showEvent gives the range field.
constexpr qint64 kSecondsPerDay = 24 * 3600;
constexpr int kMinutesEditFlags = EditFlagIntValidator | EditFlagHostIsGrandparent;

}  // namespace

TemperatureChartWidget *gpTemperatureChartWidget = nullptr;

TemperatureChartWidget::TemperatureChartWidget(TemperatureChartData *store, const ChartScreenSettings &settings,
                                               QWidget *parent)
    : QDialog(parent)
    , store(store)
    , settings(settings)
{
    setFixedSize(kWidthPx, kHeightPx);
    const QFont font(QStringLiteral("SimHei"), kComboFontPt);

    const TitleBar title = makeTitleBar(this, kWidthPx, QStringLiteral(":/TemperatureChart"), tr("温度波形图"));
    connect(title.closeButton, &QPushButton::clicked, this, &TemperatureChartWidget::closeClicked);

    auto *filterRow = new QWidget(this);
    filterRow->setFixedSize(kWidthPx, kFilterRowHeightPx);
    auto *filters = new QHBoxLayout(filterRow);
    filters->setContentsMargins(kFilterMarginPx, 0, kFilterMarginPx, 0);
    // The counts are read once here from the settings copy, so later changes to the counts do not
    // reach these combos.
    cameraCombo = makeFilterCombo(filterRow, FilterKind::Camera, settings.cameraCount, tr("全部"), kComboWidthPx, font);
    detectCombo = makeFilterCombo(filterRow, FilterKind::Detect, settings.detectCount, tr("全部"), kComboWidthPx, font);
    regionCombo = makeFilterCombo(filterRow, FilterKind::Region, kFilterRegions, tr("全部"), kComboWidthPx, font);
    rangeField = new FromTimeToTime(filterRow);
    auto *searchButton = new ColorButton(tr("确认"), filterRow, ColorButton::kBlue);
    searchButton->setObjectName(QStringLiteral("pBtnSearch"));
    searchButton->setFixedSize(kSearchButtonWidthPx, kButtonHeightPx);
    searchButton->setFont(font);
    auto *regularLabel = new QLabel(tr("定时记录"), filterRow);
    regularLabel->setFixedHeight(kRowItemHeightPx);
    regularCheck = new QCheckBox(filterRow);
    regularCheck->setFixedHeight(kRowItemHeightPx);
    regularCheck->setStyleSheet(QStringLiteral(
        "QCheckBox::indicator::unchecked {width: 35px;height: 35px;image: url(:/Unchecked.png);}"
        "QCheckBox::indicator::checked {width: 35px;height: 35px;image: url(:/Checked.png);}"
        "QCheckBox::enabled::checked {color: #ffffff;}QCheckBox::enabled::unchecked {color: #999999;}"));
    minutesField = new Edit(kMinutesEditFlags, filterRow, 1);
    minutesField->setFixedSize(kMinutesWidthPx, kRowItemHeightPx);
    minutesField->setAlignment(Qt::AlignCenter);
    // The validator takes 0 to 100, and the Edit's own bounds match it, with zero allowed.
    minutesField->setValidator(new QIntValidator(0, kMinutesMax, minutesField));
    minutesField->minimum = 0;
    minutesField->maximum = kMinutesMax;
    minutesField->zeroAllowed = true;
    minutesField->setStyleSheet(QStringLiteral("QLineEdit{   background:white;   font-size:30px;}"));
    // Filled only when a record exists; without one the field stays empty and regularTimeEdited
    // does nothing.
    if (settings.record)
        minutesField->setText(QString::number(settings.record->tempSaveInterval));
    auto *minutesLabel = new QLabel(tr("分钟"), filterRow);
    minutesLabel->setFixedHeight(kRowItemHeightPx);
    auto *exportButton = new ColorButton(tr("导出数据"), filterRow, ColorButton::kBlue);
    exportButton->setObjectName(QStringLiteral("pBtnExport"));
    exportButton->setFixedSize(kExportButtonWidthPx, kButtonHeightPx);

    filters->addWidget(new QLabel(tr("相机号"), filterRow));
    filters->addWidget(cameraCombo);
    filters->addWidget(new QLabel(tr("检测号"), filterRow));
    filters->addWidget(detectCombo);
    filters->addWidget(new QLabel(tr("区域号"), filterRow));
    filters->addWidget(regionCombo);
    filters->addWidget(new QLabel(tr("日期时间"), filterRow));
    filters->addWidget(rangeField);
    filters->addWidget(searchButton);
    filters->addStretch();
    filters->addWidget(regularLabel);
    filters->addWidget(regularCheck);
    filters->addWidget(minutesField);
    filters->addWidget(minutesLabel);
    filters->addWidget(exportButton);

    // The plot is given the store and sits in its own layout below the filter row.
    plot = new mCustomPlot(store, this);
    auto *plotBox = new QHBoxLayout;
    plotBox->setSpacing(0);
    plotBox->addWidget(plot);

    loadingBox = std::make_unique<tipbox>(kOneButton);
    loadingBox->setText(tr("数据加载中"));

    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, kBottomMarginPx);
    main->addWidget(title.bar);
    main->addWidget(filterRow);
    main->addLayout(plotBox);

    setWindowFlags(Qt::FramelessWindowHint | Qt::CustomizeWindowHint);
    // The QWidget rule matches every child widget too, so all of them get the dark background
    // unless their own sheet overrides it.
    setStyleSheet(QStringLiteral("QWidget{background-color: #1E1E1E;}QLabel{color: white;font-size: 20px;}"));

    for (ComboBox *combo : {cameraCombo, detectCombo, regionCombo})
        connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &TemperatureChartWidget::comboxChange);
    connect(searchButton, &QPushButton::clicked, this, &TemperatureChartWidget::searchClicked);
    // Emitted on the search thread, run here.
    connect(store->searchThread(), &dataThread::readTempFinished, this, &TemperatureChartWidget::finishSearch,
            Qt::QueuedConnection);
    connect(store, &TemperatureChartData::exportFinish, this, &TemperatureChartWidget::finishExport);
    connect(store, &TemperatureChartData::exportFailed, this, &TemperatureChartWidget::exportFailed);
    // The interval is taken when the field loses focus, not on each keystroke.
    connect(minutesField, &Edit::focusOut, this, &TemperatureChartWidget::regularTimeEdited);
    connect(exportButton, &QPushButton::clicked, this, &TemperatureChartWidget::exportClicked);
}

TemperatureChartWidget::~TemperatureChartWidget() = default;

void TemperatureChartWidget::startRealTime()
{
    // The time range is applied both before the graphs are built and again after the legend; the
    // refresh timer starts last, once the graphs exist.
    plot->setModeButton(tr("实时"), true);
    plot->resetLiveWindow();
    plot->clearGraphs();
    plot->applyTimeRange();
    plot->buildGraphs();
    plot->updateLegend();
    plot->applyTimeRange();
    plot->startRefreshTimer();
}

void TemperatureChartWidget::showEvent(QShowEvent *event)
{
    // Reset on every showing to the 24 hours ending now; for example, a showing at 10:00 gives
    // 10:00 the day before to 10:00.
    const QDateTime now = wallClockNow();
    rangeField->setStartTime(now.addSecs(-kSecondsPerDay));
    rangeField->setEndTime(now);
    QDialog::showEvent(event);
}

void TemperatureChartWidget::searchClicked()
{
    const ResultQuery q = filterQuery(cameraCombo, detectCombo, regionCombo, rangeField);
    if (!rangeGiven(q))
        return;
    loadingBox->show();
    // The timer stops before the mode changes, so no live refresh runs while the search result
    // loads.
    plot->stopRefreshTimer();
    store->setChartMode(TemperatureChartData::ChartSearch);
    plot->setModeButton(tr("暂停"), false);
    store->setQuery(q);
    // Refused while the previous search still runs: its end draws what it
    // found and closes the loading box.
    store->startSearch();
    // These run even when startSearch is refused; the running search's end then builds the graphs
    // from the store.
    plot->clearGraphs();
    plot->setFilter(q.camera, q.detect, q.region, q.start, q.end);
}

void TemperatureChartWidget::finishSearch()
{
    // Logs the thread, which shows that the queued signal arrived on the dialog's thread.
    qInfo() << "finishSearch" << "main_thread" << QThread::currentThread();
    // A search that ends after the screen went live again leaves the live
    // graphs alone.
    if (store->chartMode() == TemperatureChartData::ChartSearch) {
        plot->buildGraphs();
        plot->applyTimeRange();
        plot->updateLegend();
    }
    // Closed in both cases, so a search that ends in live mode still dismisses the box.
    loadingBox->close();
}

void TemperatureChartWidget::comboxChange(int)
{
    if (store->chartMode() == TemperatureChartData::ChartSearch)
        return;  // the new filter applies at the next search
    // Null times in live mode, where a search passes q.start and q.end instead.
    plot->setFilter(filterValue(cameraCombo), filterValue(detectCombo), filterValue(regionCombo), QDateTime(),
                    QDateTime());
    plot->applyFilter();
}

void TemperatureChartWidget::exportClicked()
{
    // A ticked box exports only the regular recordings, otherwise every row.
    const int kind = regularCheck->isChecked() ? ExportRegularRecordings : ExportAllRows;
    startExport(this, *store, filterQuery(cameraCombo, detectCombo, regionCombo, rangeField), kind, chooseDirectory,
                exportStarted);
}

void TemperatureChartWidget::finishExport(int rows, const QString &file)
{
    if (!exportStarted)
        return;  // another screen's export
    exportStarted = false;
    showNotice(exportDoneText(rows, file));
}

void TemperatureChartWidget::exportFailed(const QString &reason)
{
    if (!exportStarted)
        return;  // another screen's export
    exportStarted = false;
    qWarning("temperature export failed: %s", qUtf8Printable(reason));
    showNotice(tr("数据导出失败"));
}

void TemperatureChartWidget::regularTimeEdited()
{
    if (!settings.record)
        return;
    // An emptied field gets the stored interval back, and nothing is saved.
    if (minutesField->text().isEmpty()) {
        minutesField->setText(QString::number(settings.record->tempSaveInterval));
        return;
    }
    const int minutes = minutesField->intValue();
    // The record changes in memory first; a failed save is only logged, and the store still takes
    // the new interval, so memory and the saved parameters can differ.
    settings.record->tempSaveInterval = minutes;
    if (settings.saveRecord && !settings.saveRecord(settings.record))
        qWarning("regular recording interval %d min not saved to the parameters", minutes);
    store->setRegularInterval(minutes);
    qInfo("set regularTime");
}

void TemperatureChartWidget::closeClicked()
{
    // Not blocked, so each reset calls comboxChange; in live mode that refilters the plot.
    for (ComboBox *combo : {cameraCombo, detectCombo, regionCombo})
        combo->setCurrentIndex(0);
    loadingBox->close();
    // The timer stops before the dialog closes; startRealTime starts it again.
    plot->stopRefreshTimer();
    close();
    closePickers(rangeField);
}

bool TemperatureChartWidget::event(QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress)
        dismissPickersOnPress(rangeField);
    return QDialog::event(event);
}
