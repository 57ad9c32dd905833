#include "cammerwidget.h"

#include "camerainterface.h"
#include "systemparam.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr int kColourBytesPerPixel = 4;
const QColor kNoImageColour(Qt::black);

}  // namespace

CammerWidget::CammerWidget(QWidget *parent, int index, CameraInterface *camera)
    : QWidget(parent)
    , cameraIndex(index)
    , cam(camera)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (!cam)
        return;
    cam->frameSize(&frameWidth, &frameHeight);
    colorFrames = cam->isColor();
    frameBytes = qMax(0, frameWidth) * qMax(0, frameHeight) * (colorFrames ? kColourBytesPerPixel : 1);
    rawFrame = QByteArray(frameBytes, '\0');
    cam->setDisplayWindow(this);
    cam->startGrab();
}

bool CammerWidget::GrabFrame()
{
    if (!cam || rawFrame.isEmpty())
        return false;
    const bool fresh = cam->copyFrame(rawFrame.data());
    if (fresh)
        ++framesGrabbed;
    update();
    return fresh;
}

void CammerWidget::RestartGrab(int)
{
    if (!cam)
        return;
    cam->stopGrab();
    if (gpSystemParam)
        cam->setFrameRate(gpSystemParam->captureSpeed);
    cam->startGrab();
}

void CammerWidget::StopGrab()
{
    if (cam)
        cam->stopGrab();
}

void CammerWidget::CloseCamera()
{
    if (cam)
        cam->closeCamera();
}

void CammerWidget::setZoom(double factor, double x, double y)
{
    zoom = factor;
    panX = x;
    panY = y;
    update();
}

QImage CammerWidget::frameImage() const
{
    if (rawFrame.isEmpty())
        return QImage();
    const auto *bits = reinterpret_cast<const uchar *>(rawFrame.constData());
    return colorFrames ? QImage(bits, frameWidth, frameHeight, frameWidth * kColourBytesPerPixel, QImage::Format_RGB32)
                       : QImage(bits, frameWidth, frameHeight, frameWidth, QImage::Format_Grayscale8);
}

void CammerWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), kNoImageColour);
    const QImage image = frameImage();
    if (image.isNull())
        return;
    // The whole frame, undistorted and centred, then the shared zoom and pan.
    const QSizeF fitted = QSizeF(image.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
    const QPointF origin((width() - fitted.width()) / 2, (height() - fitted.height()) / 2);
    const QRectF target(origin + QPointF(panX, panY), fitted * zoom);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, zoom > 1.0);
    painter.drawImage(target, image);
}

void CammerWidget::mousePressEvent(QMouseEvent *event)
{
    emit click(cameraIndex);
    QWidget::mousePressEvent(event);
}
