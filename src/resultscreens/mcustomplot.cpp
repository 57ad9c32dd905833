/*
 * Shows temperature series from a TemperatureChartData store as QCustomPlot graphs on a
 * seconds-since-epoch axis. graphIndex maps each series key to its graph index, shownGraphs lists
 * the indices that pass the filters, and graphCount is the index the next graph will get. Each
 * rebuild calls clearGraphs and then buildGraphs, so indices start again at 0 and match the plot's
 * own order. In live mode refreshTimer calls realTimeDataSlot, which moves the window and appends
 * new points or graphs. setFilter only stores the camera, detection, region and window, and
 * applyFilter applies them. A press labels the graph that selectedShow last marked.
 */
#include "resultscreens/mcustomplot.h"

#include "widgets/controls/colorbutton.h"
#include "results/resultkeys.h"
#include "results/temperaturechartdata.h"

#include <QPainter>
#include <QTimer>

#include <qcustomplot.h>

#include <cstdlib>

namespace {

const QColor kBackground(38, 46, 52, 255);
const QColor kFrame(53, 61, 69);
const QColor kAxisGrey(112, 112, 112, 255);
const QColor kGold(255, 215, 0);
// Used in scaleRange to widen each axis by 10% around its centre.
constexpr double kAxisScale = 1.1;
constexpr int kTracerSizePx = 5;
constexpr int kLabelFontPt = 10;
constexpr int kValueDigits = 6;
constexpr int kLabelPaddingPx = 5;
constexpr int kLabelBrushAlpha = 112;
constexpr int kSelectedPenWidth = 3;
constexpr int kSelectionBrushAlpha = 50;
constexpr int kPlotOffsetPx = 2;
constexpr double kLegendColumnStretch = 0.001;
// rand() % 255 gives each channel a value from 0 to 254.
constexpr int kRandomColourRange = 255;
constexpr int kNoDataFontPt = 16;
// An empty legend would cap the height of the row it shares with the axes
// at its margins: a bound that never binds lifts that cap.
constexpr int kLegendMaxHeightPx = 100000;
// The plot's buttons stand in the legend's column: it keeps their width
// when it has no entries.
constexpr int kLegendMinWidthPx = 240;
constexpr int kFixedColours = 10;
const QColor kSeriesColours[kFixedColours] = {
    {255, 0, 0}, {0, 255, 0},   {0, 0, 255},    {255, 255, 0},  {255, 0, 255},
    {0, 255, 255}, {255, 69, 0}, {128, 0, 128}, {165, 42, 42}, {255, 128, 193},
};
// Buttons on the plot: x, y, width, height.
const QRect kModeButtonRect(10, 600, 100, 40);
const QRect kRestoreButtonRect(120, 600, 100, 40);
const QRect kDragZoomButtonRect(10, 650, 100, 40);
const QRect kLabelButtonRect(120, 650, 100, 40);

QPen greyAxisPen()
{
    return QPen(QBrush(kAxisGrey), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

void styleAxis(QCPAxis *axis)
{
    axis->setBasePen(greyAxisPen());
    axis->setTickPen(greyAxisPen());
    axis->setTickLabelColor(Qt::white);
    axis->setLabelColor(Qt::white);
    axis->setSubTicks(false);
}

// The series' keys and values as the graph takes them.
void splitPoints(const TemperatureSeries &points, QVector<double> *keys, QVector<double> *values)
{
    // Reserving the full size up front avoids repeated growth while appending.
    keys->reserve(points.size());
    values->reserve(points.size());
    for (const TemperaturePoint &p : points) {
        keys->append(p.key);
        values->append(p.value);
    }
}

}  // namespace

mCustomPlot::mCustomPlot(TemperatureChartData *store, QWidget *parent, ResultClock clock)
    : QWidget(parent)
    , store(store)
    , clock(clock ? std::move(clock) : systemResultClock())
{
    // Sets the window before the plot exists, because applyTimeRange near the end of the
    // constructor reads it.
    setLiveWindow();

    plot = new QCustomPlot(this);
    // A gradient with a single stop fills with one flat colour.
    QLinearGradient gradient;
    gradient.setColorAt(0, kBackground);
    plot->setBackground(QBrush(gradient));
    plot->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    styleAxis(plot->xAxis);
    styleAxis(plot->yAxis);
    plot->xAxis->grid()->setVisible(false);
    plot->legend->setBrush(QColor(255, 255, 255, 0));
    plot->legend->setBorderPen(Qt::NoPen);
    plot->legend->setTextColor(Qt::white);
    plot->legend->setVisible(true);

    // Keys are seconds since the epoch and are shown as date-times; the tick count decides the
    // step.
    QSharedPointer<QCPAxisTickerDateTime> ticker(new QCPAxisTickerDateTime);
    ticker->setDateTimeFormat(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    ticker->setTickStepStrategy(QCPAxisTicker::tssMeetTickCount);
    plot->xAxis->setTicker(ticker);
    plot->yAxis->setLabel(tr("温度°C"));
    plot->xAxis->scaleRange(kAxisScale, plot->xAxis->range().center());
    plot->yAxis->scaleRange(kAxisScale, plot->yAxis->range().center());

    tracer = new QCPItemTracer(plot);
    tracer->setPen(QPen(kGold));
    tracer->setBrush(kGold);
    tracer->setStyle(QCPItemTracer::tsCircle);
    tracer->setSize(kTracerSizePx);
    pointLabel = new QCPItemText(plot);
    pointLabel->setLayer(QStringLiteral("overlay"));
    pointLabel->setFont(QFont(QStringLiteral("SimHei"), kLabelFontPt));
    pointLabel->setColor(Qt::white);
    pointLabel->setPadding(QMargins(kLabelPaddingPx, kLabelPaddingPx, kLabelPaddingPx, kLabelPaddingPx));
    pointLabel->setBrush(QColor(112, 112, 112, kLabelBrushAlpha));
    // The box's lower left corner sits on the point.
    pointLabel->setPositionAlignment(Qt::AlignLeft | Qt::AlignBottom);
    // Anchoring the label to the tracer makes it follow the tracer's point.
    pointLabel->position->setParentAnchor(tracer->position);

    modeButton = new customButton(plot);
    modeButton->setText(tr("实时"));
    // Checked means live and unchecked means paused, as toggleRealTime sets it.
    modeButton->setChecked(true);
    modeButton->setGeometry(kModeButtonRect);
    connect(modeButton, &QPushButton::clicked, this, &mCustomPlot::toggleRealTime);
    restoreButton = new ColorButton(tr("还原"), plot, ColorButton::kBlue);
    restoreButton->setGeometry(kRestoreButtonRect);
    connect(restoreButton, &QPushButton::clicked, this, &mCustomPlot::applyTimeRange);
    dragZoomButton = new customButton(plot);
    dragZoomButton->setText(tr("区域移动"));
    dragZoomButton->setChecked(true);
    dragZoomButton->setGeometry(kDragZoomButtonRect);
    connect(dragZoomButton, &QPushButton::clicked, this, &mCustomPlot::toggleDragZoom);
    labelButton = new customButton(plot);
    labelButton->setText(tr("显示标签"));
    labelButton->setChecked(true);
    labelButton->setGeometry(kLabelButtonRect);
    connect(labelButton, &QPushButton::clicked, this, &mCustomPlot::toggleLabels);

    // Keeps the top x axis on the same range as the bottom one.
    connect(plot->xAxis, QOverload<const QCPRange &>::of(&QCPAxis::rangeChanged), plot->xAxis2,
            QOverload<const QCPRange &>::of(&QCPAxis::setRange));
    refreshTimer = new QTimer(this);
    connect(refreshTimer, &QTimer::timeout, this, &mCustomPlot::realTimeDataSlot);
    // Connected while labels are shown (labelsShown starts true). toggleLabels disconnects and
    // reconnects it.
    connect(plot, &QCustomPlot::mousePress, this, &mCustomPlot::mouseMove1);

    // Lets clicks select graphs and legend entries; selectedShow handles the result.
    plot->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom | QCP::iSelectPlottables | QCP::iSelectLegend);
    plot->legend->setSelectableParts(QCPLegend::spItems);
    plot->legend->setSelectedIconBorderPen(Qt::NoPen);
    plot->selectionRect()->setPen(QPen(QBrush(Qt::black), 1, Qt::DashLine, Qt::SquareCap, Qt::BevelJoin));
    plot->selectionRect()->setBrush(QColor(0, 0, 100, kSelectionBrushAlpha));
    // Dragging pans until toggleDragZoom switches to rectangle zoom.
    plot->setSelectionRectMode(QCP::srmNone);
    connect(plot, &QCustomPlot::selectionChangedByUser, this, &mCustomPlot::selectedShow);

    setObjectName(QStringLiteral("wgt"));
    setStyleSheet(QStringLiteral("QWidget#wgt{border: 2px solid #707070;}"));
    applyTimeRange();

    // The legend gets a narrow column of its own left of the axes.
    plot->axisRect()->setAutoMargins(QCP::msNone);
    plot->axisRect()->setMargins(QMargins(60, 30, 20, 30));
    // The new column 0 pushes the axis rect to column 1. Its tiny stretch gives nearly all spare
    // width to the axes.
    plot->plotLayout()->insertColumn(0);
    plot->plotLayout()->setColumnStretchFactor(0, kLegendColumnStretch);
    // take() removes the legend from the axis rect's inset layout without deleting it, so it can
    // be placed in column 0.
    plot->axisRect()->insetLayout()->take(plot->legend);
    plot->plotLayout()->addElement(0, 0, plot->legend);
    plot->legend->setMargins(QMargins(10, 15, 10, 300));
    plot->legend->setMaximumSize(QWIDGETSIZE_MAX, kLegendMaxHeightPx);

    noDataNote = new QCPItemText(plot);
    noDataNote->setClipToAxisRect(false);
    // Axis-rect ratio coordinates keep the note centred whatever the axis ranges are.
    noDataNote->position->setType(QCPItemPosition::ptAxisRectRatio);
    noDataNote->position->setCoords(0.5, 0.5);
    noDataNote->setPositionAlignment(Qt::AlignCenter);
    noDataNote->setFont(QFont(QStringLiteral("SimHei"), kNoDataFontPt));
    noDataNote->setColor(Qt::white);
    noDataNote->setText(tr("该时间范围内没有温度数据"));

    // The widget is 4 px wider and taller than the plot, so the kFrame fill in paintEvent shows as
    // a 2 px border.
    plot->setGeometry(kPlotOffsetPx, kPlotOffsetPx, kPlotWidthPx, kPlotHeightPx);
    setFixedSize(kPlotWidthPx + 2 * kPlotOffsetPx, kPlotHeightPx + 2 * kPlotOffsetPx);
}

mCustomPlot::~mCustomPlot() = default;

QColor mCustomPlot::seriesColor(int i)
{
    // Indices 0 to 9 get fixed colours; any other index, negative ones included, gets a random
    // colour.
    if (i >= 0 && i < kFixedColours)
        return kSeriesColours[i];
    // Drawn one after another so that red, green and blue come in order.
    const int red = std::rand() % kRandomColourRange;
    const int green = std::rand() % kRandomColourRange;
    const int blue = std::rand() % kRandomColourRange;
    return QColor(red, green, blue);
}

QString mCustomPlot::seriesLabel(const QString &key)
{
    const std::optional<SeriesKeyParts> parts = parseSeriesKey(key);
    // A key that does not parse gets a default-constructed SeriesKeyParts.
    const SeriesKeyParts p = parts.value_or(SeriesKeyParts{});
    const QString position = p.detect == 0 ? tr("成品检测") : tr("模腔检测");
    // Camera and region numbers are shown 1-based: camera 0 shows as 1. Detection 0 picks the
    // first position text and any other value picks the second.
    return tr("相机:%1_%2_区域:%3").arg(p.camera + 1).arg(position).arg(p.roi + 1);
}

void mCustomPlot::setModeButton(const QString &text, bool checked)
{
    modeButton->setText(text);
    modeButton->setChecked(checked);
}

void mCustomPlot::setLiveWindow()
{
    // At 10:00:00 the window runs from 09:45:10 to 10:00:10.
    const QDateTime now = clock();
    windowStart = now.addSecs(-kWindowBeforeS);
    windowEnd = now.addSecs(kWindowAfterS);
}

void mCustomPlot::resetLiveWindow()
{
    // -1 means no restriction in applyFilter's test. The region filter keeps its value.
    cameraFilter = -1;
    detectFilter = -1;
    setLiveWindow();
}

void mCustomPlot::clearGraphs()
{
    // graphCount is left as it is; buildGraphs resets it.
    plot->clearGraphs();
    graphIndex.clear();
    shownGraphs.clear();
    updateNoDataNote();
}

void mCustomPlot::applyTimeRange()
{
    // true limits the rescale to visible graphs, so graphs hidden by the filter do not stretch the
    // y axis.
    plot->yAxis->rescale(true);
    // Ends that are not valid (a filter change passes none) leave the axis.
    if (windowStart.isValid() && windowEnd.isValid())
        plot->xAxis->setRange(double(windowStart.toSecsSinceEpoch()), double(windowEnd.toSecsSinceEpoch()));
    plot->replot(QCustomPlot::rpRefreshHint);
}

void mCustomPlot::addSeriesGraph(const QString &key, const QVector<double> &keys, const QVector<double> &values)
{
    QCPGraph *graph = plot->addGraph(plot->xAxis, plot->yAxis);
    // Colour follows build order, so a rebuild gives the same colours to the same positions.
    graph->setPen(QPen(seriesColor(graphCount)));
    graph->setName(seriesLabel(key));
    graph->setLineStyle(QCPGraph::lsLine);
    graph->setData(keys, values);
    // The plot appends the new graph, so its index equals graphCount while graphCount matches the
    // plot's graph count, as a clear followed by a build keeps it.
    graphIndex.insert(key, graphCount);
    shownGraphs.append(graphCount);
    ++graphCount;
}

void mCustomPlot::buildGraphs()
{
    const int mode = store->chartMode();
    // Any other mode, such as paused, builds nothing.
    if (mode != TemperatureChartData::ChartLive && mode != TemperatureChartData::ChartSearch)
        return;
    // Today's series already hold every point not yet taken for the live
    // refresh (those that came while the screen was closed or paused);
    // taking them again would draw them twice.
    if (mode == TemperatureChartData::ChartLive)
        store->clearNewPoints();
    const SeriesMap series = store->currentSeries();
    // The plot was cleared first, so indices start at 0 again.
    graphCount = 0;
    for (auto it = series.cbegin(); it != series.cend(); ++it) {
        if (it.value().isEmpty())
            continue;
        QVector<double> keys;
        QVector<double> values;
        splitPoints(it.value(), &keys, &values);
        addSeriesGraph(it.key(), keys, values);
        // graphCount - 1 is the graph addSeriesGraph just added.
        plot->graph(graphCount - 1)->rescaleAxes();
    }
    plot->replot(QCustomPlot::rpRefreshHint);
}

void mCustomPlot::updateLegend()
{
    showLegend();
    plot->replot(QCustomPlot::rpRefreshHint);
}

void mCustomPlot::showLegend()
{
    // Counts every graph built, not only the shown ones, so the legend stays visible when the
    // filter hides all graphs.
    const bool entries = !graphIndex.isEmpty();
    plot->legend->setVisible(entries);
    // Entries size the column by their names; without any it keeps the
    // buttons' width (0 lets the names decide).
    plot->legend->setMinimumSize(entries ? 0 : kLegendMinWidthPx, 0);
    updateNoDataNote();
}

void mCustomPlot::updateNoDataNote()
{
    bool anyPoint = false;
    for (int i : qAsConst(shownGraphs)) {
        // The index is checked against the plot, so a stale entry in shownGraphs counts as having
        // no points.
        if (i >= 0 && i < plot->graphCount() && !plot->graph(i)->data()->isEmpty())
            anyPoint = true;
    }
    noDataNote->setVisible(!anyPoint);
}

void mCustomPlot::startRefreshTimer()
{
    // kRefreshMs of 1000 calls realTimeDataSlot once a second.
    refreshTimer->start(kRefreshMs);
}

void mCustomPlot::stopRefreshTimer()
{
    refreshTimer->stop();
}

void mCustomPlot::realTimeDataSlot()
{
    setLiveWindow();
    // The x range is set unconditionally here; the live window is always valid.
    plot->xAxis->setRange(double(windowStart.toSecsSinceEpoch()), double(windowEnd.toSecsSinceEpoch()));
    plot->yAxis->rescale(true);
    // New graphs are added before showLegend so the legend and the no-data note count them.
    refreshRealTime();
    showLegend();
    // The second pass lays the legend out with the graphs just added.
    plot->replot(QCustomPlot::rpRefreshHint);
    plot->replot(QCustomPlot::rpRefreshHint);
}

void mCustomPlot::refreshRealTime()
{
    const SeriesMap fresh = store->takeNewPoints();
    for (auto it = fresh.cbegin(); it != fresh.cend(); ++it) {
        if (it.value().isEmpty())
            continue;
        QVector<double> keys;
        QVector<double> values;
        splitPoints(it.value(), &keys, &values);
        const auto found = graphIndex.constFind(it.key());
        // A known key appends to its graph. A new key makes a graph that addSeriesGraph also adds
        // to shownGraphs.
        if (found != graphIndex.cend())
            plot->graph(found.value())->addData(keys, values);
        else
            addSeriesGraph(it.key(), keys, values);
    }
}

void mCustomPlot::setFilter(int camera, int detect, int region, const QDateTime &start, const QDateTime &end)
{
    cameraFilter = camera;
    detectFilter = detect;
    regionFilter = region;
    // applyTimeRange applies these ends when both are valid.
    windowStart = start;
    windowEnd = end;
}

void mCustomPlot::applyFilter()
{
    // Rebuilt from scratch below from every graph in graphIndex.
    shownGraphs.clear();
    // Hidden because the selected graph may be filtered out.
    tracer->setVisible(false);
    pointLabel->setVisible(false);
    plot->replot(QCustomPlot::rpRefreshHint);
    for (auto it = graphIndex.cbegin(); it != graphIndex.cend(); ++it) {
        const SeriesKeyParts parts = parseSeriesKey(it.key()).value_or(SeriesKeyParts{});
        // A filter of -1 passes every key. A camera filter of 0 hides a key whose camera parses as
        // 1.
        const bool hidden = (cameraFilter != -1 && parts.camera != cameraFilter)
                            || (detectFilter != -1 && parts.detect != detectFilter)
                            || (regionFilter != -1 && parts.roi != regionFilter);
        plot->graph(it.value())->setVisible(!hidden);
        if (!hidden)
            shownGraphs.append(it.value());
    }
    updateNoDataNote();
    plot->replot(QCustomPlot::rpRefreshHint);
}

void mCustomPlot::toggleRealTime()
{
    // Live to paused stops the timer and keeps the drawn graphs. Paused or search to live rebuilds
    // from the store.
    if (store->chartMode() == TemperatureChartData::ChartLive) {
        store->setChartMode(TemperatureChartData::ChartPaused);
        setModeButton(tr("暂停"), false);
        refreshTimer->stop();
        return;
    }
    store->setChartMode(TemperatureChartData::ChartLive);
    setModeButton(tr("实时"), true);
    // Clear, build, update the legend and set the window, then start the timer so the first tick
    // finds the graphs indexed.
    clearGraphs();
    buildGraphs();
    updateLegend();
    applyTimeRange();
    refreshTimer->start(kRefreshMs);
}

void mCustomPlot::toggleDragZoom()
{
    // Each call flips between panning (srmNone) and rectangle zoom (srmZoom), with the button text
    // and checked state to match.
    if (zoomSelect) {
        plot->setSelectionRectMode(QCP::srmNone);
        zoomSelect = false;
        dragZoomButton->setText(tr("区域移动"));
        dragZoomButton->setChecked(true);
    } else {
        plot->setSelectionRectMode(QCP::srmZoom);
        zoomSelect = true;
        dragZoomButton->setText(tr("区域放大"));
        dragZoomButton->setChecked(false);
    }
}

void mCustomPlot::toggleLabels()
{
    if (labelsShown) {
        tracer->setVisible(false);
        pointLabel->setVisible(false);
        plot->replot(QCustomPlot::rpRefreshHint);
        labelsShown = false;
        // With labels hidden, presses no longer move the tracer.
        disconnect(plot, &QCustomPlot::mousePress, this, &mCustomPlot::mouseMove1);
        labelButton->setText(tr("隐藏标签"));
        labelButton->setChecked(false);
    } else {
        tracer->setVisible(true);
        pointLabel->setVisible(true);
        plot->replot(QCustomPlot::rpRefreshHint);
        labelsShown = true;
        connect(plot, &QCustomPlot::mousePress, this, &mCustomPlot::mouseMove1);
        labelButton->setText(tr("显示标签"));
        labelButton->setChecked(true);
    }
}

void mCustomPlot::mouseMove1(QMouseEvent *event)
{
    // selectedGraph starts at 0. When it is filtered out or past the plot's graphs, the tracer and
    // label are hidden.
    if (!shownGraphs.contains(selectedGraph) || selectedGraph >= plot->graphCount()) {
        tracer->setVisible(false);
        pointLabel->setVisible(false);
        plot->replot(QCustomPlot::rpRefreshHint);
        return;
    }
    tracer->setVisible(true);
    pointLabel->setVisible(true);
    plot->replot(QCustomPlot::rpRefreshHint);
    // Converts the press's pixel x to a key in seconds.
    const double x = plot->xAxis->pixelToCoord(event->pos().x());
    tracer->setGraph(plot->graph(selectedGraph));
    tracer->setGraphKey(x);
    // With interpolation the tracer sits at the pressed key on the line between data points, not
    // on the nearest point.
    tracer->setInterpolating(true);
    tracer->updatePosition();
    const double key = tracer->position->key();
    const double value = tracer->position->value();
    const QString date = QDateTime::fromSecsSinceEpoch(qint64(key)).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    // 'g' with 6 digits: 23.456789 shows as 23.4568.
    pointLabel->setText(tr("日期:%1\n温度:%2").arg(date).arg(value, 0, 'g', kValueDigits));
    plot->replot(QCustomPlot::rpRefreshHint);
}

void mCustomPlot::selectedShow()
{
    const QPen gold(QBrush(kGold), kSelectedPenWidth, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    for (int i = 0; i < plot->graphCount(); ++i) {
        QCPGraph *graph = plot->graph(i);
        QCPPlottableLegendItem *item = plot->legend->itemWithPlottable(graph);
        // A graph counts as selected through either the curve or its legend entry. With several
        // selected, selectedGraph ends as the last one.
        if (!(item && item->selected()) && !graph->selected())
            continue;
        selectedGraph = i;
        graph->selectionDecorator()->setPen(gold);
        // Selecting the whole data range paints the entire curve in gold.
        graph->setSelection(QCPDataSelection(graph->data()->dataRange()));
        if (item) {
            item->setSelectedTextColor(kGold);
            item->setSelected(true);
        }
    }
}

void mCustomPlot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(Qt::NoPen);
    // The plot covers everything except a 2 px edge, so this fill shows as a frame.
    painter.fillRect(rect(), kFrame);
}
