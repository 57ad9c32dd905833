#pragma once

#include <QList>
#include <QMainWindow>

class CameraStation;
class CameraWgt_DataWidget;
class CammerWidget;
class QSplitter;

// The camera area of the main screen: one panel per opened camera, in a
// grid of splitters whose shape follows the number of enabled cameras.
class CameraWgtBox : public QMainWindow
{
    Q_OBJECT
public:
    // One panel per station, whose view is made on it.
    CameraWgtBox(const QList<CameraStation *> &stations, QWidget *parent);

    // Null when i is out of range.
    CammerWidget *cammerWidget(int i) const;
    CameraWgt_DataWidget *dataWidget(int i) const;
    CameraStation *stationAt(int i) const;
    int panelCount() const { return panels.size(); }
    int cameraCount() const { return stationList.size(); }
    QList<CameraWgt_DataWidget *> dataWidgets() const { return panels; }
    // True for -1 (all cameras), else panel i's enabled flag.
    bool isCameraEnabled(int i) const;

    // Rebuilds the rows from the enabled panels.
    void relayoutGrid();
    // Shows every enabled panel and gives the rows and columns equal room.
    void resetSplitterSizes(bool = true);
    // Rows of the grid as last laid out, top to bottom.
    QList<QSplitter *> rows() const;

public slots:
    // -1 shows every enabled camera, any other value that camera alone.
    void slotChangeCameraLayout(int index);

signals:
    // The camera shown alone, or the camera count when all are shown.
    void shownCameraChanged(int shown);

private:
    QList<CameraStation *> stationList;
    QList<CameraWgt_DataWidget *> panels;
    QSplitter *rowSplitter = nullptr;
};
