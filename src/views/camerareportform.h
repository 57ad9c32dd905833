#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QWidget>

class QTableView;

// One ROI of the detection position just run, as its panel's table shows it.
struct CameraReportRow {
    quint32 number = 0;  // ROI index + 1
    QString toolName;
    double lower = 0;
    double upper = 0;
    double value = 0;
    bool ok = true;
    // False: not checked since the ROI was drawn or changed; no value and
    // neither OK nor NG is shown.
    bool checked = true;

    bool operator==(const CameraReportRow &other) const
    {
        return number == other.number && toolName == other.toolName && lower == other.lower && upper == other.upper
               && value == other.value && ok == other.ok && checked == other.checked;
    }
    bool operator!=(const CameraReportRow &other) const { return !(*this == other); }
};

// Number, tool, lower and upper limit, value, OK/NG (a dash for both
// while the ROI was not checked).
class CameraReportForm_Model : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int kColumns = 6;

    explicit CameraReportForm_Model(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Replaces the rows; the same shared list again only resets the views.
    void setRows(const QList<CameraReportRow> &rows);
    const QList<CameraReportRow> &rows() const { return reportRows; }

private:
    QList<CameraReportRow> reportRows;
};

// The read-only per-ROI result table of a camera panel.
class CameraReportForm : public QWidget
{
    Q_OBJECT
public:
    explicit CameraReportForm(QWidget *parent = nullptr);

    void setReportRows(const QList<CameraReportRow> &rows);
    QTableView *tableView() const { return view; }
    CameraReportForm_Model *model() const { return reportModel; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QTableView *view = nullptr;
    CameraReportForm_Model *reportModel = nullptr;
};
