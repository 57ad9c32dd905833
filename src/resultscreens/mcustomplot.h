#pragma once

#include "results/resultclock.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QWidget>

class ColorButton;
class customButton;
class QCPItemText;
class QCPItemTracer;
class QCustomPlot;
class QMouseEvent;
class TemperatureChartData;

// The temperature curves: one graph per series of the result store (one
// series per camera, detection position and temperature region) over a
// date-time axis. Live, it shows today's series over the last 15 minutes and
// adds the new points every second; after a search it shows the searched
// series. Four buttons on the plot: live / paused, restore the view, drag or
// rectangle zoom, point label on / off. Clicking a curve or its legend entry
// selects it; a press then labels its date and temperature at that time.
class mCustomPlot : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kPlotWidthPx = 1760;
    static constexpr int kPlotHeightPx = 800;
    // The live window: from this long before now to a little after it.
    static constexpr int kWindowBeforeS = 890;
    static constexpr int kWindowAfterS = 10;
    static constexpr int kRefreshMs = 1000;

    explicit mCustomPlot(TemperatureChartData *store, QWidget *parent = nullptr,
                         ResultClock clock = systemResultClock());
    ~mCustomPlot() override;

    // Colour of graph i: ten fixed ones, then random ones.
    static QColor seriesColor(int i);
    // Legend name of a series key "C:%1_D:%2_F:%3".
    static QString seriesLabel(const QString &key);

    // What the chart screen drives.
    void setModeButton(const QString &text, bool checked);
    void resetLiveWindow();
    void clearGraphs();
    void applyTimeRange();
    void buildGraphs();
    void updateLegend();
    void startRefreshTimer();
    void stopRefreshTimer();
    void setFilter(int camera, int detect, int region, const QDateTime &start, const QDateTime &end);
    void applyFilter();

    // The plot's buttons.
    void toggleRealTime();
    void toggleDragZoom();
    void toggleLabels();

    QCustomPlot *plot = nullptr;
    QCPItemTracer *tracer = nullptr;
    QCPItemText *pointLabel = nullptr;
    // "No temperature data for this range", in the middle of the axes while
    // no shown graph has a point.
    QCPItemText *noDataNote = nullptr;
    customButton *modeButton = nullptr;
    ColorButton *restoreButton = nullptr;
    customButton *dragZoomButton = nullptr;
    customButton *labelButton = nullptr;
    QTimer *refreshTimer = nullptr;

    int cameraFilter = -1;
    int detectFilter = -1;
    int regionFilter = -1;
    QDateTime windowStart;
    QDateTime windowEnd;
    QMap<QString, int> graphIndex;  // series key to graph index
    QList<int> shownGraphs;
    int graphCount = 0;
    bool zoomSelect = false;
    bool labelsShown = true;
    int selectedGraph = 0;

public slots:
    void mouseMove1(QMouseEvent *event);
    void realTimeDataSlot();
    void selectedShow();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refreshRealTime();
    // A new graph for a series; its index is graphCount, which then grows.
    void addSeriesGraph(const QString &key, const QVector<double> &keys, const QVector<double> &values);
    void setLiveWindow();
    // The legend (when it has entries) and the no-data note as the graphs are.
    void showLegend();
    void updateNoDataNote();

    TemperatureChartData *store;
    ResultClock clock;
};
