// The camera view as the one path to its camera's settings and thermal
// measurement.
#include "cammerwidget.h"

#include "camerainterface.h"
#include "systemparam.h"
#include "viewsettings.h"

#include <QJsonDocument>
#include <QVariant>

namespace {

// Passed as the flag argument of both measurement calls below.
constexpr int kMeasureFlag = 0;

// Uses the edit copy only when asked for it and gpSystemParamEdit exists, otherwise
// viewSettings().
const SystemParam &source(bool fromEditCopy)
{
    return fromEditCopy && gpSystemParamEdit ? *gpSystemParamEdit : viewSettings();
}

bool slotInRange(int camera)
{
    return camera >= 0 && camera < kCameraSlots;
}

}  // namespace

// Each setter reads this camera's slot from the chosen settings and does nothing while the camera
// is unusable or cameraIndex lies outside kCameraSlots.
void CammerWidget::SetExposure(bool fromEditCopy)
{
    if (cameraUsable() && slotInRange(cameraIndex))
        camera->setExposure(source(fromEditCopy).exposeTime[cameraIndex]);
}

void CammerWidget::SetGain(bool fromEditCopy)
{
    if (cameraUsable() && slotInRange(cameraIndex))
        camera->setGain(source(fromEditCopy).adjustPlus[cameraIndex]);
}

void CammerWidget::SetSharpness(bool fromEditCopy)
{
    if (cameraUsable() && slotInRange(cameraIndex))
        camera->setSharpness(source(fromEditCopy).sharp[cameraIndex]);
}

void CammerWidget::SetContrast(bool fromEditCopy)
{
    if (cameraUsable() && slotInRange(cameraIndex))
        camera->setContrast(source(fromEditCopy).contrast[cameraIndex]);
}

void CammerWidget::SetGamma(bool fromEditCopy)
{
    if (cameraUsable() && slotInRange(cameraIndex))
        camera->setGamma(source(fromEditCopy).gamma[cameraIndex]);
}

void CammerWidget::SetMirror(bool fromEditCopy)
{
    if (cameraUsable() && slotInRange(cameraIndex)) {
        const SystemParam &p = source(fromEditCopy);
        camera->setMirror(p.mirrorH[cameraIndex] != 0, p.mirrorV[cameraIndex] != 0);
    }
}

// autoWDR is one value for all cameras, so no slot check is needed.
void CammerWidget::SetAutoWDR(bool fromEditCopy)
{
    if (cameraUsable())
        camera->setAutoWDR(source(fromEditCopy).autoWDR != 0);
}

void CammerWidget::SetTrigger(bool external)
{
    if (cameraUsable())
        camera->setTrigger(external);
}

void CammerWidget::WhiteBalanceOnce()
{
    // White balance runs only when the camera delivers colour frames.
    if (cameraUsable() && colorFrames)
        camera->whiteBalanceOnce();
}

// Has the camera load its defaults into the edit copy for this camera index; it needs both a
// camera and an edit copy.
void CammerWidget::ReadCameraDefaults()
{
    if (camera && gpSystemParamEdit)
        camera->loadDefaultsAndRead(gpSystemParamEdit, cameraIndex);
}

// Always reads viewSettings(), never the edit copy, and switches to internal trigger first.
void CammerWidget::ApplyCameraSettings()
{
    // Each step re-checks: a driver may close the camera on a failed call.
    if (!slotInRange(cameraIndex))
        return;
    const SystemParam &p = viewSettings();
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
    // The frame rate is set while grabbing is stopped; the grabbing flag is cleared before the
    // stop and set again before the restart.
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

// Sends detect and roi as one JSON request and returns the reply as an object, converted through
// QJsonDocument when the reply does not convert directly; without a camera it returns an empty
// object.
QJsonObject CammerWidget::QueryTemperature(int detect, int roi)
{
    if (!camera)
        return QJsonObject();
    const QJsonObject request{{QStringLiteral("detect"), detect}, {QStringLiteral("funcNO"), roi}};
    QVariant reply;
    camera->queryMeasure(QVariant(request), &reply, kMeasureFlag);
    if (reply.canConvert<QJsonObject>())
        return reply.toJsonObject();
    return QJsonDocument::fromVariant(reply).object();
}

void CammerWidget::PushMeasureConfig()
{
    // The measurement config is sent only when the camera is usable, thermal is set and params is
    // non-null.
    if (cameraUsable() && thermal && params)
        camera->setMeasureConfig(QVariant::fromValue(params), kMeasureFlag);
}
