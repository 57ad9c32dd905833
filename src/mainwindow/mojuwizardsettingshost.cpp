/*
 * Adapts the main window to the settings and maintenance host roles, registered in the constructor
 * and cleared in the destructor only while they still point here. Camera-indexed calls are checked
 * against cameraCount(), which clamps the run layout into the slot range; an out-of-range or
 * missing camera is silently skipped. Setting changes go to the camera's view by kind, from either
 * the active record or the edit copy. Model training and ROI copying run under the station's data
 * lock. Applying parameters, reading defaults and clearing counters are passed on to the monitor
 * machine or the cycle engine.
 */
#include "mainwindow/mojuwizardsettingshost.h"

#include "cameras/camerainterface.h"
#include "views/cameraserialsave.h"
#include "detection/roi/cammersingleton.h"
#include "stations/camerastations.h"
#include "views/cammerwidget.h"
#include "publish/communicatemanager.h"
#include "detection/engine/detectengine.h"
#include "mainwindow/mojuwizard.h"
#include "params/parametermanager.h"
#include "app/systemfunctions.h"

#include <algorithm>

MoJuWizardSettingsHost::MoJuWizardSettingsHost(MoJuWizard &window)
    : main(window)
{
    setSettingsHost(this);
    setMaintenanceHost(this);
}

MoJuWizardSettingsHost::~MoJuWizardSettingsHost()
{
    if (settingsHost() == this)
        setSettingsHost(nullptr);
    if (maintenanceHost() == this)
        setMaintenanceHost(nullptr);
}

// A layout count above kCameraSlots gives kCameraSlots and a negative one gives 0, so loops over
// main.cameras stay inside the array.
int MoJuWizardSettingsHost::cameraCount() const
{
    return std::clamp(main.runLayout().cameraCount, 0, kCameraSlots);
}

int MoJuWizardSettingsHost::positionCount() const
{
    return main.runLayout().positionCount;
}

// The flag picks the view's source: false reads the active record, true reads the edit copy.
void MoJuWizardSettingsHost::pushCameraSetting(int camera, CameraSetting setting)
{
    constexpr bool kActiveValue = false;
    push(camera, setting, kActiveValue);
}

void MoJuWizardSettingsHost::pushEditedCameraSetting(int camera, CameraSetting setting)
{
    constexpr bool kEditValue = true;
    push(camera, setting, kEditValue);
}

// Null for an index outside the clamped count, or for a slot with no view built.
CammerWidget *MoJuWizardSettingsHost::view(int camera) const
{
    if (camera < 0 || camera >= cameraCount())
        return nullptr;
    return main.cameras[camera];
}

// A camera without a view is skipped. Every kind but Trigger passes the source flag through.
void MoJuWizardSettingsHost::push(int camera, CameraSetting setting, bool fromEditCopy)
{
    CammerWidget *shown = view(camera);
    if (!shown)
        return;
    CammerWidget &v = *shown;
    switch (setting) {
    case CameraSetting::Exposure:
        v.SetExposure(fromEditCopy);
        break;
    case CameraSetting::Gain:
        v.SetGain(fromEditCopy);
        break;
    case CameraSetting::Sharpness:
        v.SetSharpness(fromEditCopy);
        break;
    case CameraSetting::Contrast:
        v.SetContrast(fromEditCopy);
        break;
    case CameraSetting::Gamma:
        v.SetGamma(fromEditCopy);
        break;
    case CameraSetting::AutoWDR:
        v.SetAutoWDR(fromEditCopy);
        break;
    case CameraSetting::Mirror:
        v.SetMirror(fromEditCopy);
        break;
    case CameraSetting::Trigger:
        // The camera's own trigger stays off: the cycle reads the
        // external-trigger setting itself.
        v.SetTrigger(false);
        break;
    }
}

