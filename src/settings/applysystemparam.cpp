#include "settings/applysystemparam.h"

#include "settings/paramchangelog.h"
#include "params/parametermanager.h"
#include "widgets/dialogs/prompts.h"
#include "settings/settingshost.h"
#include "params/systemparam.h"
#include "base/texttable.h"

#include <QCoreApplication>
#include <QDialog>

#include <algorithm>
#include <cstring>

namespace {

constexpr int kNoAlgorithmRow = 232;      // "警告：检测算法都不启用，请重新设置！"
constexpr int kSaveQuestionRow = 234;     // "是否保存系统参数的修改？"
constexpr int kRestartImagesRow = 276;    // template or image-record counts need a restart
constexpr int kRestartParamsRow = 277;    // "注意：参数的修改需要重启才生效！"
constexpr int kRestartHardwareRow = 309;  // IO port, colour, grey channel or lens optimisation
constexpr char kNoCameraText[] = QT_TRANSLATE_NOOP("ApplySystemParam", "所有相机均未启用，请重新确认要启用的相机");

// Standard machine, idle level of outputs 6 to 8: released (0) while the
// ejector pulses on a product NG, else closed (1).
constexpr int kPulseIdleFirst = 5;
constexpr int kPulseIdleLast = 7;

bool anyAlgorithm(const SystemParam &p)
{
    // The ignore area inspects nothing by itself.
    return p.defectAlgo || p.spotAlgo || p.whiteSpotArea || p.whiteSpotCount || p.blackSpotArea || p.similarity
           || p.tempAlarm;
}

bool anyCameraEnabled(const SystemParam &p, int cameras)
{
    for (int k = 0; k < cameras; ++k) {
        if (p.cameraEnable[k])
            return true;
    }
    return false;
}

bool arrayChanged(const int32_t (&a)[kCameraSlots], const int32_t (&b)[kCameraSlots])
{
    return !std::equal(std::begin(a), std::end(a), std::begin(b));
}

int camerasInUse(const SettingsHost *host)
{
    return host ? std::clamp(host->cameraCount(), 0, kCameraSlots) : 0;
}

void repaint(SettingsHost *host)
{
    if (host)
        host->repaintCameraViews();
}

// What was pushed to the cameras while editing goes back; the edit copy
// itself is left to the caller.
void undoCameraPushes(const SystemParam &active, const SystemParam &edited, SettingsHost *host)
{
    if (host)
        restoreCameraSettings(active, edited, *host);
}

void trainEnabled(SettingsHost &host, const SystemParam &p, int cameras, DetectModel model)
{
    const int positions = std::clamp(host.positionCount(), 0, kDetectPositions);
    for (int k = 0; k < cameras; ++k) {
        for (int d = 0; d < positions; ++d) {
            if (p.detectEnable[d])
                host.trainModel(k, d, model);
        }
    }
}

// Steps after the new record is active: cameras, layout, trained models.
void bringUpToDate(SettingsHost &host, const SystemParam &before, const SystemParam &now, int cameras)
{
    const bool correctionChanged = before.motionCorrection != now.motionCorrection
                                   || before.rotationCorrection != now.rotationCorrection;
    const bool sideChanged = before.moldSide != now.moldSide;
    const bool offsetChanged = before.maxOffset != now.maxOffset;
    const int positions = std::clamp(host.positionCount(), 0, kDetectPositions);

    if (before.externalTrigger != now.externalTrigger) {
        for (int k = 0; k < cameras; ++k)
            host.pushCameraSetting(k, CameraSetting::Trigger);
    }
    if (before.captureSpeed != now.captureSpeed)
        host.restartCameras();
    if (arrayChanged(before.cameraEnable, now.cameraEnable))
        host.updateCameraLayout();

    if (correctionChanged || sideChanged || offsetChanged) {
        for (int k = 0; k < cameras; ++k) {
            for (int d = 0; d < positions; ++d) {
                if (!now.detectEnable[d])
                    continue;
                host.trainModel(k, d, DetectModel::Locate);
                host.trainModel(k, d, DetectModel::Angle);
            }
        }
    }

    if (before.productDetect != now.productDetect || before.cavitySameAsProduct != now.cavitySameAsProduct
        || sideChanged) {
        const bool copyRois = now.cavitySameAsProduct
                              && (now.machineType == MachineTwoColour || now.machineType == MachineRotaryTable
                                  || (now.machineType == MachineStandard && now.productDetect));
        for (int k = 0; k < cameras; ++k) {
            if (copyRois)
                host.copyProductRois(k);
            for (int d = 0; d < positions; ++d) {
                if (!now.detectEnable[d])
                    continue;
                // Location was just retrained above when those changed.
                if (!correctionChanged && !offsetChanged)
                    host.trainModel(k, d, DetectModel::Locate);
                host.trainModel(k, d, DetectModel::Roi);
            }
        }
    } else if (before.diffFactor != now.diffFactor) {
        trainEnabled(host, now, cameras, DetectModel::Roi);
    }
}

void restartNotes(QWidget *parent, const SystemParam &before, const SystemParam &now)
{
    if (before.templateCount != now.templateCount || before.ngImageKeep != now.ngImageKeep
        || before.okImageKeep != now.okImageKeep)
        showWarning(textRow(kRestartImagesRow), parent);
    if (before.comPort != now.comPort || arrayChanged(before.colorAsMono, now.colorAsMono)
        || before.grayChannel != now.grayChannel || before.noLensOptimize != now.noLensOptimize)
        showWarning(textRow(kRestartHardwareRow), parent);
    if (before.machineType != now.machineType)
        showWarning(textRow(kRestartParamsRow), parent);
}

}  // namespace

