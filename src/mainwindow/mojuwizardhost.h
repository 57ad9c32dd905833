/*
 * Declares the one adapter that answers four host interfaces from a MoJuWizard reference. The
 * comment groups mark which interface each override belongs to. The object holds no state of its
 * own besides that reference.
 */
#pragma once

#include "views/cameraviewhost.h"
#include "app/mainwindowlink.h"
#include "views/teachinghost.h"
#include "widgets/widgethost.h"

class MoJuWizard;

// What the application core, the widget kit, the camera views and the
// teaching panel need of the main window, answered from its members. Registered for as long as the
// window lives.
class MoJuWizardHost : public MainWindowLink, public WidgetHost, public CameraViewHost, public TeachingHost
{
public:
    // Registers itself in all four roles. The window is not owned, so it must outlive the host.
    explicit MoJuWizardHost(MoJuWizard &window);
    // Unregisters only the roles that still point at this object.
    ~MoJuWizardHost() override;

    // MainWindowLink
    QWidget *window() override;
    QTimer *logoutTimer() override;
    QTimer *screenOffTimer() override;
    // Empty while no system parameter record exists.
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
    // The engine may leave the state unchanged if the picture moved on after the view read it.
    void setFailImageState(int camera, int detect, int state) override;
    int cameraTotal(int camera) const override;
    int cameraNg(int camera) const override;
    void setLastMousePoint(QPoint point) override;
    QWidget *imageBrowser() override;
    QImage recordImage() const override;
    void setDrawMode(int mode) override;
    void setCopyAreaArmed(bool armed) override;
    void setProbePoint(QPoint point) override;
    void panImage(QPoint point) override;
    void restartDrawHint() override;

    // TeachingHost
    void recheckHeldPosition() override;
    // These return the engine's refusal text, empty when none was given.
    QString skipHeldPosition() override;
    QString skipHeldCamera(int camera) override;
    QString skipRefusal() const override;
    QString templateRefusal(bool livePicture) const override;
    void silenceHoldAlarm() override;
    void finishLearningReview() override;
    // Only a return to ScreenNormal has an effect: it closes the cycle's edit page.
    // applyScreenMode changes the display.
    void setScreenMode(int mode) override;
    void applyScreenMode(int mode) override;
    void setTeachDetect(int detect) override;
    void setShownCamera(int camera) override;
    void changeCamera() override;
    void alarmOperate(int camera, int detect, int breakMethod) override;
    // TeachingHost: the teaching page
    QString alarmFolder(int camera, int detect, bool ok) const override;
    int checkUserLevel() override;
    // Prompts for login every time, whatever the current level.
    bool loginForOperation() override;
    bool cameraEnabled(int camera) const override;
    void scaleToMin() override;
    void setZoomSliderVisible(bool visible) override;
    void hideKeyboard() override;
    void hideImageBrowser() override;
    bool anyCameraNg() const override;
    void browserSelectDetect(int detect) override;
    void repaintMain() override;
    void setFreeHand(bool freeHand) override;

private:
    // Not owned; every member function reads and writes through it.
    MoJuWizard &main;
};
