// The camera view: construction, frames, painting, the link watchdog and
// grab control. The overlay, result images, settings and template files
// live in the cammerwidget*.cpp files beside this one.
#include "cammerwidget.h"

#include "camerainfo.h"
#include "camerainterface.h"
#include "cameraviewhost.h"
#include "detectengine.h"
#include "dialogarea.h"
#include "parametermanager.h"
#include "recordloadreport.h"
#include "systemparam.h"
#include "texttable.h"
#include "viewglobals.h"
#include "viewsettings.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <opencv2/imgproc.hpp>

#include <cstring>
#include <map>
#include <utility>

namespace {

constexpr int kFpsIntervalMs = 1000;
constexpr int kCameraLostRow = 332;  // "%1号相机第%2次掉线, %3"
constexpr char kReconnectedText[] = "%1号相机%2，重连成功";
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

const SystemParam &viewSettings()
{
    static const SystemParam defaults = makeDefaultSystemParam();
    return gpSystemParam ? *gpSystemParam : defaults;
}

CammerWidget::CammerWidget(QWidget *parent, int index, CameraInterface *cameraObject)
    : QWidget(parent)
    , camera(cameraObject)
{
    sinceNewFrame.start();
    cameraIndex = index;
    if (camera) {
        cameraIid = camera->iid();
        const QByteArray serialText = camera->serial().toLatin1().left(kSerialChars);
        std::memcpy(serial, serialText.constData(), static_cast<size_t>(serialText.size()));
    }
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAttribute(Qt::WA_OpaquePaintEvent);
    cameraOpen = camera != nullptr;

    if (camera) {
        camera->frameSize(&frameWidth, &frameHeight);
        frameWidth = qMax(0, frameWidth);
        frameHeight = qMax(0, frameHeight);
        colorFrames = camera->isColor();
        const int type = camera->cameraType();
        thermal = (type & CameraTypeThermal) != 0;
        simulated = type == CameraTypeSimulated;
    }
    pixelCount = frameWidth * frameHeight;
    frameBytes = pixelCount * (colorFrames ? 4 : 1);
    greyChannel = viewSettings().grayChannel != 0;

    if (camera) {
        camera->setDisplayWindow(this);
        ApplyCameraSettings();
    }
    allocateBuffers();
    loadTemplates();
    LoadIgnoreMasks();

    committedRecord = std::make_unique<CammerSingleton>(cameraIndex);
    editRecord = std::make_unique<CammerSingleton>(cameraIndex);
    params = committedRecord.get();
    editParams = editRecord.get();
    const RecordLoadReport report =
        params->loadFromDb(ParameterManager::GetInstance()->paramQuery(), QSize(frameWidth, frameHeight), &roiMasks);
    reportRecordLoad(cameraIndex, *params, report, ParameterManager::GetInstance()->loaded().detectionSettingsTrusted());
    reportTemplateFiles(cameraIndex, *params, templateSamples, DetectCount, viewSettings());
    detectEngine = std::make_unique<DetectEngine>(params, this, &viewSettings(), this);
    engine = detectEngine.get();

    if (thermal)
        PushMeasureConfig();
    if (cameraUsable()) {
        grabbing = true;
        camera->startGrab();
    }

    alarmTimer = new QTimer(this);
    connect(alarmTimer, &QTimer::timeout, this, &CammerWidget::TimerShowAlarm);
    fpsTimer = new QTimer(this);
    connect(fpsTimer, &QTimer::timeout, this, &CammerWidget::TimerFPS);
    fpsTimer->start(kFpsIntervalMs);
    panelMoveMode = 0;
    paramHalf = false;
    createRoiPanel();
    show();
}

CammerWidget::~CammerWidget() = default;

void CammerWidget::allocateBuffers()
{
    if (pixelCount <= 0)
        return;
    const FrameFormat format = frameFormat();
    const cv::Size size = format.size();
    if (colorFrames)
        greyFrame = cv::Mat::zeros(size, CV_8UC1);
    displayFrame = cv::Mat::zeros(size, format.cvType());
    rgbFrame = sharedRgbScratch(size);
    rgbImage = QImage(rgbFrame.data, frameWidth, frameHeight, static_cast<int>(rgbFrame.step), QImage::Format_RGB32);
    rawFrame = cv::Mat::zeros(size, format.cvType());
    detectFrame = cv::Mat::zeros(size, format.cvType());
    alignedFrame = cv::Mat::zeros(size, format.cvType());
    defectMap = cv::Mat::zeros(size, CV_8UC1);
    resultOk = true;
    alarmBlink = 0;
}

FrameFormat CammerWidget::frameFormat() const
{
    return FrameFormat{frameWidth, frameHeight, colorFrames};
}

bool CammerWidget::GrabFrame()
{
    if (!cameraUsable() || rawFrame.empty())
        return false;
    // A frame of another size than the buffers would be copied past their
    // end (a larger one) or leave part of the old picture (a smaller one).
    if (!noteFrameFit(frameFitsView()))
        return false;
    const bool fresh = camera->copyFrame(rawFrame.data);
    if (fresh) {
        ++framesGrabbed;
        sinceNewFrame.restart();
    }
    // With an external trigger the picture changes only with a detection;
    // while teaching the panel chooses what is shown.
    if (viewSettings().externalTrigger == 0 && (ImageSource == SourceNone || ImageSource == SourceLive)) {
        // Without a new frame the picture only needs the copy when something
        // else was shown since the last one. The simulated camera refreshes
        // the buffer without reporting a new frame, so it is always copied.
        if (fresh || !displayShowsRaw || simulated) {
            showRawFrame();
            update();
        }
    } else {
        displayShowsRaw = false;
    }
    return fresh;
}

void CammerWidget::showRawFrame()
{
    // A colour frame is made opaque in the same pass as the copy, so it can
    // be painted as it is.
    if (colorFrames)
        cv::bitwise_or(rawFrame, cv::Scalar(0, 0, 0, 255), displayFrame);
    else
        rawFrame.copyTo(displayFrame);
    displayShowsRaw = true;
}

void CammerWidget::ShowDetectionFrame(bool inspectedFrame)
{
    if (!inspectedFrame || detectFrame.empty()) {
        showRawFrame();
        return;
    }
    if (colorFrames)
        cv::bitwise_or(detectFrame, cv::Scalar(0, 0, 0, 255), displayFrame);
    else
        detectFrame.copyTo(displayFrame);
    displayShowsRaw = false;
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
    switch (ImageSource) {
    case SourceRecentNg: {
        // An empty ring shows no picture, as an empty record folder does,
        // rather than the last picture the view held.
        const int d = qBound(0, currentViewState().teachDetect, kDetectPositions - 1);
        if (recentNg.counter[d] > 0) {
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

void CammerWidget::TimerFPS()
{
    if (!cameraUsable())
        return;
    const bool framesCame = camera->frameDelta(&framesPerSecond);
    if (!framesCame && grabbing && connected) {
        connected = camera->isConnected();
        if (!connected) {
            camera->stopAndClose();
            update();
            insertRecord(textRow(kCameraLostRow)
                             .arg(QString::number(cameraIndex + 1), QString::number(lossCount),
                                  QString::fromLatin1(serial)));
            ++lossCount;
        }
    }
    if (!connected) {
        connected = camera->reconnect();
        if (connected) {
            insertRecord(QString::fromUtf8(kReconnectedText)
                             .arg(QString::number(cameraIndex + 1), QString::fromLatin1(serial)));
            ApplyCameraSettings();
        }
    }
}

void CammerWidget::CloseCamera()
{
    if (!cameraUsable())
        return;
    camera->closeCamera();
    cameraOpen = false;
}

void CammerWidget::StopGrab()
{
    if (!cameraUsable())
        return;
    grabbing = false;
    camera->stopGrab();
}

void CammerWidget::RestartGrab(int)
{
    if (!cameraUsable())
        return;
    grabbing = false;
    camera->stopGrab();
    camera->setFrameRate(viewSettings().captureSpeed);
    if (!cameraUsable())
        return;
    grabbing = true;
    camera->startGrab();
}

void CammerWidget::StoreRecentNg(int detect)
{
    if (detect < 0 || detect >= kDetectPositions || detectFrame.empty())
        return;
    int &counter = recentNg.counter[detect];
    detectFrame.copyTo(recentNg.frames[static_cast<size_t>(detect)][static_cast<size_t>(counter % RecentNgRing::kEntries)]);
    ++counter;
}

std::optional<QJsonObject> CammerWidget::queryTemperature(int detect, int roi)
{
    const QJsonObject reply = QueryTemperature(detect, roi);
    if (reply.isEmpty())
        return std::nullopt;
    return reply;
}

void CammerWidget::insertRecord(const QString &text)
{
    if (CameraViewHost *host = cameraViewHost())
        host->insertRecord(text);
    else
        qInfo("%s", qUtf8Printable(text));
}