int deriveAppliedFields(SystemParam *r)
{
    r->machineType = r->sysFunction;
    switch (r->machineType) {
    case MachineStandard: {
        applyRunFields(r);
        const int32_t idle = r->productNgPulse ? 0 : 1;
        std::fill(r->outputInitState + kPulseIdleFirst, r->outputInitState + kPulseIdleLast + 1, idle);
        return kStationUnchanged;
    }
    case MachineTwoColour:
    case MachineRotaryTable:
        // Brings the mould side into 0..3 as loading does, so a stored side
        // means the same before and after a restart.
        return applyRunFields(r).station;
    default:
        return kStationUnchanged;
    }
}

void restoreCameraSettings(const SystemParam &active, const SystemParam &edited, SettingsHost &host)
{
    const int cameras = camerasInUse(&host);
    for (int k = 0; k < cameras; ++k) {
        if (active.exposeTime[k] != edited.exposeTime[k] || active.autoExposure != edited.autoExposure)
            host.pushCameraSetting(k, CameraSetting::Exposure);
        if (active.adjustPlus[k] != edited.adjustPlus[k])
            host.pushCameraSetting(k, CameraSetting::Gain);
        if (active.sharp[k] != edited.sharp[k])
            host.pushCameraSetting(k, CameraSetting::Sharpness);
        if (active.contrast[k] != edited.contrast[k])
            host.pushCameraSetting(k, CameraSetting::Contrast);
        if (active.gamma[k] != edited.gamma[k])
            host.pushCameraSetting(k, CameraSetting::Gamma);
        if (active.autoWDR != edited.autoWDR)
            host.pushCameraSetting(k, CameraSetting::AutoWDR);
        if (active.mirrorH[k] != edited.mirrorH[k] || active.mirrorV[k] != edited.mirrorV[k])
            host.pushCameraSetting(k, CameraSetting::Mirror);
    }
}

void ApplySystemParam(QWidget *parent)
{
    SystemParam *active = gpSystemParam;
    SystemParam *edit = gpSystemParamEdit;
    if (!active || !edit) {
        qWarning("ApplySystemParam: no parameters are loaded");
        return;
    }
    SettingsHost *host = settingsHost();
    const int cameras = camerasInUse(host);

    // A refused edit copy stays as the operator left it, but the cameras
    // must not go on running with values the active record does not hold.
    if (!anyAlgorithm(*edit)) {
        showWarning(textRow(kNoAlgorithmRow), parent);
        undoCameraPushes(*active, *edit, host);
        return;
    }
    if (!anyCameraEnabled(*edit, cameras)) {
        showWarning(QCoreApplication::translate("ApplySystemParam", kNoCameraText), parent);
        undoCameraPushes(*active, *edit, host);
        return;
    }

    if (std::memcmp(active, edit, sizeof(SystemParam)) == 0) {
        repaint(host);
        return;
    }

    if (!askConfirmation(textRow(kSaveQuestionRow), parent)) {
        undoCameraPushes(*active, *edit, host);
        *edit = *active;
        repaint(host);
        return;
    }

    SystemParam applied = *edit;
    const int station = deriveAppliedFields(&applied);
    // The cycle runs in its own thread on a copy of its own: the new record,
    // and the station that comes with it, reach it in one command, which
    // refuses them during an NG hold, however long ago the dialog opened.
    if (host) {
        const QString refusal = host->applySettings(applied, station);
        if (!refusal.isEmpty()) {
            qInfo("ApplySystemParam: the settings were not applied: %s", qUtf8Printable(refusal));
            showWarning(refusal, parent);
            undoCameraPushes(*active, *edit, host);
            repaint(host);
            return;
        }
        host->insertRecord(paramChangeLog(*active, *edit));
    }

    const SystemParam before = *active;
    *edit = applied;
    *active = applied;
    if (!SystemParam::SaveToDb(active, ParameterManager::GetInstance()->paramQuery()))
        qWarning("ApplySystemParam: the settings are active but could not be stored in PARAM.db");

    if (host)
        bringUpToDate(*host, before, *active, cameras);
    restartNotes(parent, before, *active);
    repaint(host);
}
