// The station as the one path to its camera: the link watch, grab control,
// the settings, thermal measurement and whether the frames fit. Every
// control call into the driver runs in the station's link thread
// (StationLink): the callers here only take the values they pass and post.
#include "stations/camerastation.h"

#include "cameras/camerainfo.h"
#include "cameras/camerainterface.h"
#include "stations/stationlink.h"
#include "stations/stationtexts.h"
#include "params/systemparam.h"
#include "base/texttable.h"

#include <QJsonDocument>
#include <QVariant>

#include <string>

namespace {

constexpr int kMeasureFlag = 0;
constexpr int kCameraLostRow = 332;  // "%1号相机第%2次掉线, %3"
constexpr char kReconnectedText[] = "%1号相机%2，重连成功";
// The link thread tells the cycle a camera is lost: like the checks, above
// ordinary processes, so a busy panel does not hold the notice back.
constexpr int kLinkNice = -5;

bool slotInRange(int camera)
{
    return camera >= 0 && camera < kCameraSlots;
}

}  // namespace

const SystemParam &CameraStation::settingsFor(bool fromEditCopy) const
{
    return fromEditCopy && gpSystemParamEdit ? *gpSystemParamEdit : systemRecord;
}

void CameraStation::startLink()
{
    if (!camera)
        return;
    link = std::make_unique<StationLink>(
        "link " + std::to_string(cameraIndex + 1), kLinkNice, [this] { noticeLostLink(); },
        [this] { watchLink(); });
}

void CameraStation::startLinkWatch()
{
    if (link)
        link->startWatch();
}

void CameraStation::settleLink()
{
    if (link)
        link->settle();
}

void CameraStation::onLink(std::function<void()> command)
{
    if (link)
        link->post(std::move(command));
}

void CameraStation::watchLink()
{
    const std::lock_guard<std::mutex> watching(watchMutex);
    bool changed = false;
    bool back = false;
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
        if (!connected)
            back = camera->reconnect();
    }
    if (back) {
        // The settings are read under the data lock, which is taken before
        // the camera lock, never inside it.
        const CameraWords words = cameraWords();
        {
            const CameraLock lock(cameraMutex);
            applyCameraWords(words);
        }
        // Counted as connected only once it runs with its settings: a check
        // meanwhile judges it lost rather than a frame of other exposure.
        connected = true;
        insertRecord(QString::fromUtf8(kReconnectedText)
                         .arg(QString::number(cameraIndex + 1), QString::fromLatin1(serial)));
        changed = true;
    }
    if (changed)
        notifyChanged();
}

void CameraStation::noticeLostLink()
{
    // Atomics first: the camera lock is taken only for a camera just lost.
    if (!connected || !grabbing || !camera || !camera->linkReportedLost())
        return;
    const std::lock_guard<std::mutex> watching(watchMutex);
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
    // Lost for the cycle before the driver is asked to let go, which may
    // take a while on a dead network.
    connected = false;
    camera->stopAndClose();
    insertRecord(textRow(kCameraLostRow)
                     .arg(QString::number(cameraIndex + 1), QString::number(lossCount), QString::fromLatin1(serial)));
    ++lossCount;
}

void CameraStation::CloseCamera()
{
    onLink([this] {
        const CameraLock lock(cameraMutex);
        if (!cameraUsable())
            return;
        camera->closeCamera();
        cameraOpen = false;
    });
}

void CameraStation::StopGrab()
{
    onLink([this] {
        const CameraLock lock(cameraMutex);
        if (!cameraUsable())
            return;
        grabbing = false;
        camera->stopGrab();
    });
}

