#include "cameras/simulatecamera.h"

#include "cameras/cameradrivers.h"

#include <QDebug>
#include <QFile>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

namespace {

// Camera 0 reads folder cammer15, camera 1 cammer25.
constexpr int kFolderStep = 10;
constexpr int kFolderBase = 15;

}  // namespace

SimulateCamera::SimulateCamera(const CameraInfo &info) : CameraDriverBase(info) {}

QString SimulateCamera::iid() const
{
    return kSimulateCameraIid;
}

QList<CameraInfo> SimulateCamera::enumerate()
{
    QList<CameraInfo> devices;
    for (int i = 0; i < kDeviceCount; ++i) {
        CameraInfo info;
        info.index = i;
        info.iid = kSimulateCameraIid;
        devices.append(info);
    }
    return devices;
}

CameraInterface *SimulateCamera::create(const CameraInfo &info)
{
    return new SimulateCamera(info);
}

bool SimulateCamera::openCamera()
{
    setFrameDimensions(kDefaultWidth, kDefaultHeight);
    allocateFrameBuffer();
    return true;
}

bool SimulateCamera::copyFrame(void *dst)
{
    frameBuffer().copyCurrent(dst);
    return false;
}

bool SimulateCamera::copyFrameStamped(void *dst, qint64 *)
{
    // Its pictures are files, not the mould: they have no moment.
    return copyFrame(dst);
}

QString SimulateCamera::nextTemplatePath() const
{
    return QStringLiteral("cammer%1/template%2.bmp")
        .arg(deviceInfo().index * kFolderStep + kFolderBase)
        .arg(templateCounter);
}

void SimulateCamera::softTrigger()
{
    const QString path = nextTemplatePath();
    templateCounter = (templateCounter + 1) % kTemplateCount;

    // The file may be of any depth (1-bit, palette, 24-bit); OpenCV reads it
    // straight into the frame's own kind, in this thread (Qt's conversion of
    // a large picture runs on a pool of its own).
    const cv::Mat image =
        cv::imread(QFile::encodeName(path).toStdString(), isColor() ? cv::IMREAD_COLOR : cv::IMREAD_GRAYSCALE);
    if (image.empty()) {
        qWarning() << "simulated camera: cannot load" << path;
        return;
    }
    storeImage(image, path);
}

bool SimulateCamera::storeImage(const cv::Mat &image, const QString &path)
{
    int width = 0;
    int height = 0;
    frameSize(&width, &height);
    if (image.cols != width || image.rows != height) {
        qWarning() << "simulated camera:" << path << "is" << image.cols << "x" << image.rows << ", expected" << width
                   << "x" << height;
        return false;
    }
    const bool colour = isColor();
    return frameBuffer().writeWith([&](uchar *dst, qsizetype bytes) {
        cv::Mat frame(height, width, colour ? CV_8UC4 : CV_8UC1, dst);
        if (bytes != qsizetype(frame.total() * frame.elemSize()))
            return false;
        if (!colour) {
            image.copyTo(frame);
            return true;
        }
        // Blue, green, red and a fourth byte of 0.
        frame.setTo(cv::Scalar::all(0));
        const int fromTo[] = {0, 0, 1, 1, 2, 2};
        cv::mixChannels(&image, 1, &frame, 1, fromTo, 3);
        return true;
    });
}