// Only the camera index is checked here; detect goes to the engine unchecked.
void MoJuWizardSettingsHost::trainModel(int camera, int detect, DetectModel model)
{
    if (camera < 0 || camera >= cameraCount() || !main.cameras[camera])
        return;
    CameraStation &station = main.cameras[camera]->station();
    // The lock object lives until the function returns, so training runs while it is held.
    const CameraStation::DataLock data = station.lockData();
    DetectEngine &engine = *station.engine;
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

// The copied ROIs are stored under the same lock. If storing fails, only a warning is logged and
// the copy stays in memory.
void MoJuWizardSettingsHost::copyProductRois(int camera)
{
    if (camera < 0 || camera >= cameraCount() || !main.cameras[camera])
        return;
    CameraStation &station = main.cameras[camera]->station();
    const CameraStation::DataLock data = station.lockData();
    station.CopyPara();
    // The message numbers cameras from 1.
    if (!station.params->saveToDb(ParameterManager::GetInstance()->paramQuery()))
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
    return main.cycleHere().station;
}

void MoJuWizardSettingsHost::applyParams(const SystemParam &record, int station)
{
    main.monitorMachine().applyParams(record, station);
}

QString MoJuWizardSettingsHost::applySettings(const SystemParam &record, int station)
{
    return main.monitorMachine().applySettings(record, station);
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

bool MoJuWizardSettingsHost::isThermalCamera(int camera) const
{
    const CammerWidget *shown = view(camera);
    return shown && shown->thermal;
}

int MoJuWizardSettingsHost::shownCamera() const
{
    return main.shownCamera;
}

// shownCamera is set before ChangeCammer is called.
void MoJuWizardSettingsHost::showCamera(int camera)
{
    main.shownCamera = camera;
    main.ChangeCammer();
}

void MoJuWizardSettingsHost::autoAdjustCamera(int camera)
{
    if (CammerWidget *shown = view(camera))
        shown->station().autoAdjust();
}

// If the camera has no view or there is no edit copy, nothing is read and done is never called.
void MoJuWizardSettingsHost::readCameraDefaults(int camera, std::function<void()> done)
{
    if (!view(camera) || !gpSystemParamEdit)
        return;
    main.monitorMachine().readCameraDefaults(camera, *gpSystemParamEdit, [camera, done](const SystemParam &read) {
        // What the device read, and nothing else of the copy: the operator
        // may have edited other fields meanwhile.
        if (SystemParam *edit = gpSystemParamEdit) {
            edit->exposeTime[camera] = read.exposeTime[camera];
            edit->adjustPlus[camera] = read.adjustPlus[camera];
            edit->sharp[camera] = read.sharp[camera];
            edit->contrast[camera] = read.contrast[camera];
            edit->gamma[camera] = read.gamma[camera];
        }
        // done is called even if the edit copy disappeared before the read finished.
        done();
    });
}

// Each camera gets one entry, with an empty string for a slot without a view, so every serial
// keeps its camera's index.
void MoJuWizardSettingsHost::saveCameraOrder()
{
    QStringList serials;
    for (int c = 0; c < cameraCount(); ++c)
        serials.append(main.cameras[c] ? QString::fromLatin1(main.cameras[c]->station().serial) : QString());
    if (!saveCameraSerials(false, serials, [this](const QString &line) { main.InsertRecord(line); }))
        qWarning("camera order: the new order could not be stored");
}

bool MoJuWizardSettingsHost::saveOriginalImages() const
{
    return main.cameraStations().savesRawFrames();
}

void MoJuWizardSettingsHost::setSaveOriginalImages(bool on)
{
    main.cameraStations().setSaveRawFrames(on);
}

CommunicateManager *MoJuWizardSettingsHost::publishing()
{
    return CommunicateManager::GetInstance();
}

// Runs inside the cycle so the engine clears the counters it holds itself.
void MoJuWizardSettingsHost::clearCounters()
{
    main.inCycle([](CycleEngine &cycle) { cycle.clearCounters(); });
}

// Counts are stored first, while the records are still open, because FLushAll closes them.
void MoJuWizardSettingsHost::flushAll()
{
    main.monitorMachine().storeCountsBeforeEnd();
    main.FLushAll();
}

// The global function is named explicitly; an unqualified call would resolve to this member and
// call it again.
void MoJuWizardSettingsHost::prepareShutdown()
{
    ::prepareShutdown();
}

void MoJuWizardSettingsHost::closeCameras()
{
    main.CloseCameras();
}

// Qualified for the same reason as prepareShutdown.
void MoJuWizardSettingsHost::exitProgram(int status)
{
    ::exitProgram(status);
}

// Stores the counts, flushes, and restarts; if the restart fails, the program exits.
void MoJuWizardSettingsHost::restartProgram()
{
    main.restartMonitor();
}

// True only when the group switch reports Switched.
bool MoJuWizardSettingsHost::switchParamGroup(int index)
{
    return main.SwitchParamGroup(index);
}

QString MoJuWizardSettingsHost::mountUsbDisk()
{
    return ::mountUsbDisk();
}
