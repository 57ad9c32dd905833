/*
 * Adapts the main window to the host roles that the application core, the widget kit, the camera
 * views and the teaching panel look up through global setters. One object fills all four roles,
 * registered in the constructor and unregistered in the destructor. Most methods read or write the
 * window's members directly. Those that touch detection state pass a lambda to main.inCycle and
 * carry the engine's answer out through a captured local, so decisions and refusals come from the
 * engine's state rather than from the copy returned by cycleHere(). Camera and detect indices
 * outside the arrays give 0, an empty string or no action.
 */
#include "mainwindow/mojuwizardhost.h"

#include "views/camerawgtbox.h"
#include "views/camerawgtdatawidget.h"
#include "views/camerawgttitle.h"
#include "views/cammerwidget.h"
#include "publish/communicatemanager.h"
#include "control/controlport.h"
#include "views/drawroiwidget.h"
#include "widgets/dialogs/inputbox.h"
#include "widgets/keypads/numcharinput.h"
#include "views/imagepickform.h"
#include "control/productioncounters.h"
#include "mainwindow/mojuwizard.h"
#include "params/systemparam.h"

#include <QTimer>

namespace {

// How long a changed panel value keeps the draw hint on the screen.
constexpr int kDrawHintMs = 3000;
constexpr int kLoginEditFlags = 1;

}  // namespace

// One object is registered under all four roles. Every answer reads through the main reference, so
// the window must outlive this host.
MoJuWizardHost::MoJuWizardHost(MoJuWizard &window)
    : main(window)
{
    registerMainWindow(this);
    setWidgetHost(this);
    setCameraViewHost(this);
    setTeachingHost(this);
}

// Each role is cleared only while it still names this object, so a host registered later in the
// same role stays registered when this one is destroyed.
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

