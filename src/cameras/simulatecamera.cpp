#include "cameras/simulatecamera.h"

#include "cameras/cameradrivers.h"

#include <QDebug>
#include <QImage>

#include <cstring>

namespace {

// Camera 0 reads folder cammer15, camera 1 cammer25.
constexpr int kFolderStep = 10;
constexpr int kFolderBase = 15;
constexpr int kAlphaByte = 3;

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

    const QImage image(path);
    if (image.isNull()) {
        qWarning() << "simulated camera: cannot load" << path;
        return;
    }
    storeImage(image, path);
}

bool SimulateCamera::storeImage(const QImage &image, const QString &path)
{
    int width = 0;
    int height = 0;
    frameSize(&width, &height);
    if (image.width() != width || image.height() != height) {
        qWarning() << "simulated camera:" << path << "is" << image.width() << "x"
                   << image.height() << ", expected" << width << "x" << height;
        return false;
    }
    // The file may be of any depth (1-bit, palette, 24-bit); converting it
    // to the frame's own format means exactly one frame's bytes are copied.
    const bool colour = isColor();
    const QImage frame =
        image.convertToFormat(colour ? QImage::Format_RGB32 : QImage::Format_Grayscale8);
    const int rowBytes = width * (colour ? kColourBytesPerPixel : 1);
    return frameBuffer().writeWith([&](uchar *dst, qsizetype bytes) {
        if (bytes != qsizetype(rowBytes) * height)
            return false;
        for (int y = 0; y < height; ++y) {
            uchar *row = dst + qsizetype(y) * rowBytes;
            std::memcpy(row, frame.constScanLine(y), size_t(rowBytes));
            if (colour) {
                for (int x = 0; x < width; ++x)
                    row[x * kColourBytesPerPixel + kAlphaByte] = 0;
            }
        }
        return true;
    });
}
