#pragma once

#include "resultscreens/screenparts.h"

#include <QDialog>

#include <memory>

class CameraStatisticsWidget;
class ComboBox;
class FromTimeToTime;
class QStackedWidget;
class TemperatureChartData;
class tipbox;

// The production statistics: how many mould cycles were counted in a range
// for a filter (camera, position, region), how many were NG, the NG rate,
// and OK and NG cycles per time bucket. It opens on today's figures, which
// the result store keeps in memory; a search over any range runs on the
// store's search thread. The rows of a range can be exported.
class StatisticsWidget : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kWidthPx = 1800;
    static constexpr int kHeightPx = 950;

    StatisticsWidget(TemperatureChartData *store, int cameraCount, int detectCount, QWidget *parent = nullptr);
    ~StatisticsWidget() override;

    // Today from 00:00:00.000 to 23:59:59.999, every filter at "全部";
    // called before every opening.
    void resetToToday();

    void setDirectoryChooser(DirectoryChooser chooser) { chooseDirectory = std::move(chooser); }

    // The buttons' work, public for the menu and tests.
    void searchClicked();
    void exportClicked();
    void closeClicked();

    ComboBox *cameraCombo = nullptr;
    ComboBox *detectCombo = nullptr;
    ComboBox *regionCombo = nullptr;
    FromTimeToTime *rangeField = nullptr;
    CameraStatisticsWidget *statisticsPage = nullptr;
    // "数据加载中", shown without blocking while a search runs; no parent,
    // so that it centres on the screen.
    std::unique_ptr<tipbox> loadingBox;

public slots:
    void changeLeftInfo();
    void comboxChange(int index);
    void finishSearch();

protected:
    bool event(QEvent *event) override;

private:
    void drawFinished();
    void exportFinished(int rows, const QString &file);
    void exportFailed(const QString &reason);
    // The store's current statistics onto the page and the histogram.
    void showFigures();

    TemperatureChartData *store;
    QStackedWidget *pStackedWidget = nullptr;
    DirectoryChooser chooseDirectory = chooseExportDirectory;
    bool exportStarted = false;  // this screen's export runs
};

// The one screen, made by the main window at its first opening; never deleted.
extern StatisticsWidget *gpStatisticsWidget;
