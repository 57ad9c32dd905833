#pragma once

#include "resultscreens/screenparts.h"

#include <QDialog>

#include <functional>
#include <memory>

class ComboBox;
class Edit;
class FromTimeToTime;
class QCheckBox;
class TemperatureChartData;
class mCustomPlot;
class tipbox;
struct SystemParam;

// What the chart screen needs besides the store: the counts its filters
// offer and where the regular-recording interval is kept (the active
// record's field, saved to "PARAM.db" with the whole record).
struct ChartScreenSettings {
    int cameraCount = 0;
    int detectCount = 0;
    SystemParam *record = nullptr;
    std::function<bool(SystemParam *)> saveRecord;
};

// The temperature curves over the main window: the plot with a filter row
// (camera, position, region, time range), a search of the range in the
// result files, an export of it, and the regular-recording interval. It
// opens live on today's series; a search switches it to the searched ones.
class TemperatureChartWidget : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kWidthPx = 1850;
    static constexpr int kHeightPx = 950;

    TemperatureChartWidget(TemperatureChartData *store, const ChartScreenSettings &settings,
                           QWidget *parent = nullptr);
    ~TemperatureChartWidget() override;

    // Live mode on today's series, the refresh running.
    void startRealTime();

    void setDirectoryChooser(DirectoryChooser chooser) { chooseDirectory = std::move(chooser); }

    // The controls' work, public for tests.
    void searchClicked();
    void exportClicked();
    void regularTimeEdited();
    void closeClicked();

    ComboBox *cameraCombo = nullptr;
    ComboBox *detectCombo = nullptr;
    ComboBox *regionCombo = nullptr;
    mCustomPlot *plot = nullptr;
    FromTimeToTime *rangeField = nullptr;
    // "数据加载中" while a search runs; no parent, so it centres on the screen.
    std::unique_ptr<tipbox> loadingBox;
    QCheckBox *regularCheck = nullptr;
    Edit *minutesField = nullptr;

public slots:
    void comboxChange(int index);
    void finishSearch();
    void finishExport(int rows, const QString &file);

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void exportFailed(const QString &reason);

    TemperatureChartData *store;
    ChartScreenSettings settings;
    DirectoryChooser chooseDirectory = chooseExportDirectory;
    bool exportStarted = false;  // this screen's export runs
};

// The one screen, made by the main window at its first opening; never deleted.
extern TemperatureChartWidget *gpTemperatureChartWidget;
