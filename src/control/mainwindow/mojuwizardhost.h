#pragma once

#include "cameraviewhost.h"
#include "mainwindowlink.h"
#include "widgethost.h"

class MoJuWizard;

// What the application core, the widget kit and the camera views need of
// the main window, answered from its members. Registered for as long as the
// window lives.
class MoJuWizardHost : public MainWindowLink, public WidgetHost, public CameraViewHost
{
public:
    explicit MoJuWizardHost(MoJuWizard &window);
    ~MoJuWizardHost() override;

    // MainWindowLink
    QWidget *window() override;
    QTimer *logoutTimer() override;
    QTimer *screenOffTimer() override;
    std::optional<IdleTimes> idleTimes() const override;
    int screenOff() const override;
    void setScreenOff(int off) override;
    QList<QWidget *> cameraPanels() override;
    void updatePanelTitle(QWidget *panel) override;

    // WidgetHost
    Edit *currentEdit() const override;
    void setCurrentEdit(Edit *edit) override;
    int userLevel() const override;
    void setUserLevel(int level) override;

    // CameraViewHost
    CameraViewState viewState() const override;
    void insertRecord(const QString &text) override;
    int failImageState(int camera, int detect) const override;
    void setFailImageState(int camera, int detect, int state) override;
    int cameraTotal(int camera) const override;
    int cameraNg(int camera) const override;
    void setLastMousePoint(QPoint point) override;
    QWidget *imageBrowser() override;
    QImage recordImage() const override;
    DetectHost *detectionSink() override;

private:
    MoJuWizard &main;
};
