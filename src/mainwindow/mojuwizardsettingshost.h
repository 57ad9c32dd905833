#pragma once

#include "settings/maintenancehost.h"
#include "settings/settingshost.h"

class CammerWidget;
class MoJuWizard;

// What the settings dialog and the apply step need of the main window, its
// camera views and the publishing link, and what the maintenance
// operations need of the window and the application. Registered for as long as the
// window lives.
class MoJuWizardSettingsHost : public SettingsHost, public MaintenanceHost
{
public:
    explicit MoJuWizardSettingsHost(MoJuWizard &window);
    ~MoJuWizardSettingsHost() override;

    int cameraCount() const override;
    int positionCount() const override;
    void pushCameraSetting(int camera, CameraSetting setting) override;
    void trainModel(int camera, int detect, DetectModel model) override;
    void copyProductRois(int camera) override;
    void restartCameras() override;
    void updateCameraLayout() override;
    void repaintCameraViews() override;
    int station() const override;
    void applyParams(const SystemParam &record, int station) override;
    QString applySettings(const SystemParam &record, int station) override;
    void insertRecord(const QString &text) override;
    void savePublishing() override;
    QWidget *mainWindow() override;
    void pushEditedCameraSetting(int camera, CameraSetting setting) override;
    bool isThermalCamera(int camera) const override;
    int shownCamera() const override;
    void showCamera(int camera) override;
    void autoAdjustCamera(int camera) override;
    void readCameraDefaults(int camera, std::function<void()> done) override;
    void saveCameraOrder() override;
    bool saveOriginalImages() const override;
    void setSaveOriginalImages(bool on) override;
    CommunicateManager *publishing() override;

    void clearCounters() override;
    void flushAll() override;
    void prepareShutdown() override;
    void closeCameras() override;
    void exitProgram(int status) override;
    void restartProgram() override;
    bool switchParamGroup(int index) override;
    QString mountUsbDisk() override;

private:
    void push(int camera, CameraSetting setting, bool fromEditCopy);
    CammerWidget *view(int camera) const;

    MoJuWizard &main;
};