void CameraStation::RestartGrab(int)
{
    int frameRate = 0;
    {
        const DataLock data = lockData();
        frameRate = systemRecord.captureSpeed;
    }
    onLink([this, frameRate] {
        const CameraLock lock(cameraMutex);
        if (!cameraUsable())
            return;
        grabbing = false;
        camera->stopGrab();
        camera->setFrameRate(frameRate);
        if (!cameraUsable())
            return;
        grabbing = true;
        camera->startGrab();
    });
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

void CameraStation::setOnLink(void (CameraInterface::*setter)(int), int value)
{
    onLink([this, setter, value] {
        const CameraLock lock(cameraMutex);
        if (cameraUsable())
            (camera->*setter)(value);
    });
}

void CameraStation::SetExposure(bool fromEditCopy)
{
    if (slotInRange(cameraIndex))
        setOnLink(&CameraInterface::setExposure, settingsFor(fromEditCopy).exposeTime[cameraIndex]);
}

void CameraStation::SetGain(bool fromEditCopy)
{
    if (slotInRange(cameraIndex))
        setOnLink(&CameraInterface::setGain, settingsFor(fromEditCopy).adjustPlus[cameraIndex]);
}

void CameraStation::SetSharpness(bool fromEditCopy)
{
    if (slotInRange(cameraIndex))
        setOnLink(&CameraInterface::setSharpness, settingsFor(fromEditCopy).sharp[cameraIndex]);
}

void CameraStation::SetContrast(bool fromEditCopy)
{
    if (slotInRange(cameraIndex))
        setOnLink(&CameraInterface::setContrast, settingsFor(fromEditCopy).contrast[cameraIndex]);
}

void CameraStation::SetGamma(bool fromEditCopy)
{
    if (slotInRange(cameraIndex))
        setOnLink(&CameraInterface::setGamma, settingsFor(fromEditCopy).gamma[cameraIndex]);
}

void CameraStation::SetMirror(bool fromEditCopy)
{
    if (!slotInRange(cameraIndex))
        return;
    const SystemParam &p = settingsFor(fromEditCopy);
    const bool horizontal = p.mirrorH[cameraIndex] != 0;
    const bool vertical = p.mirrorV[cameraIndex] != 0;
    onLink([this, horizontal, vertical] {
        const CameraLock lock(cameraMutex);
        if (cameraUsable())
            camera->setMirror(horizontal, vertical);
    });
}

void CameraStation::SetAutoWDR(bool fromEditCopy)
{
    const bool on = settingsFor(fromEditCopy).autoWDR != 0;
    onLink([this, on] {
        const CameraLock lock(cameraMutex);
        if (cameraUsable())
            camera->setAutoWDR(on);
    });
}

void CameraStation::SetTrigger(bool external)
{
    onLink([this, external] {
        const CameraLock lock(cameraMutex);
        if (cameraUsable())
            camera->setTrigger(external);
    });
}

void CameraStation::WhiteBalanceOnce()
{
    if (!colorFrames)
        return;
    onLink([this] {
        const CameraLock lock(cameraMutex);
        if (cameraUsable())
            camera->whiteBalanceOnce();
    });
}

void CameraStation::autoAdjust()
{
    onLink([this] {
        const CameraLock lock(cameraMutex);
        if (camera)
            camera->autoAdjust(true);
    });
}

void CameraStation::ReadCameraDefaults(const SystemParam &edited, std::function<void(const SystemParam &)> done)
{
    // A copy: the caller goes on editing its record meanwhile.
    onLink([this, read = edited, done = std::move(done)]() mutable {
        {
            const CameraLock lock(cameraMutex);
            camera->loadDefaultsAndRead(&read, cameraIndex);
        }
        done(read);
    });
}

CameraStation::CameraWords CameraStation::cameraWords() const
{
    const DataLock data = lockData();
    const SystemParam &p = systemRecord;
    // Stations are made for the slots alone.
    const int c = qBound(0, cameraIndex, kCameraSlots - 1);
    CameraWords words;
    words.exposure = p.exposeTime[c];
    words.gain = p.adjustPlus[c];
    words.contrast = p.contrast[c];
    words.sharpness = p.sharp[c];
    words.gamma = p.gamma[c];
    words.autoWdr = p.autoWDR != 0;
    words.autoExposure = p.autoExposure != 0;
    words.frameRate = p.captureSpeed;
    words.mirrorH = p.mirrorH[c] != 0;
    words.mirrorV = p.mirrorV[c] != 0;
    return words;
}

void CameraStation::applyCameraWords(const CameraWords &w)
{
    // Each step re-checks: a driver may close the camera on a failed call.
    if (cameraUsable())
        camera->setTrigger(false);
    if (cameraUsable())
        camera->setExposure(w.exposure);
    if (cameraUsable())
        camera->setGain(w.gain);
    if (cameraUsable())
        camera->setContrast(w.contrast);
    if (cameraUsable())
        camera->setSharpness(w.sharpness);
    if (cameraUsable())
        camera->setGamma(w.gamma);
    if (cameraUsable())
        camera->setAutoWDR(w.autoWdr);
    if (cameraUsable())
        camera->setAutoExposure(w.autoExposure);
    if (cameraUsable()) {
        grabbing = false;
        camera->stopGrab();
        camera->setFrameRate(w.frameRate);
        grabbing = true;
        camera->startGrab();
    }
    if (cameraUsable())
        camera->setMirror(w.mirrorH, w.mirrorV);
}

void CameraStation::ApplyCameraSettings()
{
    if (!slotInRange(cameraIndex))
        return;
    const CameraWords words = cameraWords();
    onLink([this, words] {
        const CameraLock lock(cameraMutex);
        applyCameraWords(words);
    });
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

void CameraStation::pushMeasureConfigNow()
{
    // The driver reads the committed record's temperature ROIs: they are
    // changed only under the data lock.
    const DataLock data = lockData();
    const CameraLock lock(cameraMutex);
    if (cameraUsable() && thermal && params)
        camera->setMeasureConfig(QVariant::fromValue(params), kMeasureFlag);
}

void CameraStation::PushMeasureConfig()
{
    onLink([this] { pushMeasureConfigNow(); });
}
