#pragma once

#include <QString>

#include <functional>

class CommunicateManager;
struct SystemParam;
class QWidget;

// A camera setting the settings can push to a camera view.
enum class CameraSetting {
    Exposure,
    Gain,
    Sharpness,
    Contrast,
    Gamma,
    AutoWDR,
    Mirror,
    Trigger,
};

// A trained model of a detection position.
enum class DetectModel {
    Locate,
    Angle,
    Roi,
};

// What the settings dialog and the apply step need of the main window, the
// camera views and the publishing link, seen from below them. The main
// window registers one for as long as it lives; without one the settings
// work on the parameter records alone (no camera is in use).
class SettingsHost
{
public:
    virtual ~SettingsHost() = default;

    // Cameras in use; views 0 .. cameraCount() - 1 exist.
    virtual int cameraCount() const = 0;
    // Detection positions per camera this run was started with.
    virtual int positionCount() const = 0;
    // The active record's value of one setting to a camera (the hardware
    // trigger: always off, the cycle reads the external-trigger setting).
    virtual void pushCameraSetting(int camera, CameraSetting setting) = 0;
    virtual void trainModel(int camera, int detect, DetectModel model) = 0;
    // The product positions' ROI set onto the cavity positions of a camera,
    // and the camera's committed detection record stored.
    virtual void copyProductRois(int camera) = 0;
    virtual void restartCameras() = 0;
    virtual void updateCameraLayout() = 0;
    virtual void repaintCameraViews() = 0;
    // The station of the two-colour and rotary machines (1 positions 0 and
    // 1, 0 positions 2 and 3), as last shown.
    virtual int station() const = 0;
    // The active record changed (settings applied, a group stored): the
    // cycle gets a copy of it through its command queue, and a two-station
    // machine's cycle runs at `station` (kStationUnchanged keeps it).
    virtual void applyParams(const SystemParam &record, int station) = 0;
    // The operator's settings: the cycle takes them as applyParams() gives
    // them, or refuses them during an NG hold, deciding in its own thread
    // in the command that applies them. Returns the reason of a refusal,
    // empty when the cycle took them.
    virtual QString applySettings(const SystemParam &record, int station) = 0;
    // An operation-log line.
    virtual void insertRecord(const QString &text) = 0;
    // Writes the publishing configuration file.
    virtual void savePublishing() = 0;
    // The window dialogs centre on (null: none).
    virtual QWidget *mainWindow() = 0;

    // The camera page and the camera order.
    // The edit copy's value of one setting to a camera, for live preview.
    virtual void pushEditedCameraSetting(int camera, CameraSetting setting) = 0;
    virtual bool isThermalCamera(int camera) const = 0;
    // The camera the camera area shows alone; cameraCount(): all of them.
    virtual int shownCamera() const = 0;
    virtual void showCamera(int camera) = 0;
    // The camera's own automatic adjustment (exposure, calibration, focus).
    virtual void autoAdjustCamera(int camera) = 0;
    // The camera loads its defaults; they are read into the edit copy in
    // the camera's own time, and `done` runs once they are there (in the
    // interface thread; never for a camera that has no device).
    virtual void readCameraDefaults(int camera, std::function<void()> done) = 0;
    // Stores the serials of the cameras in the order of CameraOrder, where
    // start-up reads the order from, with an operation-log line each.
    virtual void saveCameraOrder() = 0;

    // The advanced page: each detection also keeps its raw frame (not a
    // stored setting: off at every start).
    virtual bool saveOriginalImages() const = 0;
    virtual void setSaveOriginalImages(bool on) = 0;

    // The network page: the publishing link (null: none).
    virtual CommunicateManager *publishing() = 0;
};

SettingsHost *settingsHost();
// Null unregisters.
void setSettingsHost(SettingsHost *host);
