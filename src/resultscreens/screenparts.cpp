/*
 * Shared parts for the result screens. Filter combos put an all entry at index 0 and 1-based items
 * after it, and filterValue maps the index back to 0-based with -1 for all. filterQuery collects
 * three combos and a range field into a ResultQuery. startExport runs in order: a busy check,
 * rangeGiven, askExportFolder, store.setQuery and then store.exportRange. The picker helpers close
 * the date-time picker held in gpDateTimeWidget and any open time picker.
 */
#include "resultscreens/screenparts.h"

#include "widgets/controls/combobox.h"
#include "widgets/dates/datetimewidget.h"
#include "widgets/dialogs/filedialogs.h"
#include "widgets/dates/fromtimetotime.h"
#include "widgets/dates/rollingtime.h"
#include "results/temperaturechartdata.h"
#include "base/texttable.h"
#include "widgets/dialogs/tipbox.h"
#include "widgets/dialogs/warnbox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {

constexpr int kOneButton = 1;
constexpr int kCancelAndOk = 2;
constexpr int kComboHeightPx = 40;
constexpr int kComboItemHeightPx = 40;
constexpr int kTitleHeightPx = 40;
constexpr int kTitleIconPx = 20;
constexpr int kTitleLeftMarginPx = 20;
constexpr int kCameraRow = 586;  // "%1号相机"
constexpr int kDetectRow = 591;  // "%1 号检测"
constexpr int kRegionRow = 592;  // "%1 号区域"

// Region, and any value outside the three cases, uses the region row.
int itemRow(FilterKind kind)
{
    switch (kind) {
    case FilterKind::Camera:
        return kCameraRow;
    case FilterKind::Detect:
        return kDetectRow;
    case FilterKind::Region:
        break;
    }
    return kRegionRow;
}

}  // namespace

ComboBox *makeFilterCombo(QWidget *parent, FilterKind kind, int count, const QString &allText, int widthPx,
                          const QFont &font)
{
    auto *combo = new ComboBox(parent);
    combo->setFixedSize(widthPx, kComboHeightPx);
    applyComboBoxStyle(combo, kComboItemHeightPx);
    combo->setComboFont(font);
    // For count 3 the items are the all text, then the row text with 1, 2 and 3.
    combo->addItem(allText);
    const QString item = textRow(itemRow(kind));
    for (int i = 1; i <= count; ++i)
        combo->addItem(item.arg(i));
    return combo;
}

int filterValue(const ComboBox *combo)
{
    // Index 0 (all) gives -1 and index 2 gives 1. An empty combo's index of -1 gives -2.
    return combo->currentIndex() - 1;
}

TitleBar makeTitleBar(QWidget *parent, int widthPx, const QString &icon, const QString &title)
{
    TitleBar result;
    result.bar = new QWidget(parent);
    result.bar->setFixedSize(widthPx, kTitleHeightPx);
    // Without this attribute a plain QWidget does not paint its style-sheet background.
    result.bar->setAttribute(Qt::WA_StyledBackground);
    result.bar->setStyleSheet(QStringLiteral("QWidget{background-color: #353D45;}"));
    auto *row = new QHBoxLayout(result.bar);
    row->setContentsMargins(kTitleLeftMarginPx, 0, 0, 0);
    auto *iconLabel = new QLabel(result.bar);
    iconLabel->setFixedSize(kTitleIconPx, kTitleIconPx);
    iconLabel->setPixmap(QPixmap(icon).scaled(kTitleIconPx, kTitleIconPx));
    auto *titleLabel = new QLabel(title, result.bar);
    result.closeButton = new QPushButton(result.bar);
    result.closeButton->setObjectName(QStringLiteral("pBtnClose"));
    result.closeButton->setStyleSheet(QStringLiteral(
        "QPushButton{width: 40px;height: 40px;background-color: red;border-image: url(:/Close.png);}"));
    row->addWidget(iconLabel);
    row->addWidget(titleLabel);
    // The stretch pushes the close button to the right end.
    row->addStretch();
    row->addWidget(result.closeButton);
    return result;
}

