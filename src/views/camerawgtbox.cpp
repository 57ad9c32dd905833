/*
 * Holds one camera panel per station and arranges the enabled ones in a grid: a vertical splitter
 * whose children are horizontal row splitters. The constructor only creates the panels;
 * relayoutGrid places them into rows and resetSplitterSizes then shares out the room, so
 * relayoutGrid runs first. A layout request from any panel reaches slotChangeCameraLayout, is
 * applied to every panel and goes out as shownCameraChanged.
 */
#include "views/camerawgtbox.h"

#include "views/cameragridshape.h"
#include "views/camerawgtdatawidget.h"
#include "widgets/sharedstyles.h"

#include <QLayout>
#include <QSplitter>
#include <QVector>

CameraWgtBox::CameraWgtBox(const QList<CameraStation *> &stations, QWidget *parent)
    : QMainWindow(parent)
    , stationList(stations)
{
    move(0, 0);
    rowSplitter = new QSplitter(Qt::Vertical, this);
    rowSplitter->setHandleWidth(0);
    for (int i = 0; i < stations.size(); ++i) {
        // Panels are parented to the box but enter no row until relayoutGrid runs.
        auto *panel = new CameraWgt_DataWidget(i, this);
        connect(panel, &CameraWgt_DataWidget::sigChangeCameraLayout, this, &CameraWgtBox::slotChangeCameraLayout);
        panels.append(panel);
    }
    setCentralWidget(rowSplitter);
    layout()->setContentsMargins(0, 0, 0, 0);
    layout()->setSpacing(3);
    applyDarkStyle(this);
    // No window type: the box is a child of the main window, not a window.
    setWindowFlags(Qt::CustomizeWindowHint | Qt::FramelessWindowHint);
}

CammerWidget *CameraWgtBox::cammerWidget(int i) const
{
    CameraWgt_DataWidget *panel = dataWidget(i);
    // Null also when the panel was built without a station and so has no view.
    return panel ? panel->view : nullptr;
}

CameraStation *CameraWgtBox::stationAt(int i) const
{
    return (i >= 0 && i < stationList.size()) ? stationList.at(i) : nullptr;
}

bool CameraWgtBox::isCameraEnabled(int i) const
{
    if (i == -1)
        return true;
    const CameraWgt_DataWidget *panel = dataWidget(i);
    return panel && panel->enabled;
}

CameraWgt_DataWidget *CameraWgtBox::dataWidget(int i) const
{
    return (i >= 0 && i < panels.size()) ? panels.at(i) : nullptr;
}

QList<QSplitter *> CameraWgtBox::rows() const
{
    return rowSplitter->findChildren<QSplitter *>(QString(), Qt::FindDirectChildrenOnly);
}

void CameraWgtBox::relayoutGrid()
{
    for (CameraWgt_DataWidget *panel : panels) {
        // Panels leave their rows first, so the rows deleted next do not take the panels with
        // them.
        panel->setParent(this);
        panel->hide();
    }
    for (QSplitter *row : rows()) {
        // Detached before the deferred delete so that rows() no longer finds the old rows while
        // the new ones are built.
        row->setParent(nullptr);
        row->deleteLater();
    }

    QList<CameraWgt_DataWidget *> enabled;
    for (CameraWgt_DataWidget *panel : panels) {
        if (panel->enabled)
            enabled.append(panel);
    }
    const CameraGridShape shape = cameraGridShape(enabled.size());
    QSplitter *row = nullptr;
    for (int i = 0; i < enabled.size(); ++i) {
        // A new row opens at every perRow-th enabled panel: with five enabled and perRow 3, rows
        // start at 0 and 3, giving rows of three and two.
        if (i % shape.perRow == 0) {
            row = new QSplitter(Qt::Horizontal, rowSplitter);
            row->setHandleWidth(0);
            rowSplitter->addWidget(row);
        }
        enabled.at(i)->setReportBeside(shape.reportBeside);
        enabled.at(i)->show();
        row->addWidget(enabled.at(i));
    }
}

void CameraWgtBox::resetSplitterSizes(bool)
{
    for (CameraWgt_DataWidget *panel : panels) {
        if (panel->enabled)
            panel->show();
    }
    const QList<QSplitter *> gridRows = rows();
    // Nothing enabled: no row to size.
    if (gridRows.isEmpty() || gridRows.first()->count() == 0)
        return;
    // Column width comes from the first row: width 1200 with three panels there gives 400 to each
    // widget of every row.
    const int columns = gridRows.first()->count();
    for (QSplitter *row : gridRows)
        row->setSizes(QVector<int>(row->count(), width() / columns).toList());
    rowSplitter->setSizes(QVector<int>(gridRows.size(), height() / gridRows.size()).toList());
    update();
}

void CameraWgtBox::slotChangeCameraLayout(int index)
{
    for (CameraWgt_DataWidget *panel : panels)
        panel->changeCameraLayout(index);
    // With eight panels, -1 is reported as 8.
    emit shownCameraChanged(index == -1 ? panels.size() : index);
    update();
}
