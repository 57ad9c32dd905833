/*
 * Lets the application core, the widget kit, the camera views and the teaching page reach the main
 * window through interfaces, each answered from a member of the referenced MoJuWizard or forwarded
 * to one of its methods. The constructor installs this object in all four host slots and the
 * destructor takes it out again. Accessors that take a camera, position or kind index check it
 * first: reads with a bad index give 0 and writes are dropped.
 */
#include "mojuwizardhost.h"

#include "camerawgtbox.h"
#include "camerawgtdatawidget.h"
#include "camerawgttitle.h"
#include "cameradiscovery.h"
#include "communicatemanager.h"
#include "imagepickform.h"
#include "productioncounters.h"
#include "mojuwizard.h"
#include "systemparam.h"

#include <QTimer>

MoJuWizardHost::MoJuWizardHost(MoJuWizard &window)
    : main(window)
{
    registerMainWindow(this);
    setWidgetHost(this);
    setCameraViewHost(this);
    setTeachingHost(this);
}

// Each slot is cleared only while it still points here, so a host registered later is not removed
// by this one's destruction.
MoJuWizardHost::~MoJuWizardHost()
{
    if (registeredMainWindow() == this)
        registerMainWindow(nullptr);
    if (widgetHost() == this)
        setWidgetHost(nullptr);
    if (cameraViewHost() == this)
        setCameraViewHost(nullptr);
    if (teachingHost() == this)
        setTeachingHost(nullptr);
}

QWidget *MoJuWizardHost::window()
{
    return &main;
}

QTimer *MoJuWizardHost::logoutTimer()
{
    return main.pTimerLogout;
}

QTimer *MoJuWizardHost::screenOffTimer()
{
    return main.pTimerLCD;
}

std::optional<MainWindowLink::IdleTimes> MoJuWizardHost::idleTimes() const
{
    // With no system parameters loaded there are no idle times to report.
    if (!gpSystemParam)
        return std::nullopt;
    return IdleTimes{gpSystemParam->autoLogoutTime, gpSystemParam->screenOffTime};
}

int MoJuWizardHost::screenOff() const
{
    return main.screenOff;
}

void MoJuWizardHost::setScreenOff(int off)
{
    main.screenOff = off;
}

QList<QWidget *> MoJuWizardHost::cameraPanels()
{
    QList<QWidget *> panels;
    // The camera box may not exist yet; the list is then empty.
    if (main.pCameraBox) {
        for (CameraWgt_DataWidget *panel : main.pCameraBox->dataWidgets())
            panels << panel;
    }
    return panels;
}

void MoJuWizardHost::updatePanelTitle(QWidget *panel)
{
    // qobject_cast yields null for any widget that is not a camera data panel, so other panels are
    // ignored.
    if (auto *data = qobject_cast<CameraWgt_DataWidget *>(panel)) {
        if (CameraWgt_DataWidget_Title *title = data->currentTitle())
            title->updateInfo();
    }
}

Edit *MoJuWizardHost::currentEdit() const
{
    return main.currentEdit;
}

void MoJuWizardHost::setCurrentEdit(Edit *edit)
{
    main.currentEdit = edit;
}

int MoJuWizardHost::userLevel() const
{
    return main.userLevel;
}

void MoJuWizardHost::setUserLevel(int level)
{
    main.userLevel = level;
}

namespace {

// Guards both subscripts of failImageState before any read or write.
bool cameraInRange(int camera, int detect)
{
    return camera >= 0 && camera < kCameraSlots && detect >= 0 && detect < kDetectPositions;
}

}  // namespace