// Empty while no global system parameter record exists; otherwise the auto-logout time and the
// screen-off time, in that order, as the record stores them.
std::optional<MainWindowLink::IdleTimes> MoJuWizardHost::idleTimes() const
{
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

// An empty list while the camera box is not built yet.
QList<QWidget *> MoJuWizardHost::cameraPanels()
{
    QList<QWidget *> panels;
    if (main.pCameraBox) {
        for (CameraWgt_DataWidget *panel : main.pCameraBox->dataWidgets())
            panels << panel;
    }
    return panels;
}

// A widget that is not a CameraWgt_DataWidget, or one without a current title, is left alone;
// qobject_cast also turns a null panel into a no-op.
void MoJuWizardHost::updatePanelTitle(QWidget *panel)
{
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

// Bounds the fixed slot arrays only, not the cameras configured for this run; alarmFolder adds
// that check itself.
bool cameraInRange(int camera, int detect)
{
    return camera >= 0 && camera < kCameraSlots && detect >= 0 && detect < kDetectPositions;
}

}  // namespace

// A fresh snapshot is assembled on every call, so views never hold a reference into the window or
// the cycle copy.
CameraViewState MoJuWizardHost::viewState() const
{
    CameraViewState state;
    state.cameraCount = main.runLayout().cameraCount;
    state.shownCamera = main.shownCamera;
    const CycleState &cycle = main.cycleHere();
    state.screenMode = cycle.screenMode;
    state.runState = cycle.runState;
    state.stepPhase = cycle.stepPhase;
    state.currentDetect = cycle.currentDetect;
    state.heldCameras = cycle.heldCameras;
    state.teachDetect = main.teachDetect;
    // runningDelay takes the remaining delay of the lowest position whose bit is set, scanning no
    // further than the configured positions or the array size. For example, a mask of 0b0110 with
    // four positions gives delayLeft[1]. With no bit set, the field keeps its CameraViewState
    // default.
    for (int p = 0; p < qMin(main.runLayout().positionCount, int(kDetectPositions)); ++p) {
        if (main.runningDelaysHere() & (1u << p)) {
            state.runningDelay = cycle.delayLeft[p];
            break;
        }
    }
    state.zoom = main.viewZoom.zoom;
    state.panX = main.viewZoom.panX;
    state.panY = main.viewZoom.panY;
    state.doorDetectRunning = cycle.doorTriggered != 0;
    state.drawMode = main.drawMode;
    state.copyAreaArmed = main.copyAreaArmed;
    state.freeHand = main.freeHandDraw;
    // Before the teaching panel is made the views show live frames.
    state.imageSource = main.pDrawROIWidget ? main.pDrawROIWidget->imageSource() : SourceNone;
    return state;
}

void MoJuWizardHost::insertRecord(const QString &text)
{
    main.InsertRecord(text);
}

// Returns 0 for any camera or detect index outside the slot arrays.
int MoJuWizardHost::failImageState(int camera, int detect) const
{
    return cameraInRange(camera, detect) ? main.cycleHere().failImageState[camera][detect] : 0;
}

void MoJuWizardHost::setFailImageState(int camera, int detect, int state)
{
    if (!cameraInRange(camera, detect))
        return;
    // From what the view read (the state shown), unless the cycle moved the
    // picture on since.
    const int shown = main.cycleHere().failImageState[camera][detect];
    // The engine gets both the state the view saw and the wanted one, so it can tell whether the
    // picture has moved on since.
    main.inCycle([&](CycleEngine &cycle) { cycle.moveFailImage(camera, detect, shown, state); });
}

// Bounded by ProductionCounters::kCameras rather than kCameraSlots; outside that range the count
// is 0.
int MoJuWizardHost::cameraTotal(int camera) const
{
    return camera >= 0 && camera < ProductionCounters::kCameras ? main.countersHere().cameraTotal[camera] : 0;
}

int MoJuWizardHost::cameraNg(int camera) const
{
    return camera >= 0 && camera < ProductionCounters::kCameras ? main.countersHere().cameraNg[camera] : 0;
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

// A null QImage when the teaching panel is not built or holds no record, so callers can test
// isNull().
QImage MoJuWizardHost::recordImage() const
{
    if (!main.pDrawROIWidget || main.pDrawROIWidget->recordCount == 0)
        return QImage();
    return main.pDrawROIWidget->recordImage;
}

void MoJuWizardHost::setDrawMode(int mode)
{
    main.drawMode = mode;
}

void MoJuWizardHost::setCopyAreaArmed(bool armed)
{
    main.copyAreaArmed = armed;
}

void MoJuWizardHost::setProbePoint(QPoint point)
{
    main.viewZoom.probeX = point.x();
    main.viewZoom.probeY = point.y();
}

void MoJuWizardHost::panImage(QPoint point)
{
    main.PanImage(point.x(), point.y());
}

// start() on a running QTimer restarts it, so each change gives the hint a full kDrawHintMs again.
void MoJuWizardHost::restartDrawHint()
{
    main.pTimerDrawHint->start(kDrawHintMs);
}

void MoJuWizardHost::recheckHeldPosition()
{
    main.inCycle([&](CycleEngine &cycle) { cycle.recheckHeldPosition(); });
}

// Returns the engine's refusal text; an empty string means the engine gave none.
QString MoJuWizardHost::skipHeldPosition()
{
    QString refusal;
    main.inCycle([&](CycleEngine &cycle) { refusal = cycle.skipHeldPosition(); });
    return refusal;
}

QString MoJuWizardHost::skipHeldCamera(int camera)
{
    QString refusal;
    main.inCycle([&](CycleEngine &cycle) { refusal = cycle.skipHeldCamera(camera); });
    return refusal;
}

QString MoJuWizardHost::skipRefusal() const
{
    QString refusal;
    main.inCycle([&](CycleEngine &cycle) { refusal = cycle.skipRefusal(); });
    return refusal;
}

// The const here binds only the host; main is a reference, so inCycle can still be called.
QString MoJuWizardHost::templateRefusal(bool livePicture) const
{
    QString refusal;
    main.inCycle([&](CycleEngine &cycle) { refusal = cycle.templateRefusal(livePicture); });
    return refusal;
}

void MoJuWizardHost::silenceHoldAlarm()
{
    main.inCycle([&](CycleEngine &cycle) { cycle.silenceHoldAlarm(); });
}

void MoJuWizardHost::finishLearningReview()
{
    main.inCycle([&](CycleEngine &cycle) { cycle.finishLearningReview(); });
}

void MoJuWizardHost::setScreenMode(int mode)
{
    // The teaching page is the screen's to leave; a hold and a result
    // display are the cycle's and end by its rules, not by the panel's
    // closing (which may come after the cycle entered a new hold).
    if (mode == ScreenNormal)
        main.inCycle([](CycleEngine &cycle) { cycle.setEditPage(false); });
}

// Only changes what the window shows; telling the cycle that the edit page has closed is
// setScreenMode's job.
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

// The grid counts as shown when camera equals cameraCount. With four cameras, camera 4 is
// published as -1. The operator's level name goes along with the answer.
void MoJuWizardHost::alarmOperate(int camera, int detect, int breakMethod)
{
    // With the grid shown the answer covers every camera.
    const int published = camera >= main.runLayout().cameraCount ? -1 : camera;
    CommunicateManager::GetInstance()->alarmOperate(published, detect, breakMethod,
                                                    MoJuWizard::userLevelName(main.userLevel));
}

// Empty for indices outside the arrays or a camera beyond the configured count. The last index
// picks the folder: 1 for OK, 0 for NG.
QString MoJuWizardHost::alarmFolder(int camera, int detect, bool ok) const
{
    if (!cameraInRange(camera, detect) || camera >= main.runLayout().cameraCount)
        return QString();
    return main.alarmDirs[camera][detect][ok ? 1 : 0].path();
}

int MoJuWizardHost::checkUserLevel()
{
    return main.CheckUserLevel();
}

// Always opens the login box, even when someone is already logged in. Returns true only when the
// box is accepted and a user level results.
bool MoJuWizardHost::loginForOperation()
{
    inputbox login(kLoginEditFlags);
    return login.exec() != 0 && main.userLevel != UserNotLoggedIn;
}

// False while the camera box is not built.
bool MoJuWizardHost::cameraEnabled(int camera) const
{
    return main.pCameraBox && main.pCameraBox->isCameraEnabled(camera);
}

void MoJuWizardHost::scaleToMin()
{
    main.MScaleSetToMin();
}

void MoJuWizardHost::setZoomSliderVisible(bool visible)
{
    main.SetZoomSliderVisible(visible);
}

void MoJuWizardHost::hideKeyboard()
{
    if (gpNumCharInput)
        gpNumCharInput->HideUpdate();
}

void MoJuWizardHost::hideImageBrowser()
{
    if (main.pImgForm && main.pImgForm->isVisible())
        main.pImgForm->hide();
}

// Null views are skipped. The first view not showing OK makes this true; with no views at all it
// is false.
bool MoJuWizardHost::anyCameraNg() const
{
    for (const CammerWidget *view : main.cameras) {
        if (view && !view->shownOk())
            return true;
    }
    return false;
}

void MoJuWizardHost::browserSelectDetect(int detect)
{
    if (main.pImgForm)
        main.pImgForm->selectDetect(detect);
}

// QWidget::update only schedules a repaint; it does not paint at once.
void MoJuWizardHost::repaintMain()
{
    main.update();
}

void MoJuWizardHost::setFreeHand(bool freeHand)
{
    main.freeHandDraw = freeHand;
}
