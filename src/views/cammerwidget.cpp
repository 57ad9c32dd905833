// The camera view: construction, the station's snapshot, painting and the
// forwarders to the station. The overlay, result images, teaching and the
// parameter panel live in the cammerwidget*.cpp files beside this one.
#include "views/cammerwidget.h"

#include "base/threadcalls.h"
#include "views/cameraviewhost.h"
#include "widgets/dialogs/dialogarea.h"

#include <QMouseEvent>
#include <QPainter>
#include <QThread>
#include <QTimer>

#include <opencv2/imgproc.hpp>

#include <map>
#include <utility>

namespace {

const QColor kEmptyViewColour(Qt::black);

// One 32-bit scratch picture per frame size, shared by every view: views
// paint and prepare result images one after another in the interface thread
// and nothing in it outlives one paint, so eight cameras need one buffer.
cv::Mat sharedRgbScratch(const cv::Size &size)
{
    static std::map<std::pair<int, int>, cv::Mat> buffers;
    cv::Mat &buffer = buffers[{size.width, size.height}];
    if (buffer.empty())
        buffer = cv::Mat::zeros(size, CV_8UC4);
    return buffer;
}

}  // namespace

CammerWidget::CammerWidget(QWidget *parent, CameraStation &station)
    : QWidget(parent)
    , cameraIndex(station.cameraIndex)
    , frameWidth(station.frameWidth)
    , frameHeight(station.frameHeight)
    , colorFrames(station.colorFrames)
    , thermal(station.thermal)
    , simulated(station.simulated)
    , params(station.params)
    , editParams(station.editParams)
    , detectFrame(station.detectFrame)
    , roiOk(station.roiOk)
    , roiValue(station.roiValue)
    , ngBoxes(station.ngBoxes)
    , cameraStation(station)
    , interfaceCalls(new ThreadCalls(this))
{
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAttribute(Qt::WA_OpaquePaintEvent);
    allocateBuffers();
    cameraStation.setObserver(this);
    refreshShown();

    alarmTimer = new QTimer(this);
    connect(alarmTimer, &QTimer::timeout, this, &CammerWidget::TimerShowAlarm);
    panelMoveMode = 0;
    paramHalf = false;
    createRoiPanel();
    show();
}

CammerWidget::~CammerWidget()
{
    cameraStation.setObserver(nullptr);
}

void CammerWidget::allocateBuffers()
{
    if (frameWidth <= 0 || frameHeight <= 0)
        return;
    const cv::Size size(frameWidth, frameHeight);
    rgbFrame = sharedRgbScratch(size);
    rgbImage = QImage(rgbFrame.data, frameWidth, frameHeight, static_cast<int>(rgbFrame.step), QImage::Format_RGB32);
    alarmBlink = 0;
}

void CammerWidget::refreshShown()
{
    shown = cameraStation.snapshot();
    if (shown.frameSerial != shownSerial) {
        shownSerial = shown.frameSerial;
        displayFrame = pixelsOf(shown.frame);
    }
}

void CammerWidget::stationChanged()
{
    if (QThread::currentThread() == thread()) {
        refreshShown();
        update();
        return;
    }
    // From another thread: one refresh waits at a time, however often the
    // station publishes meanwhile (it reads the latest snapshot).
    if (refreshQueued.exchange(true))
        return;
    interfaceCalls->post([this] {
        refreshQueued = false;
        refreshShown();
        update();
    });
}

void CammerWidget::stationRecord(const QString &line)
{
    // The operation log belongs to the interface thread; a line from the
    // cycle's thread follows the ones posted there before it.
    const auto insert = [line] {
        if (CameraViewHost *host = cameraViewHost())
            host->insertRecord(line);
        else
            qInfo("%s", qUtf8Printable(line));
    };
    if (QThread::currentThread() == thread())
        insert();
    else
        interfaceCalls->post(insert);
}

bool CammerWidget::GrabFrame()
{
    // A teaching picture on the screen stays there.
    cameraStation.showLiveFrames(liveFramesSource(currentViewState().imageSource));
    const bool fresh = cameraStation.GrabFrame();
    refreshShown();
    return fresh;
}

void CammerWidget::showPicture(const cv::Mat &picture)
{
    displayFrame = picture.clone();
}

QImage CammerWidget::frameImage() const
{
    if (displayFrame.empty())
        return QImage();
    return colorFrames ? QImage(displayFrame.data, frameWidth, frameHeight, static_cast<int>(displayFrame.step),
                                QImage::Format_RGB32)
                       : QImage(displayFrame.data, frameWidth, frameHeight, static_cast<int>(displayFrame.step),
                                QImage::Format_Grayscale8);
}

void CammerWidget::toRgbFrame(const cv::Mat &source)
{
    if (source.empty() || rgbFrame.empty())
        return;
    // The fourth byte is set so the image paints opaque on any surface.
    if (source.type() == CV_8UC4)
        cv::bitwise_or(source, cv::Scalar(0, 0, 0, 255), rgbFrame);
    else
        cv::cvtColor(source, rgbFrame, cv::COLOR_GRAY2BGRA);
}

void CammerWidget::paintStretched(QPainter &painter, const QImage &image, bool panAndZoom)
{
    painter.save();
    if (panAndZoom) {
        const CameraViewState state = currentViewState();
        painter.translate(state.panX, state.panY);
        painter.scale(state.zoom, state.zoom);
    }
    // Stretched to the widget: the panel's shape wins over the aspect ratio.
    painter.drawImage(QRect(0, 0, width(), height()), image);
    painter.restore();
}

void CammerWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), kEmptyViewColour);
    if (rgbFrame.empty())
        return;
    refreshShown();
    switch (currentViewState().imageSource) {
    case SourceRecentNg: {
        // An empty ring shows no picture, as an empty record folder does,
        // rather than the last picture the view held.
        const int d = qBound(0, currentViewState().teachDetect, kDetectPositions - 1);
        if (shown.recentNgCount[d] > 0) {
            toRgbFrame(displayFrame);
            paintStretched(painter, rgbImage, true);
        }
        break;
    }
    case SourceOkRecords:
    case SourceNgRecords:
        if (CameraViewHost *host = cameraViewHost()) {
            const QImage record = host->recordImage();
            if (!record.isNull())
                paintStretched(painter, record, true);
        }
        break;
    default:
        PaintOverlay(painter);
        break;
    }
    drawCameraFault(painter);
}

void CammerWidget::resizeEvent(QResizeEvent *event)
{
    if (frameWidth > 0 && frameHeight > 0) {
        viewScaleX = float(width()) / float(frameWidth);
        viewScaleY = float(height()) / float(frameHeight);
    }
    if (DialogAreaWidth > 0 && DialogAreaHeight > 0) {
        areaScaleX = float(width()) / float(DialogAreaWidth);
        areaScaleY = float(height()) / float(DialogAreaHeight);
    }
    QWidget::resizeEvent(event);
}

void CammerWidget::CloseCamera()
{
    cameraStation.CloseCamera();
}

void CammerWidget::StopGrab()
{
    cameraStation.StopGrab();
}

void CammerWidget::RestartGrab(int)
{
    cameraStation.RestartGrab();
}