CameraViewState MoJuWizardHost::viewState() const
{
    CameraViewState state;
    state.cameraCount = OpenCameraCount;
    state.shownCamera = main.shownCamera;
    state.screenMode = main.screenMode;
    state.runState = main.runState;
    state.stepPhase = main.stepPhase;
    state.currentDetect = main.currentDetect;
    state.teachDetect = main.teachDetect;
    // The first position with an active delay timer supplies runningDelay. With DetectCount 3 and
    // the timers of positions 1 and 2 running, position 1's time is reported. If no timer is
    // running, the field keeps its default.
    for (int p = 0; p < qMin(DetectCount, int(kDetectPositions)); ++p) {
        if (main.pTimerDelay[p] && main.pTimerDelay[p]->isActive()) {
            state.runningDelay = main.delayLeft[p];
            break;
        }
    }
    state.zoom = main.viewZoom.zoom;
    state.panX = main.viewZoom.panX;
    state.panY = main.viewZoom.panY;
    state.doorDetectRunning = main.doorTriggered != 0;
    return state;
}

void MoJuWizardHost::insertRecord(const QString &text)
{
    main.InsertRecord(text);
}

int MoJuWizardHost::failImageState(int camera, int detect) const
{
    // Out-of-range indices read as state 0.
    return cameraInRange(camera, detect) ? main.failImageState[camera][detect] : 0;
}

void MoJuWizardHost::setFailImageState(int camera, int detect, int state)
{
    if (cameraInRange(camera, detect))
        main.failImageState[camera][detect] = state;
}

int MoJuWizardHost::cameraTotal(int camera) const
{
    // The bound is ProductionCounters::kCameras, not the open camera count.
    return camera >= 0 && camera < ProductionCounters::kCameras ? Counters.cameraTotal[camera] : 0;
}

int MoJuWizardHost::cameraNg(int camera) const
{
    return camera >= 0 && camera < ProductionCounters::kCameras ? Counters.cameraNg[camera] : 0;
}

void MoJuWizardHost::setLastMousePoint(QPoint point)
{
    main.viewZoom.lastMouseX = point.x();
    main.viewZoom.lastMouseY = point.y();
}

QWidget *MoJuWizardHost::imageBrowser()
{
    return main.pImgForm;
}

// Always an empty image here.
QImage MoJuWizardHost::recordImage() const
{
    // The teaching panel's record pictures come with the teaching page.
    return QImage();
}

DetectHost *MoJuWizardHost::detectionSink()
{
    return main.detectionSink();
}

void MoJuWizardHost::resetRun()
{
    main.ResetRun();
}

int MoJuWizardHost::pendingCameras(int kind) const
{
    // Only kinds 0 and 1 exist; any other kind reads 0, and setPendingCameras ignores it.
    return kind == 0 || kind == 1 ? main.pendingCameras[kind] : 0;
}

void MoJuWizardHost::setPendingCameras(int kind, int mask)
{
    if (kind == 0 || kind == 1)
        main.pendingCameras[kind] = mask;
}

void MoJuWizardHost::setOutput(int n, bool on)
{
    main.setOutput(n, on);
}

void MoJuWizardHost::publishOutputs()
{
    main.publishOutputs();
}

void MoJuWizardHost::runAlgorithm(int camera, int detect)
{
    main.RunAlgorithm(camera, detect);
}

void MoJuWizardHost::checkNg(bool isClearNG)
{
    main.CheckNG(isClearNG);
}

void MoJuWizardHost::backTrain()
{
    main.BackTrain();
}

void MoJuWizardHost::setScreenMode(int mode)
{
    main.screenMode = mode;
}

void MoJuWizardHost::applyScreenMode(int mode)
{
    main.ApplyScreenMode(mode);
}

void MoJuWizardHost::setTeachDetect(int detect)
{
    main.teachDetect = detect;
}

void MoJuWizardHost::setShownCamera(int camera)
{
    main.shownCamera = camera;
}

void MoJuWizardHost::changeCamera()
{
    main.ChangeCammer();
}

void MoJuWizardHost::alarmOperate(int camera, int detect, int breakMethod)
{
    // With the grid shown the answer covers every camera.
    const int published = camera >= OpenCameraCount ? -1 : camera;
    // Example: with 4 open cameras, camera 4 is the grid index and is sent as -1; camera 2 is sent
    // as 2. The operator is named from the current user level.
    CommunicateManager::GetInstance()->alarmOperate(published, detect, breakMethod,
                                                    MoJuWizard::userLevelName(main.userLevel));
}
