#pragma once

#include "results/resultrecords.h"

#include <QString>

#include <functional>

class ComboBox;
class FromTimeToTime;
class QFont;
class QPushButton;
class QWidget;
class TemperatureChartData;

// What the statistics and chart screens share: their title bar, the three
// filter combos, the pickers they dismiss and the export folder chooser.

// The filter a combo offers after "全部" (all).
enum class FilterKind { Camera, Detect, Region };

// Regions a filter combo offers (region digits 0 to 9 of the stored keys).
constexpr int kFilterRegions = 10;

// A filter combo: allText ("全部", value -1), then one item per camera,
// position or region from the text table in the current language (item k
// is value k - 1).
ComboBox *makeFilterCombo(QWidget *parent, FilterKind kind, int count, const QString &allText, int widthPx,
                          const QFont &font);
// The combo's filter value: its index - 1, so "全部" is -1.
int filterValue(const ComboBox *combo);

// The 40-pixel title bar of a screen: icon, title, a stretch and the red
// close button.
struct TitleBar {
    QWidget *bar = nullptr;
    QPushButton *closeButton = nullptr;
};
TitleBar makeTitleBar(QWidget *parent, int widthPx, const QString &icon, const QString &title);

// A press on a screen reaches its range field's counter; an open range
// dialog closes when the count is odd (a press outside the field, whose own
// presses count twice), and an open time picker always closes.
void dismissPickersOnPress(FromTimeToTime *rangeField);
// Closes any open range dialog and time picker when a screen closes.
void closePickers(FromTimeToTime *rangeField);

// The query the three filter combos and the range field give.
ResultQuery filterQuery(const ComboBox *camera, const ComboBox *detect, const ComboBox *region,
                        const FromTimeToTime *range);
// True when the query has both ends of its range; otherwise tells the
// operator "时间检索不能为空" and returns false.
bool rangeGiven(const ResultQuery &query);

// Picks the folder an export writes into; an empty text when none was
// chosen. Tests install their own; the default is the widget kit's folder
// dialog.
using DirectoryChooser = std::function<QString(QWidget *parent)>;
QString chooseExportDirectory(QWidget *parent);
// The export's prompts in order: the folder (refused with "请先选择导出路径"
// when none was chosen), then "确定是否导出". The chosen folder, or an
// empty text when the operator stopped on the way.
QString askExportFolder(QWidget *parent, const DirectoryChooser &choose);
// An export button: refused with "上一个导出任务未完成" while one runs, then
// the range check and the prompts, then the export of `kind`. `started` is
// the screen's own flag, set before the store is asked, because a tool that
// cannot start reports its failure within the call; it stays set while the
// export runs.
void startExport(QWidget *parent, TemperatureChartData &store, const ResultQuery &query, int kind,
                 const DirectoryChooser &choose, bool &started);

// The end of an export: how many rows went into which file (rows -1 when
// the tool did not say).
QString exportDoneText(int rows, const QString &file);

// A one-button prompt shown without blocking, deleted when it closes.
void showNotice(const QString &text);

// Centre of a screen over the main window.
void centreOver(QWidget *screen, const QWidget *mainWindow);
