// The station as the one path to its camera: the link watch, grab control,
// the settings, thermal measurement and whether the frames fit.
#include "stations/camerastation.h"

#include "cameras/camerainfo.h"
#include "cameras/camerainterface.h"
#include "stations/stationtexts.h"
#include "params/systemparam.h"
#include "base/texttable.h"

#include <QJsonDocument>
#include <QVariant>

namespace {

constexpr int kMeasureFlag = 0;
constexpr int kCameraLostRow = 332;  // "%1号相机第%2次掉线, %3"
constexpr char kReconnectedText[] = "%1号相机%2，重连成功";

bool slotInRange(int camera)
{
    return camera >= 0 && camera < kCameraSlots;
}

}  // namespace

const SystemParam &CameraStation::settingsFor(bool fromEditCopy) const
{
    return fromEditCopy && gpSystemParamEdit ? *gpSystemParamEdit : systemRecord;
}

void CameraStation::watchLink()
{
    bool changed = false;
    {
        const CameraLock lock(cameraMutex);
        if (!cameraUsable())
            return;
        int rate = 0;
        const bool framesCame = camera->frameDelta(&rate);
        framesPerSecond = rate;
        if (!framesCame && grabbing && connected && !camera->isConnected()) {
            closeLostCamera();
            changed = true;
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
    if (changed)
        notifyChanged();
}

void CameraStation::noticeLostLink()
{
    // Atomics first: the camera lock is taken only for a camera just lost.
    if (!connected || !grabbing || !camera || !camera->linkReportedLost())
        return;
    {
        const CameraLock lock(cameraMutex);
        if (!cameraUsable() || !connected || !grabbing)
            return;
        closeLostCamera();
    }
    notifyChanged();
}

void CameraStation::closeLostCamera()
{
    connected = false;
    camera->stopAndClose();
    insertRecord(textRow(kCameraLostRow)
                     .arg(QString::number(cameraIndex + 1), QString::number(lossCount), QString::fromLatin1(serial)));
    ++lossCount;
}

void CameraStation::CloseCamera()
{
    const CameraLock lock(cameraMutex);
    if (!cameraUsable())
        return;
    camera->closeCamera();
    cameraOpen = false;
}

void CameraStation::StopGrab()
{
    const CameraLock lock(cameraMutex);
    if (!cameraUsable())
        return;
    grabbing = false;
    camera->stopGrab();
}

void CameraStation::RestartGrab(int)
{
    const CameraLock lock(cameraMutex);
    if (!cameraUsable())
        return;
    grabbing = false;
    camera->stopGrab();
    camera->setFrameRate(systemRecord.captureSpeed);
    if (!cameraUsable())
        return;
    grabbing = true;
    camera->startGrab();
}

void CameraStation::triggerSimulated()
{
    const CameraLock lock(cameraMutex);
    if (camera && camera->cameraType() == CameraTypeSimulated)
        camera->softTrigger();
}

bool CameraStation::frameFitsView() const
{
    if (!camera || !cameraOpen)
        return true;
    int width = 0;
    int height = 0;
    camera->frameSize(&width, &height);
    return width == frameWidth && height == frameHeight && camera->isColor() == colorFrames;
}

QSize CameraStation::deliveredSize() const
{
    int width = 0;
    int height = 0;
    if (camera)
        camera->frameSize(&width, &height);
    return QSize(width, height);
}

bool CameraStation::noteFrameFit(bool fits)
{
    if (fits != frameMisfitNoted)
        return fits;
    frameMisfitNoted = !fits;
    const QSize delivered = deliveredSize();
    if (fits) {
        qInfo("camera %d delivers %dx%d frames again", cameraIndex + 1, frameWidth, frameHeight);
    } else {
        // Templates, ROIs and masks were taught on the old size: frames of
        // another size are never inspected, and the camera is NG until it
        // delivers its own size again.
        qWarning("camera %d now delivers %dx%d %s frames, its view holds %dx%d %s ones: its frames are not taken "
                 "and it is NG until it delivers those again",
                 cameraIndex + 1, delivered.width(), delivered.height(), camera->isColor() ? "colour" : "grey",
                 frameWidth, frameHeight, colorFrames ? "colour" : "grey");
        insertRecord(frameSizeRecord(cameraIndex, delivered, QSize(frameWidth, frameHeight)));
    }
    notifyChanged();
    return fits;
}

void CameraStation::SetExposure(bool fromEditCopy)
{
    const CameraLock lock(cameraMutex);
    if (cameraUsable() && slotInRange(cameraIndex))
        camera->setExposure(settingsFor(fromEditCopy).exposeTime[cameraIndex]);
}

void CameraStation::SetGain(bool fromEditCopy)
{
    const CameraLock lock(cameraMutex);
    if (cameraUsable() && slotInRange(cameraIndex))
        camera->setGain(settingsFor(fromEditCopy).adjustPlus[cameraIndex]);
}

void CameraStation::SetSharpness(bool fromEditCopy)
{
    const CameraLock lock(cameraMutex);
    if (cameraUsable() && slotInRange(cameraIndex))
        camera->setSharpness(settingsFor(fromEditCopy).sharp[cameraIndex]);
}

void CameraStation::SetContrast(bool fromEditCopy)
{
    const CameraLock lock(cameraMutex);
    if (cameraUsable() && slotInRange(cameraIndex))
        camera->setContrast(settingsFor(fromEditCopy).contrast[cameraIndex]);
}

void CameraStation::SetGamma(bool fromEditCopy)
{
    const CameraLock lock(cameraMutex);
    if (cameraUsable() && slotInRange(cameraIndex))
        camera->setGamma(settingsFor(fromEditCopy).gamma[cameraIndex]);
}

void CameraStation::SetMirror(bool fromEditCopy)
{
    const CameraLock lock(cameraMutex);
    if (cameraUsable() && slotInRange(cameraIndex)) {
        const SystemParam &p = settingsFor(fromEditCopy);
        camera->setMirror(p.mirrorH[cameraIndex] != 0, p.mirrorV[cameraIndex] != 0);
    }
}

void CameraStation::SetAutoWDR(bool fromEditCopy)
{
    const CameraLock lock(cameraMutex);
    if (cameraUsable())
        camera->setAutoWDR(settingsFor(fromEditCopy).autoWDR != 0);
}

void CameraStation::SetTrigger(bool external)
{
    const CameraLock lock(cameraMutex);
    if (cameraUsable())
        camera->setTrigger(external);
}

void CameraStation::WhiteBalanceOnce()
{
    const CameraLock lock(cameraMutex);
    if (cameraUsable() && colorFrames)
        camera->whiteBalanceOnce();
}

void CameraStation::autoAdjust()
{
    const CameraLock lock(cameraMutex);
    if (camera)
        camera->autoAdjust(true);
}

void CameraStation::ReadCameraDefaults()
{
    const CameraLock lock(cameraMutex);
    if (camera && gpSystemParamEdit)
        camera->loadDefaultsAndRead(gpSystemParamEdit, cameraIndex);
}

void CameraStation::ApplyCameraSettings()
{
    const CameraLock lock(cameraMutex);
    // Each step re-checks: a driver may close the camera on a failed call.
    if (!slotInRange(cameraIndex))
        return;
    const SystemParam &p = systemRecord;
    if (cameraUsable())
        camera->setTrigger(false);
    if (cameraUsable())
        camera->setExposure(p.exposeTime[cameraIndex]);
    if (cameraUsable())
        camera->setGain(p.adjustPlus[cameraIndex]);
    if (cameraUsable())
        camera->setContrast(p.contrast[cameraIndex]);
    if (cameraUsable())
        camera->setSharpness(p.sharp[cameraIndex]);
    if (cameraUsable())
        camera->setGamma(p.gamma[cameraIndex]);
    if (cameraUsable())
        camera->setAutoWDR(p.autoWDR != 0);
    if (cameraUsable())
        camera->setAutoExposure(p.autoExposure != 0);
    if (cameraUsable()) {
        grabbing = false;
        camera->stopGrab();
        camera->setFrameRate(p.captureSpeed);
        grabbing = true;
        camera->startGrab();
    }
    if (cameraUsable())
        camera->setMirror(p.mirrorH[cameraIndex] != 0, p.mirrorV[cameraIndex] != 0);
}

QJsonObject CameraStation::QueryTemperature(int detect, int roi)
{
    const CameraLock lock(cameraMutex);
    if (!camera)
        return QJsonObject();
    const QJsonObject request{{QStringLiteral("detect"), detect}, {QStringLiteral("funcNO"), roi}};
    QVariant reply;
    camera->queryMeasure(QVariant(request), &reply, kMeasureFlag);
    if (reply.canConvert<QJsonObject>())
        return reply.toJsonObject();
    return QJsonDocument::fromVariant(reply).object();
}

void CameraStation::PushMeasureConfig()
{
    const CameraLock lock(cameraMutex);
    if (cameraUsable() && thermal && params)
        camera->setMeasureConfig(QVariant::fromValue(params), kMeasureFlag);
}