void dismissPickersOnPress(FromTimeToTime *rangeField)
{
    // The date picker is closed only when the count turns odd. From 0 with a picker open, one
    // press gives 1 and closes it. After one earlier press gives 1, the next press gives 2 and
    // leaves the picker open.
    ++rangeField->pressCount;
    if (gpDateTimeWidget && rangeField->pressCount % 2 == 1) {
        gpDateTimeWidget->close();
        gpDateTimeWidget = nullptr;
        rangeField->pressCount = 0;
    }
    // The time picker is closed on every press.
    closeOpenTimePicker();
}

void closePickers(FromTimeToTime *rangeField)
{
    if (gpDateTimeWidget) {
        gpDateTimeWidget->close();
        gpDateTimeWidget = nullptr;
        rangeField->pressCount = 0;
    }
    closeOpenTimePicker();
}

QString chooseExportDirectory(QWidget *parent)
{
    return chooseFolder(parent, QObject::tr("选择导出文件夹"));
}

QString exportDoneText(int rows, const QString &file)
{
    // A negative row count means no count is known, so the message leaves it out.
    if (rows < 0)
        return QObject::tr("数据导出完成\n文件：%1").arg(file);
    return QObject::tr("数据导出完成，共 %1 行\n文件：%2").arg(rows).arg(file);
}

void showNotice(const QString &text)
{
    auto *box = new tipbox(1);
    // The box is shown without exec(), so the call returns at once and the box deletes itself when
    // closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setText(text);
    box->show();
}

void centreOver(QWidget *screen, const QWidget *mainWindow)
{
    if (!mainWindow)
        return;
    // Position within the main window: 1920x1080 and a 1000x600 screen give (460, 240). A null
    // main window leaves the screen where it is.
    screen->move((mainWindow->width() - screen->width()) / 2, (mainWindow->height() - screen->height()) / 2);
}

ResultQuery filterQuery(const ComboBox *camera, const ComboBox *detect, const ComboBox *region,
                        const FromTimeToTime *range)
{
    ResultQuery q;
    q.camera = filterValue(camera);
    q.detect = filterValue(detect);
    q.region = filterValue(region);
    q.start = range->startTime;
    q.end = range->endTime;
    return q;
}

bool rangeGiven(const ResultQuery &query)
{
    // Both ends must be valid. Otherwise a modal warning is shown and the result is false.
    if (query.start.isValid() && query.end.isValid())
        return true;
    Warnbox warning;
    warning.setText(QObject::tr("时间检索不能为空"));
    warning.exec();
    return false;
}

QString askExportFolder(QWidget *parent, const DirectoryChooser &choose)
{
    // An empty result, from a cancelled choice, gives a notice and an empty path. Declining the
    // confirmation also gives an empty path.
    const QString directory = choose(parent);
    if (directory.isEmpty()) {
        tipbox missing(kOneButton, parent);
        missing.setText(QObject::tr("请先选择导出路径"));
        missing.exec();
        return QString();
    }
    tipbox confirm(kCancelAndOk, parent);
    confirm.setText(QObject::tr("确定是否导出"));
    return confirm.exec() == QDialog::Accepted ? directory : QString();
}

void startExport(QWidget *parent, TemperatureChartData &store, const ResultQuery &query, int kind,
                 const DirectoryChooser &choose, bool &started)
{
    // A running export is reported and nothing else happens.
    if (store.exportRunning()) {
        tipbox busy(kOneButton, parent);
        busy.setText(QObject::tr("上一个导出任务未完成"));
        busy.exec();
        return;
    }
    // The export tool needs both ends of the range.
    if (!rangeGiven(query))
        return;
    const QString directory = askExportFolder(parent, choose);
    if (directory.isEmpty())
        return;
    store.setQuery(query);
    // started is set before the export and cleared only when exportRange returns false. The early
    // returns leave it unchanged.
    started = true;
    if (!store.exportRange(kind, directory))
        started = false;
}
