/*
 * Gives the settings and maintenance pages access to the main window's cameras, counters and
 * shutdown steps. The constructor registers it in both slots, and the destructor clears each slot
 * only while it still points here. Camera calls are bounded by a camera count clamped to the slot
 * range and skip empty camera views. Other calls forward to MoJuWizard members or to the global
 * functions of the same name.
 */
#include "mojuwizardsettingshost.h"

#include "cameradiscovery.h"
#include "cammersingleton.h"
#include "cammerwidget.h"
#include "communicatemanager.h"
#include "detectengine.h"
#include "mojuwizard.h"
#include "parametermanager.h"
#include "systemfunctions.h"

#include <algorithm>

MoJuWizardSettingsHost::MoJuWizardSettingsHost(MoJuWizard &window)
    : main(window)
{
    setSettingsHost(this);
    setMaintenanceHost(this);
}

// Clearing only our own registration leaves a newer host in place.
MoJuWizardSettingsHost::~MoJuWizardSettingsHost()
{
    if (settingsHost() == this)
        setSettingsHost(nullptr);
    if (maintenanceHost() == this)
        setMaintenanceHost(nullptr);
}

int MoJuWizardSettingsHost::cameraCount() const
{
    // Example: an open count of -1 gives 0, and one above kCameraSlots gives kCameraSlots. Every
    // loop and bounds check here uses this value, so cameras is never indexed past its slots.
    return std::clamp(OpenCameraCount, 0, kCameraSlots);
}

// An out-of-range camera or an empty view slot is ignored without notice.
void MoJuWizardSettingsHost::pushCameraSetting(int camera, CameraSetting setting)
{
    if (camera < 0 || camera >= cameraCount() || !main.cameras[camera])
        return;
    CammerWidget &view = *main.cameras[camera];
    // Each setter below receives this same false argument.
    constexpr bool kActiveValue = false;
    switch (setting) {
    case CameraSetting::Exposure:
        view.SetExposure(kActiveValue);
        break;
    case CameraSetting::Gain:
        view.SetGain(kActiveValue);
        break;
    case CameraSetting::Sharpness:
        view.SetSharpness(kActiveValue);
        break;
    case CameraSetting::Contrast:
        view.SetContrast(kActiveValue);
        break;
    case CameraSetting::Gamma:
        view.SetGamma(kActiveValue);
        break;
    case CameraSetting::AutoWDR:
        view.SetAutoWDR(kActiveValue);
        break;
    case CameraSetting::Mirror:
        view.SetMirror(kActiveValue);
        break;
    case CameraSetting::Trigger:
        // The camera's own trigger stays off: the cycle reads the
        // external-trigger setting itself.
        view.SetTrigger(false);
        break;
    }
}

void MoJuWizardSettingsHost::trainModel(int camera, int detect, DetectModel model)
{
    // Training needs both a camera view and its detection engine; otherwise nothing happens.
    if (camera < 0 || camera >= cameraCount() || !main.cameras[camera] || !main.cameras[camera]->engine)
        return;
    DetectEngine &engine = *main.cameras[camera]->engine;
    switch (model) {
    case DetectModel::Locate:
        engine.trainLocateModel(detect);
        break;
    case DetectModel::Angle:
        engine.trainAngleModel(detect);
        break;
    case DetectModel::Roi:
        engine.trainRoiModels(detect);
        break;
    }
}

// The copied ROIs are stored to the parameter database; a failed store is only logged, with the
// camera numbered from 1.
void MoJuWizardSettingsHost::copyProductRois(int camera)
{
    if (camera < 0 || camera >= cameraCount() || !main.cameras[camera])
        return;
    CammerWidget &view = *main.cameras[camera];
    view.CopyPara();
    if (view.params && !view.params->saveToDb(ParameterManager::GetInstance()->paramQuery()))
        qWarning("camera %d: the copied ROIs could not be stored", camera + 1);
}

void MoJuWizardSettingsHost::restartCameras()
{
    main.RestartCameras();
}

void MoJuWizardSettingsHost::updateCameraLayout()
{
    main.UpdateCameraLayout();
}

void MoJuWizardSettingsHost::repaintCameraViews()
{
    for (int k = 0; k < cameraCount(); ++k) {
        if (main.cameras[k])
            main.cameras[k]->update();
    }
}

int MoJuWizardSettingsHost::station() const
{
    return main.station;
}

void MoJuWizardSettingsHost::setStation(int station)
{
    main.station = station;
}

void MoJuWizardSettingsHost::insertRecord(const QString &text)
{
    main.InsertRecord(text);
}

void MoJuWizardSettingsHost::savePublishing()
{
    CommunicateManager::GetInstance()->save();
}

QWidget *MoJuWizardSettingsHost::mainWindow()
{
    return &main;
}

void MoJuWizardSettingsHost::clearCounters()
{
    main.ClearCounters();
}

void MoJuWizardSettingsHost::flushAll()
{
    // The counters are written first, before FLushAll closes the parameter database and the log
    // and then pauses.
    main.CountWrite();
    main.FLushAll();
}

// The :: selects the free function, not this member of the same name, which would otherwise call
// itself.
void MoJuWizardSettingsHost::prepareShutdown()
{
    ::prepareShutdown();
}

void MoJuWizardSettingsHost::closeCameras()
{
    main.CloseCameras();
}

void MoJuWizardSettingsHost::exitProgram(int status)
{
    ::exitProgram(status);
}

bool MoJuWizardSettingsHost::switchParamGroup(int index)
{
    // True only when the group switch reports that it switched.
    return main.SwitchParamGroup(index);
}

// As above, :: calls the free function rather than this member.
QString MoJuWizardSettingsHost::mountUsbDisk()
{
    return ::mountUsbDisk();
}
