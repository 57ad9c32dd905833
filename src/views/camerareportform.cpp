/*
 * Shows a camera panel's per-ROI results as a read-only table. The form owns a QTableView over its
 * own table model, and setReportRows hands a new row list to that model, which resets so the view
 * re-reads every row. The model maps each row to six columns, showing a dash for value and result
 * until the ROI is checked. On resize, the first five columns share the width equally and the last
 * column stretches over the rest.
 */
#include "views/camerareportform.h"

#include "widgets/sharedstyles.h"

#include <QHeaderView>
#include <QTableView>
#include <QVBoxLayout>

#include <iterator>

namespace {

// The column order of the table. data and headerData switch on these values, and resizeEvent sizes
// ColNumber through ColValue.
enum Column { ColNumber, ColTool, ColLower, ColUpper, ColValue, ColResult };

constexpr int kMinimumHeightPx = 200;
// Widths of the first five columns until the first resize. The result column is the stretched last
// section and gets no width of its own.
constexpr int kInitialWidthsPx[] = {50, 60, 50, 50, 50};
constexpr int kMinimumSectionPx = 60;
constexpr int kRowHeightPx = 40;
// Value and result of a ROI not checked yet.
const QString kNoResult = QStringLiteral("—");
constexpr char kStyle[] =
    "QWidget{background-color:#262E34;outline:0px;border:none;}"
    "QHeaderView::section{border-style:none;outline:0px;color:white;font-size:16px;background-color:#2687F2;}"
    "QTableView{background-color: #262E34;alternate-background-color: #3D4449;font-size:14px;color: white;"
    "border-style:none;outline:0px;gridline-color: rgba(255, 255, 255, 0);}"
    "QTreeView::item { border: 0.5px ; border-style: solid ; border-color: lightgray ;}";

}  // namespace

CameraReportForm_Model::CameraReportForm_Model(QObject *parent)
    : QAbstractTableModel(parent)
{
}

int CameraReportForm_Model::rowCount(const QModelIndex &parent) const
{
    // A flat table: no item has children, so any valid parent reports no rows.
    return parent.isValid() ? 0 : reportRows.size();
}

int CameraReportForm_Model::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : kColumns;
}

QVariant CameraReportForm_Model::data(const QModelIndex &index, int role) const
{
    // A row past the list or a column past kColumns gives an empty value, which the view shows as
    // a blank cell.
    if (!index.isValid() || index.row() >= reportRows.size() || index.column() >= kColumns)
        return QVariant();
    const CameraReportRow &row = reportRows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case ColNumber: return row.number;
        case ColTool: return row.toolName;
        case ColLower: return row.lower;
        case ColUpper: return row.upper;
        // A checked value is returned as the double itself, so the view formats the number. An
        // unchecked one shows the dash.
        case ColValue: return row.checked ? QVariant(row.value) : QVariant(kNoResult);
        case ColResult:
            if (!row.checked)
                return kNoResult;
            return row.ok ? QStringLiteral("OK") : QStringLiteral("NG");
        default: return QVariant();
        }
    case Qt::ForegroundRole:
        // Only a checked result cell is coloured, green for OK and red for NG. Every other cell,
        // including a dash in the result column, stays white.
        if (index.column() == ColResult && row.checked)
            return QColor(row.ok ? Qt::green : Qt::red);
        return QColor(Qt::white);
    case Qt::TextAlignmentRole:
        return int(Qt::AlignCenter);
    default:
        return QVariant();
    }
}

QVariant CameraReportForm_Model::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    // The form hides the vertical header, but any other view over this model would number its rows
    // from 0.
    if (orientation == Qt::Vertical)
        return section;
    switch (section) {
    case ColNumber: return tr("序号");
    case ColTool: return tr("检测工具");
    case ColLower: return tr("下限");
    case ColUpper: return tr("上限");
    case ColValue: return tr("检测值");
    case ColResult: return tr("结果");
    default: return QVariant();
    }
}

Qt::ItemFlags CameraReportForm_Model::flags(const QModelIndex &) const
{
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

void CameraReportForm_Model::setRows(const QList<CameraReportRow> &rows)
{
    // The reset brackets tell attached views to drop every row and index, then re-read counts and
    // data after the swap.
    beginResetModel();
    // Implicitly shared: the same list handed over again is not copied.
    reportRows = rows;
    endResetModel();
}

CameraReportForm::CameraReportForm(QWidget *parent)
    : QWidget(parent)
{
    reportModel = new CameraReportForm_Model(this);
    view = new QTableView(this);
    view->setObjectName(QStringLiteral("_tableView"));
    view->setModel(reportModel);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);

    view->setMinimumHeight(kMinimumHeightPx);
    view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Only five widths are set here. The sixth column is the stretched last section.
    for (int c = 0; c < int(std::size(kInitialWidthsPx)); ++c)
        view->setColumnWidth(c, kInitialWidthsPx[c]);
    view->setAlternatingRowColors(true);
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->verticalHeader()->hide();
    QHeaderView *header = view->horizontalHeader();
    // Fixed sections: the user cannot drag column widths, so only resizeEvent changes them.
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setSectionsMovable(false);
    header->setStretchLastSection(true);
    header->setMinimumSectionSize(kMinimumSectionPx);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->verticalHeader()->setDefaultSectionSize(kRowHeightPx);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    view->setFocusPolicy(Qt::NoFocus);
    view->setShowGrid(false);
    view->resizeRowsToContents();

    // Flags before show: changing them re-parents and hides the widget.
    setWindowFlags(windowFlags() | Qt::CustomizeWindowHint | Qt::FramelessWindowHint);
    show();
    applyDarkStyle(this, QString::fromLatin1(kStyle));
    // Lets the style sheet's background colour paint this plain QWidget.
    setAttribute(Qt::WA_StyledBackground);
}

void CameraReportForm::setReportRows(const QList<CameraReportRow> &rows)
{
    reportModel->setRows(rows);
    view->update();
    update();
}

void CameraReportForm::resizeEvent(QResizeEvent *event)
{
    // A form 600 px wide gives 100 px to each of the first five columns. The stretched result
    // column takes what remains, including any remainder left by the integer division.
    const int columnWidth = width() / CameraReportForm_Model::kColumns;
    for (int c = ColNumber; c <= ColValue; ++c)
        view->setColumnWidth(c, columnWidth);
    QWidget::resizeEvent(event);
}
