#pragma once

#include <QString>
#include <QWidget>

// The ROI and template teaching panel, page 1 of the menu column. (At this
// stage an empty page with the slots the main window connects to; the
// teaching itself comes with the camera views.)
class DrawROIWidget : public QWidget
{
    Q_OBJECT
public:
    explicit DrawROIWidget(QWidget *parent = nullptr);

public slots:
    void SlotChangeSource(int) {}
    void SlotChangeCamera(int) {}
    void SlotChangeDetect(int) {}
    void SlotTempList(int) {}

signals:
    // Information on the image the panel shows.
    void recentNgImg(QString imgInfo);
};
