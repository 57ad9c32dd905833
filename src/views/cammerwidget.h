#pragma once

#include <QByteArray>
#include <QImage>
#include <QWidget>

class CameraInterface;

// The view of one camera. (At this stage the least the main window needs:
// it takes the camera's newest frame on every cycle step and paints it with
// the shared zoom and pan.)
class CammerWidget : public QWidget
{
    Q_OBJECT
public:
    // camera may be null (an empty slot). Starts grabbing.
    CammerWidget(QWidget *parent, int cameraIndex, CameraInterface *camera);

    // Copies the camera's newest frame into rawFrame and repaints; true when
    // the camera delivered a new one.
    bool GrabFrame();
    void RestartGrab(int);
    void StopGrab();
    void CloseCamera();

    // Zoom factor and pan offsets (view pixels) of the shared image zoom.
    void setZoom(double zoom, double panX, double panY);

    CameraInterface *camera() const { return cam; }
    // The frame as an image over rawFrame (valid while rawFrame is unchanged).
    QImage frameImage() const;
    int newFrames() const { return framesGrabbed; }

    const int cameraIndex;
    int frameWidth = 0;
    int frameHeight = 0;
    int frameBytes = 0;
    bool colorFrames = false;
    QByteArray rawFrame;
    // The overall result of the last detection; the camera counts as
    // connected until its view finds it lost.
    bool resultOk = true;
    bool connected = true;

signals:
    // Pressed while the grid of all cameras is shown: show this one.
    void click(int cameraIndex);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    CameraInterface *const cam;
    int framesGrabbed = 0;
    double zoom = 1.0;
    double panX = 0;
    double panY = 0;
};
