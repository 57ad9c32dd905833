#pragma once

#include <QWidget>

class CameraInterface;
class CammerWidget;
class QLabel;

// One camera's panel in the grid: a title bar over the camera's view.
// (At this stage the title shows the camera number only.)
class CameraWgt_DataWidget : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kTitleHeightPx = 60;

    CameraWgt_DataWidget(int cameraIndex, CameraInterface *camera, QWidget *parent);

    CammerWidget *view() const { return pView; }
    QLabel *title() const { return pTitle; }
    int cameraIndex() const { return camera; }

    // Set from the camera's enable setting; a disabled panel takes no part
    // in the grid and ignores layout changes.
    bool enabled = true;

    // Visible when index is -1 (all cameras) or this panel's camera.
    void changeCameraLayout(int index);

signals:
    void sigChangeCameraLayout(int index);

private:
    const int camera;
    QLabel *pTitle = nullptr;
    CammerWidget *pView = nullptr;
};
